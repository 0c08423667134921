// FourD's host Unicode strings, character-set conversions, host pictures and host memory handles.
// The Unicode, picture and handle operations use the version-11 entry only.
#include <cstring>

#include "MacMemory.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"

#if !defined(KV_TARGET_WIN)
#include "CoreFoundation.h"
#endif

namespace {

// Lets an empty text go to the host as a real address, since SetFDString refuses null.
const UniChar kEmptyUniString[1] = {0};
const short kPictureDataErr = -8960;
const short kHandleSelector = -434;

// Counts units up to the zero, which is not included. The text must be zero-terminated.
long UniLength(const UniChar* units) {
    long n = 0;
    while (units[n])
        n++;
    return n;
}

} // namespace

// Host Unicode strings.

short FourD::CreateFDString(FDStringBlock* string) {
    // The caller's block is written only on success. The new string must later go through
    // DisposeFDStringBlock.
    if (!string) return paramErr;
    FDEngineBlock block{};
    block.classic.handle = const_cast<UniChar*>(kEmptyUniString);
    CallFourD11(-612, block);
    if (block.classic.error == noErr) *string = block.fdString;
    return block.classic.error;
}

// The descriptor travels by value inside the engine block and is copied back on success, so fields
// read from `string` before the call may be out of date afterwards.
short FourD::SetFDString(FDStringBlock* string, const unsigned short* units) {
    if (!string || !units) return paramErr;
    FDEngineBlock block{};
    block.fdString = *string;
    block.classic.handle = const_cast<unsigned short*>(units);
    CallFourD11(-613, block);
    if (block.classic.error == noErr) *string = block.fdString;
    return block.classic.error;
}

SInt32 FourD::DisposeFDStringBlock(FDStringBlock* string) {
    if (!string) return 0;
    FDEngineBlock block{};
    block.fdString = *string;
    SInt32 result = CallFourD11(-614, block);
    // Clears the descriptor so that no pointer or count of the released string remains. The caller
    // must not keep copies of the old fields.
    std::memset(string, 0, sizeof *string);
    return result;
}

// Conversions.

short FourD::CopyStringBufferToFDString(const char* bytes, long length, FDStringBlock* string) {
    if (!bytes || !string || length < 0) return paramErr;
    // One unit per byte at most, plus the terminator: 5 bytes need 6 units, or 12 bytes of memory.
    UniChar* units = reinterpret_cast<UniChar*>(NewPtr(Size((length + 1) * long(sizeof(UniChar)))));
    if (!units) return memFullErr;
    long count = 0;
    short err = BytesToUniChars(bytes, length, units, &count);
    // The host is given no length, only the zero-terminated units, and they are released as soon
    // as the call returns.
    if (err == noErr) err = SetFDString(string, units);
    DisposePtr(reinterpret_cast<Ptr>(units));
    return err;
}

short FourD::CopyCStringToFDString(const char* cstring, FDStringBlock* string) {
    if (!cstring || !string) return paramErr;
    // Skips the allocation and conversion for an empty text.
    if (!cstring[0]) return SetFDString(string, kEmptyUniString);
    return CopyStringBufferToFDString(cstring, long(std::strlen(cstring)), string);
}

// `size` counts the final zero. An empty string succeeds with an empty buffer, while a positive
// count without characters is an error.
short FourD::CopyFDStringToCString(FDStringBlock* string, char* buffer, long size) {
    if (!string || !buffer || size < 1) return paramErr;
    buffer[0] = 0;
    if (string->fCount <= 0) return noErr;
    if (!string->fChars) return paramErr;
    return UniCharsToBytes(string->fChars, string->fCount, buffer, size);
}

short FourD::CopyFDStringToPStr(FDStringBlock* string, unsigned char* pstring) {
    // Holds 255 bytes and the zero, the most a Pascal string can take. It starts empty, so a
    // failed conversion still gives an empty `pstring`.
    char buffer[256];
    buffer[0] = 0;
    short err = CopyFDStringToCString(string, buffer, sizeof buffer);
    CopyC2PStr(buffer, pstring);
    return err;
}

// `units` must have room for length + 1 units, because BytesToUniChars adds a terminator.
// CopyPStrToUniChars can therefore need up to 256.
short FourD::CopyCharsBuffToUniChars(const char* bytes, long length, unsigned short* units) {
    if (!bytes || !units || length < 0) return paramErr;
    long count = 0;
    return BytesToUniChars(bytes, length, units, &count);
}

short FourD::CopyPStrToUniChars(const unsigned char* pstring, unsigned short* units) {
    if (!pstring || !units) return paramErr;
    return CopyCharsBuffToUniChars(reinterpret_cast<const char*>(pstring + 1), pstring[0], units);
}

short FourD::CopyCharsToUniChars(const char* cstring, unsigned short* units) {
    if (!cstring || !units) return paramErr;
    return CopyCharsBuffToUniChars(cstring, long(std::strlen(cstring)), units);
}

// No buffer size is passed in, so the conversion is told the worst case. The caller must supply
// MaxBytesForUniChars(count) + 1 bytes, where count leaves out the final zero.
short FourD::CopyUniCharsToChars(const unsigned short* units, char* cstring) {
    if (!units || !cstring) return paramErr;
    cstring[0] = 0;
    long count = UniLength(units);
    if (count == 0) return noErr;
    return UniCharsToBytes(units, count, cstring, MaxBytesForUniChars(count) + 1);
}

short FourD::CopyUniCharsToPStr(const unsigned short* units, unsigned char* pstring) {
    if (!units || !pstring) return paramErr;
    pstring[0] = 0;
    long count = UniLength(units);
    if (count == 0) return noErr;
    long size = MaxBytesForUniChars(count) + 1;
    // The text may be far longer than a Pascal string, so it is converted whole in temporary
    // memory first. Any failure leaves `pstring` empty.
    Ptr bytes = NewPtr(size);
    if (!bytes) return memFullErr;
    short err = UniCharsToBytes(units, count, bytes, size);
    if (err == noErr) CopyC2PStr(bytes, pstring);
    DisposePtr(bytes);
    return err;
}

#if defined(KV_TARGET_WIN64)
// The 64-bit host has no such conversion: the text is copied unchanged.
SInt32 FourD::MacToAnsiCString(const char* source, char* destination) {
    // memmove allows the two buffers to overlap, and the + 1 takes the final zero along.
    if (source != destination) std::memmove(destination, source, std::strlen(source) + 1);
    return 0;
}
SInt32 FourD::AnsiToMacCString(const char* source, char* destination) {
    return MacToAnsiCString(source, destination);
}
#else
// Mac and ANSI character sets through the host (classic selector -424).

namespace {

// Direction 2 goes from Mac to ANSI and 3 the other way. The host receives two addresses and no
// size, so the destination must be large enough for the converted text.
SInt32 ConvertCharacterSet(SInt32 direction, const char* source, char* destination) {
    ParameterBlock block{};
    block.param1 = direction;
    block.param2 = 4;
    block.param3 = SInt32(reinterpret_cast<intptr_t>(source));
    block.param4 = SInt32(reinterpret_cast<intptr_t>(destination));
    return FourD::CallFourD(-424, block);
}

} // namespace

SInt32 FourD::MacToAnsiCString(const char* source, char* destination) {
    return ConvertCharacterSet(2, source, destination);
}
SInt32 FourD::AnsiToMacCString(const char* source, char* destination) {
    return ConvertCharacterSet(3, source, destination);
}
#endif

SInt32 FourD::AnsiToMacPString(const unsigned char* source, unsigned char* destination) {
    char in[256];
    char out[256];
    CopyP2CStr(source, in);
    // Gives an empty answer if the host writes nothing; the zero set at the end after the call
    // bounds the string for CopyC2PStr.
    out[0] = 0;
    SInt32 result = AnsiToMacCString(in, out);
    out[255] = 0;
    CopyC2PStr(out, destination);
    return result;
}

// Host pictures (selector -671 describes a representation or fills a handle with its data).

short FourD::GetPictureInfo(FDPictureBlock* picture, long representation, FDStringBlock* info) {
    if (!picture) return paramErr;
    FDEngineBlock block{};
    block.pictureRef = picture;
    block.classic.param1 = representation;
    CallFourD11(-671, block);
    if (block.classic.error == noErr) {
        if (info)
            *info = block.fdString;
        else if (block.fdString.fChars)
            DisposeFDStringBlock(&block.fdString); // nobody asked for it: give it back
    }
    return block.classic.error;
}

// `data` is an existing handle supplied by the caller for the host to fill. Answers of 1 and -1
// are both reported as -8960, and other codes pass through unchanged.
short FourD::GetPictureData(FDPictureBlock* picture, long representation, char** data) {
    if (!picture || !data) return paramErr;
    FDEngineBlock block{};
    block.pictureRef = picture;
    block.classic.param1 = representation;
    block.classic.handle = data;
    CallFourD11(-671, block);
    short err = block.classic.error;
    return (err == 1 || err == -1) ? kPictureDataErr : err;
}

// The block starts zeroed, so the answer is null when the host puts nothing in the handle field.
void* FourD::CreateNativeBitmapImage(FDPictureBlock* picture) {
    FDEngineBlock block{};
    block.pictureRef = picture;
    CallFourD11(-618, block);
    return block.classic.handle;
}

SInt32 FourD::DisposePictureV11(FDPictureBlock* picture) {
    FDEngineBlock block{};
    block.pictureRef = picture;
    return CallFourD11(-620, block);
}

// There is no direct count, so representations are asked for one by one until the host fails. If 1
// to 3 succeed and 4 fails, the answer is 3.
long FourD::CountPictureReps(FDPictureBlock* picture) {
    if (!picture) return 0;
    const long kMaxReps = 32767; // a host that never fails still ends the count
    long count = 0;
    while (count < kMaxReps) {
        FDStringBlock info{};
        if (GetPictureInfo(picture, count + 1, &info) != noErr) break;
        // The description served only to show that the representation exists; without this, each
        // step would leave a host string behind.
        DisposeFDStringBlock(&info);
        count++;
    }
    return count;
}

// A failed request empties the buffer. The host string is disposed after the conversion whether
// that worked or not.
short FourD::GetFDPictureReprInfoCString(FDPictureBlock* picture, long representation, char* buffer,
                                         long size) {
    FDStringBlock info{};
    short err = GetPictureInfo(picture, representation, &info);
    if (err != noErr) {
        if (buffer && size > 0) buffer[0] = 0;
        return err;
    }
    err = CopyFDStringToCString(&info, buffer, size);
    DisposeFDStringBlock(&info);
    return err;
}

long FourD::FindFDPictureReprForType(FDPictureBlock* picture, unsigned long type) {
    unsigned long found = 0;
    return FindFDPictureReprForType(picture, &type, 1, &found);
}

// Representations form the outer loop, so the lowest-numbered match wins, and the order of `types`
// matters only within one representation. For types A, B with B in representation 1 and A in 2,
// the answer is 1 and `found` is B. Zero means no match, since numbering starts at 1.
long FourD::FindFDPictureReprForType(FDPictureBlock* picture, unsigned long* types, long count,
                                     unsigned long* found) {
    if (found) *found = 0;
    if (!picture || !types || count < 1) return 0;
    long reps = CountPictureReps(picture);
    for (long rep = 1; rep <= reps; rep++) {
        char description[512];
        // One description that cannot be read skips only that representation, not the search.
        if (GetFDPictureReprInfoCString(picture, rep, description, sizeof description) != noErr) continue;
        for (long t = 0; t < count; t++) {
            char code[5];
            GetOSTypeExtention(OSType(types[t]), code); // 'jpg ' is searched as jpg
            // An empty code must be ruled out first, because strstr finds an empty string in any
            // text.
            if (code[0] && std::strstr(description, code)) {
                if (found) *found = types[t];
                return rep;
            }
        }
    }
    return 0;
}

// Host memory handles (selector -434, `param1` = the operation).

char** FourD::NewHandleV11(long size) {
    FDEngineBlock block{};
    block.classic.param1 = 1;
    block.classic.param2 = size;
    CallFourD11(kHandleSelector, block);
    if (block.classic.error != noErr) return nullptr;
    return static_cast<char**>(block.classic.handle);
}

// Accepts null, so callers can dispose without testing.
void FourD::DisposeHandleV11(char** handle) {
    if (!handle) return;
    FDEngineBlock block{};
    block.classic.param1 = 2;
    block.classic.handle = handle;
    CallFourD11(kHandleSelector, block);
}

// False covers both a null handle and a host that could not change the size.
bool FourD::SetHandleSizeV11(char** handle, long size) {
    if (!handle) return false;
    FDEngineBlock block{};
    block.classic.param1 = 3;
    block.classic.handle = handle;
    block.classic.param2 = size;
    CallFourD11(kHandleSelector, block);
    return block.classic.error == noErr;
}

long FourD::GetHandleSizeV11(char** handle) {
    if (!handle) return 0;
    FDEngineBlock block{};
    block.classic.param1 = 4;
    block.classic.handle = handle;
    CallFourD11(kHandleSelector, block);
    // The size comes back in param2, the same field that carries it in when a handle is created or
    // resized.
    return long(block.classic.param2);
}

// Operation 5 locks and 6 in UnlockHandleV11 unlocks. Neither reports an error to the caller.
void FourD::LockHandleV11(char** handle) {
    if (!handle) return;
    FDEngineBlock block{};
    block.classic.param1 = 5;
    block.classic.handle = handle;
    CallFourD11(kHandleSelector, block);
}

void FourD::UnlockHandleV11(char** handle) {
    if (!handle) return;
    FDEngineBlock block{};
    block.classic.param1 = 6;
    block.classic.handle = handle;
    CallFourD11(kHandleSelector, block);
}

#if !defined(KV_TARGET_WIN)

// The Mac build converts through Core Foundation in the system encoding.

long FourD::MaxBytesForUniChars(long count) {
    // A negative count is treated as an empty text. The result leaves out the final zero, which is
    // why callers add 1.
    if (count < 0) count = 0;
    return CFStringGetMaximumSizeForEncoding(count, CFStringGetSystemEncoding());
}

// `size` includes the final zero. Only bad arguments and a failed string creation are errors; a
// text that cannot be converted still answers noErr, so callers that care must check for an empty
// result.
short FourD::UniCharsToBytes(const UniChar* units, long count, char* bytes, long size) {
    if (!bytes || size < 1) return paramErr;
    bytes[0] = 0;
    if (count <= 0 || !units) return noErr;
    CFStringRef string = CFStringCreateWithCharacters(kCFAllocatorDefault, units, count);
    if (!string) return memFullErr;
    // A text that does not convert or does not fit gives an empty string rather than a cut one.
    if (!CFStringGetCString(string, bytes, size, CFStringGetSystemEncoding())) bytes[0] = 0;
    // The string was made by a Create function, so it is this method's to release.
    CFRelease(string);
    return noErr;
}

// `units` needs length + 1 entries and is zero-terminated even for empty input. `count` is
// optional and leaves out the terminator.
short FourD::BytesToUniChars(const char* bytes, long length, UniChar* units, long* count) {
    if (count) *count = 0;
    if (!units) return paramErr;
    units[0] = 0;
    if (length <= 0 || !bytes) return noErr;
    CFStringRef string = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes),
                                                 length, CFStringGetSystemEncoding(), false);
    // Core Foundation also answers null for bytes that are invalid in the encoding, so memFullErr
    // here does not always mean a lack of memory.
    if (!string) return memFullErr;
    long n = CFStringGetLength(string);
    // A multibyte encoding usually gives fewer units than bytes: three bytes that form one
    // character may become a single unit.
    if (n > length) n = length; // the caller's room is length + 1 units
    CFStringGetCharacters(string, CFRangeMake(0, n), units);
    // CFStringGetCharacters writes no terminator, and callers such as SetFDString depend on one.
    units[n] = 0;
    CFRelease(string);
    if (count) *count = n;
    return noErr;
}

#endif
