// The host's entry functions, the start-up facts and the program-information and folder queries.
#include "framework/FourD.h"

#include <cstring>

#include "Resources.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/KFiles.h"

// Records the host's version, entry addresses, program flags and paths once at start-up, then
// answers later questions from those facts or by asking the host again. A query zeroes a parameter
// block, fills it, hands it to one of the two entry functions and reads the results from the same
// block. The host's version decides which entry is used and whether strings come back
// length-prefixed or as Unicode. Init has to run first, because the version gates, entry addresses
// and structure paths all come from it.
SInt32 FourD::fVersion = 0;
FourDCallBack FourD::fCallBackAddress = nullptr;
FourDCallBack11 FourD::fCallBack11Address = nullptr;
SInt16 FourD::fProcResId = 0;
SInt16 FourD::fPackageResFile = 0;
SInt32 FourD::fProgramInfo = 0;
#if defined(KV_TARGET_WIN)
const long FourD::kPathCapacity = 261;
#else
// The path arrays hold 1025 bytes in both builds. This is the limit the copies keep to, so it must
// not grow unless the arrays grow too.
const long FourD::kPathCapacity = 1025;
#endif
char FourD::fStructureFolderPath[1025];
char FourD::fStructurePath[1025];
FSSpec FourD::fStructureFolderSpec;
FSSpec FourD::fStructureFileSpec;
char FourD::fPrefsFolderPath[1025];
FSSpec FourD::fPrefsFolderSpec;
SInt32 FourD::fStartupProcess = 0;
void* FourD::fMacLowMem = nullptr;
SInt32 FourD::fAppType = -1;

SInt32 FourD::CallFourD(short selector, ParameterBlock& block) {
    // Without an entry address the block stays as the caller filled it, so a query on a zeroed
    // block reads back zeros and error 0.
    return fCallBackAddress ? fCallBackAddress(SInt32(selector), &block) : 0;
}

SInt32 FourD::CallFourD11(short selector, FDEngineBlock& block) {
    return fCallBack11Address ? fCallBack11Address(SInt32(selector), &block) : 0;
}

bool FourD::IsVersion11OrLater() {
#if defined(KV_TARGET_WIN64)
    // This build takes the version-11 path whatever the version word holds, even before Init.
    return true;
#else
    return VersionWord() >= 0x1100;
#endif
}

namespace {

// Copies a length-prefixed host string into a zero-terminated buffer of `capacity` bytes.
void CopyHostPString(const UInt8* source, char* target, long capacity) {
    long n = source[0];
    // The length byte is at most 255, so the cut takes effect only for buffers under 256 bytes.
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(target, source + 1, size_t(n));
    target[n] = 0;
}

// Appends `tail` to the zero-terminated `path` when the whole joined path fits; otherwise the path is
// emptied, so that a cut path never names the wrong file.
void AppendWhole(char* path, const char* tail, long capacity) {
    size_t used = std::strlen(path), extra = std::strlen(tail);
    // With a capacity of 261, a path of 200 bytes and a tail of 60 just fit beside the terminating
    // zero; a tail of 61 empties the path.
    if (long(used + extra) > capacity - 1) {
        path[0] = 0;
        return;
    }
    std::memcpy(path + used, tail, extra + 1);
}

// A specification from a host full path; a failure leaves it zeroed.
OSErr SpecFromFullPath(const char* path, FSSpec* spec) {
    OSErr error = P_FSpLocationFromFullPath(short(std::strlen(path)), path, spec);
    if (error != noErr) ZeroSpec(spec);
    return error;
}

void PrefsSpecFromPath(const char* path, FSSpec* spec) {
#if defined(KV_TARGET_WIN)
    unsigned char name[256];
    size_t n = std::strlen(path);
    // A length byte cannot count past 255, so a longer path leaves the specification as the caller
    // prepared it; Init zeroes it beforehand.
    if (n > 255) return;
    name[0] = UInt8(n);
    std::memcpy(name + 1, path, n);
    if (FSMakeFSSpec(0, 0, name, spec) != noErr) ZeroSpec(spec);
#else
    SpecFromFullPath(path, spec);
#endif
}

} // namespace

void FourD::Init(PackInitBlock* block) {
    SInt32 version = block->version;
    // Only the low word decides: from 0x0600 the full version is written back into the host's
    // block, below that versionEcho stays as it came.
    if ((version & 0xFFFF) > 0x05FF) block->versionEcho = version;
    // Must precede the first gate, which reads the version word from here.
    fVersion = version;
    fCallBackAddress = reinterpret_cast<FourDCallBack>(block->callBack);

    if (IsVersion11OrLater())
        fCallBack11Address = reinterpret_cast<FourDCallBack11>(block->callBack11);
    else
        fCallBack11Address = nullptr;

    SInt32 resID = 0;
    // CallDual needs the version and the entry addresses, so this cannot move above them.
    CallDual(
        23, [](auto&) {}, [&](auto& b, FDEngineBlock*) { resID = SInt32(b.param1); });
    fProcResId = SInt16(resID);
    fPackageResFile = CurResFile();

    SInt32 info = 0;
    CallDual(
        56, [](auto& b) { b.param3 = IsVersion12OrLater() ? kTagFAST : 0; },
        [&](auto& b, FDEngineBlock*) { info = SInt32(b.param1); });
    // Stored before the structure lookup, because Is4DClient tests bit 26 of this value.
    fProgramInfo = info;

    fStructureFolderPath[0] = 0;
    fStructurePath[0] = 0;
    ZeroSpec(&fStructureFolderSpec);
    ZeroSpec(&fStructureFileSpec);
    if (!Is4DClient()) {
        if (IsVersion11OrLater()) {
            FDEngineBlock b{};
            CallFourD11(-411, b);
            CopyFDStringToCString(&b.fdString, fStructureFolderPath, kPathCapacity);
            // The path has been copied out by now; the string block must not be read after this.
            DisposeFDStringBlock(&b.fdString);
            std::strcpy(fStructurePath, fStructureFolderPath);
            FDEngineBlock n{};
            CallFourD11(-56, n);
            char name[1025] = {0};
            CopyUniCharsToChars(n.uniName, name);
            AppendWhole(fStructurePath, name, kPathCapacity);
        } else {
            ParameterBlock b{};
            CallFourD(-411, b);
            CopyHostPString(b.name, fStructureFolderPath, kPathCapacity);
            // At most 255 characters came from the length-prefixed name, so the copy fits the
            // second array.
            std::strcpy(fStructurePath, fStructureFolderPath);
            ParameterBlock n{};
            CallFourD(56, n);
            char name[256];
            CopyHostPString(n.name, name, sizeof name);
            AppendWhole(fStructurePath, name, kPathCapacity);
        }
        // The file is located only once its folder has been found; otherwise both specifications
        // stay zeroed.
        if (SpecFromFullPath(fStructureFolderPath, &fStructureFolderSpec) == noErr)
            SpecFromFullPath(fStructurePath, &fStructureFileSpec);
    }

    fPrefsFolderPath[0] = 0;
    ZeroSpec(&fPrefsFolderSpec);
    if (IsVersion11OrLater()) {
        Get4DFolderPath(fPrefsFolderPath, 0, 0);
    } else {
        ParameterBlock b{};
        b.param2 = kTagPATH;
        // The classic block carries the buffer's address in 32 bits. The 64-bit Windows build
        // never gets here, since its gate is always true.
        b.param3 = SInt32(reinterpret_cast<intptr_t>(fPrefsFolderPath));
        b.param4 = SInt32(kPathCapacity);
        CallFourD(115, b);
        // param4 goes in as the capacity and is read back as the length. The clamp keeps the
        // terminating zero inside the array: with a capacity of 261, a length of 300 becomes 260.
        long length = b.param4;
        if (length < 0) length = 0;
        if (length >= kPathCapacity) length = kPathCapacity - 1;
        fPrefsFolderPath[length] = 0;
    }
    PrefsSpecFromPath(fPrefsFolderPath, &fPrefsFolderSpec);

#if defined(KV_TARGET_WIN)
    // The host's low-memory block (classic call 159), where the Windows builds read what the Mac asks
    // the Toolbox for; null when the host refuses.
    ParameterBlock lowMem{};
    CallFourD(159, lowMem);
    fMacLowMem = lowMem.error == noErr ? lowMem.handle : nullptr;
#endif

#if !defined(KV_TARGET_WIN64)
    fStartupProcess = CurrentProcess(); // the 64-bit build records no start-up process
#endif
}

void FourD::Deinit() {}

bool FourD::IsCompiled() {
    // Older hosts are answered from the start-up flags; from version 11 the host is asked again on
    // each call.
    if (!IsVersion11OrLater()) return (fProgramInfo >> 27) & 1;
    SInt32 info = 0;
    CallDual(
        56, [](auto& b) { b.param3 = IsVersion12OrLater() ? kTagFAST : 0; },
        [&](auto& b, FDEngineBlock*) { info = SInt32(b.param1); });
    // The mask joins bit 27 (0x08000000) and bit 23 (0x00800000), which IsV11CallerCompiled and
    // IsV11HostCompiled test separately.
    return (info & 0x08800000) != 0;
}

namespace {
SInt32 AskV11ProgramInfo() {
    FDEngineBlock b{};
    // Goes to the version-11 entry without a gate. If that address is null the block stays zero
    // and both callers answer false.
    FourD::CallFourD11(-56, b);
    return SInt32(b.classic.param1);
}
} // namespace

bool FourD::IsV11HostCompiled() {
    return (AskV11ProgramInfo() >> 23) & 1;
}
bool FourD::IsV11CallerCompiled() {
    return (AskV11ProgramInfo() >> 27) & 1;
}

SInt32 FourD::Get4DProgram() {
    ParameterBlock b{};
    CallFourD(56, b);
    return b.param1;
}

SInt32 FourD::GetVersion() {
    ParameterBlock b{};
    CallFourD(56, b);
    return b.param2;
}

SInt16 FourD::Get4DVersionBCD() {
    return SInt16(UInt32(GetVersion()) >> 16);
}

void FourD::Get4DVersion(long* major, long* minor, long* fix) {
    UInt32 v = UInt32(GetVersion());
    // Each field is read as a signed bit field.
    auto field = [v](int shift, int width) {
        // For the value 0x21120000 major is 0x12, that is 18, minor is 1 and fix is 2. A field
        // with its top bit set comes out negative: a nibble of 9 gives 9 - 16 = -7.
        long value = long((v >> shift) & ((1u << width) - 1));
        if (value & (1L << (width - 1))) value -= (1L << width);
        return value;
    };
    if (major) *major = field(16, 8);
    if (minor) *minor = field(24, 4);
    if (fix) *fix = field(28, 4);
}

bool FourD::GetMessages() {
    ParameterBlock b{};
    CallFourD(56, b);
    return (b.param1 >> 28) & 1;
}

SInt32 FourD::SetMessages(long value) {
    ParameterBlock b{};
    b.param1 = value;
    // Returns the entry function's own result, not the block's error field.
    return CallFourD(57, b);
}

short FourD::Get4DFolderPath(char* path, long kind, unsigned char option) {
    if (IsVersion11OrLater()) {
        FDEngineBlock b{};
        b.classic.param1 = kind;
        b.classic.param2 = option;
        b.classic.param3 = kTagG4DF;
        CallFourD11(-427, b);
        // A null path asks for the error code alone. On failure the caller's buffer is left
        // untouched; the string block is disposed either way.
        if (b.classic.error == noErr && path) CopyFDStringToCString(&b.fdString, path, kPathCapacity);
        DisposeFDStringBlock(&b.fdString);
        return b.classic.error;
    }
    ParameterBlock b{};
    b.param1 = kind;
    b.param2 = option;
    b.param3 = kTagG4DF;
    CallFourD(-427, b);
    if (b.error == noErr && path) CopyHostPString(b.name, path, kPathCapacity);
    return b.error;
}

short FourD::Get4DFolderPath(unsigned char* path, long kind, unsigned char option) {
    char buffer[1025] = {0};
    short error = Get4DFolderPath(buffer, kind, option);
    if (error == noErr && path) {
        size_t n = std::strlen(buffer);
        // Longer paths lose their end here, since the length byte stops at 255.
        if (n > 255) n = 255;
        path[0] = UInt8(n);
        std::memcpy(path + 1, buffer, n);
    }
    return error;
}

short FourD::GetStructFile(FSSpec* spec) {
    ZeroSpec(spec);
    // Init records no structure file on a client, so there is nothing to build from.
    if (Is4DClient()) return fnfErr;
    return FSMakeFSSpec(fStructureFileSpec.vRefNum, fStructureFileSpec.parID, fStructureFileSpec.name, spec);
}

short FourD::GetStructFolder(FSSpec* spec) {
    FSSpec file;
    short error = GetStructFile(&file);
    if (error != noErr) {
        ZeroSpec(spec);
        return error;
    }
    static const unsigned char kEmpty[1] = {0};
    // With an empty name the File Manager describes the directory itself, so the file's parent ID
    // yields its folder.
    return FSMakeFSSpec(file.vRefNum, file.parID, kEmpty, spec);
}

void FourD::VersToVers4D(unsigned long version, unsigned char* out) {
    static const char kHex[] = "0123456789ABCDEF";
    UInt32 v = UInt32(version);
    UInt8 stage = UInt8(v >> 8), nonRelease = UInt8(v), major = UInt8(v >> 24), minorFix = UInt8(v >> 16);
    // The stage byte is coded as in a Mac version resource: 0x20 development, 0x40 alpha, 0x60
    // beta, 0x80 final.
    char letter = stage == 0x20 ? 'D' : stage == 0x40 ? 'A' : stage == 0x60 ? 'B' : stage == 0x80 ? 'F' : '0';
    out[0] = 8;
    out[1] = UInt8(letter);
    out[2] = '0';
    // The text puts the non-release byte before the major one: 0x06808001 becomes F0010680, nine
    // bytes with the length.
    const UInt8 bytes[3] = {nonRelease, major, minorFix};
    for (int i = 0; i < 3; ++i) {
        out[3 + 2 * i] = UInt8(kHex[bytes[i] >> 4]);
        out[4 + 2 * i] = UInt8(kHex[bytes[i] & 15]);
    }
}
