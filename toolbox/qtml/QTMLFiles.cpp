// QuickTime's native-path calls and its standard file dialogs. QuickTime's file specifications are made
// by the platform's file layer from the path in the Mac character set, with names as long as its
// specifications hold; the dialogs take the answer a test
// scripted (none scripted: the user cancels) and remember what they were shown.
#include <cstring>
#include <string>
#include <vector>

#include "ASI.h"
#include "QTML.h"
#include "ToolboxControl.h"

namespace {

struct FileDialogState {
    bool confirm = false;
    FSSpec answer = {};
    long count = 0;
    std::vector<OSType> types;
    std::string prompt;
    std::string defaultName;
    Point where = {0, 0};
    short dialogID = 0;
};

FileDialogState& Dialogs() {
    static FileDialogState* state = new FileDialogState;
    return *state;
}

std::string PascalText(ConstStr255Param p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// The scripted answer goes into the reply; a dialog answers once, then the next one is cancelled.
void Answer(StandardFileReply* reply) {
    FileDialogState& s = Dialogs();
    ++s.count;
    if (!reply) return;
    std::memset(reply, 0, sizeof *reply);
    if (!s.confirm) return;
    reply->sfGood = true;
    reply->sfType = FOUR_CHAR_CODE("MooV");
    reply->sfFile = s.answer;
    s.confirm = false;
}

} // namespace

namespace {

// The host's File Manager makes names of at most 31 characters; QuickTime's specifications take longer
// ones: the folder comes from the host, the name is the path's last component.
OSErr LongNameSpec(const char* path, size_t n, FSSpec* outFile) {
    size_t leaf = n;
    while (leaf > 0 && path[leaf - 1] != '\\' && path[leaf - 1] != '/')
        --leaf;
    const size_t leafLength = n - leaf;
    if (leaf == 0 || leaf > 256 || leafLength == 0 || leafLength > sizeof outFile->name - 1) return bdNamErr;
    // A drive's root keeps its separator ("C:\\"); other folders are named without it.
    const size_t folderLength = leaf == 3 && path[1] == ':' ? leaf : leaf - 1;
    Str255 macFolder;
    macFolder[0] = UInt8(ASI_AnsiToMacBuf(path, reinterpret_cast<char*>(macFolder + 1), long(folderLength)));
    FSSpec folder;
    OSErr err = FSMakeFSSpec(0, 0, macFolder, &folder);
    if (err != noErr) return err == fnfErr ? OSErr(dirNFErr) : err;
    CInfoPBRec pb = {};
    pb.ioNamePtr = folder.name;
    pb.ioVRefNum = folder.vRefNum;
    pb.ioDirID = folder.parID;
    if ((err = PBGetCatInfoSync(&pb)) != noErr) return err;
    if (!(pb.ioFlAttrib & kioFlAttribDirMask)) return dirNFErr;
    FSSpec spec = {};
    spec.vRefNum = folder.vRefNum;
    spec.parID = pb.ioDirID;
    spec.name[0] =
        UInt8(ASI_AnsiToMacBuf(path + leaf, reinterpret_cast<char*>(spec.name + 1), long(leafLength)));
    if (std::memchr(spec.name + 1, ':', spec.name[0])) return bdNamErr;
    FSRef ref;
    err = FSpMakeFSRef(&spec, &ref);
    if (err != noErr && err != fnfErr) return err;
    *outFile = spec;
    return err;
}

} // namespace

OSErr NativePathNameToFSSpec(char* inName, FSSpec* outFile, long) {
    if (!inName || !outFile) return paramErr;
    size_t n = std::strlen(inName);
    if (n == 0) return nsvErr;
    OSErr err = bdNamErr;
    if (n <= 255) {
        Str255 macPath;
        macPath[0] = UInt8(ASI_AnsiToMacBuf(inName, reinterpret_cast<char*>(macPath + 1), long(n)));
        err = FSMakeFSSpec(0, 0, macPath, outFile);
    }
    return err == bdNamErr ? LongNameSpec(inName, n, outFile) : err;
}

OSErr FSSpecToNativePathName(const FSSpec* inFile, char* outName, long maxLen, long) {
    if (!inFile || !outName || maxLen < 1) return paramErr;
    return ASI_HFSpec(inFile, outName, maxLen);
}

void StandardGetFilePreview(FileFilterUPP, short numTypes, ConstSFTypeListPtr typeList,
                            StandardFileReply* reply) {
    FileDialogState& s = Dialogs();
    s.types.assign(typeList && numTypes > 0 ? typeList : nullptr,
                   typeList && numTypes > 0 ? typeList + numTypes : nullptr);
    s.prompt.clear();
    s.defaultName.clear();
    Answer(reply);
}

void CustomPutFile(ConstStr255Param prompt, ConstStr255Param defaultName, StandardFileReply* reply,
                   short dlgID, Point where, DlgHookYDUPP, ModalFilterYDUPP, ActivationOrderListPtr,
                   ActivateYDUPP, void*) {
    FileDialogState& s = Dialogs();
    s.types.clear();
    s.prompt = PascalText(prompt);
    s.defaultName = PascalText(defaultName);
    s.where = where;
    s.dialogID = dlgID;
    Answer(reply);
}

TB_API void TBQTML_SetFileDialogAnswer(Boolean confirm, const FSSpec* file) {
    FileDialogState& s = Dialogs();
    s.confirm = confirm && file;
    s.answer = file ? *file : FSSpec();
}

TB_API long TBQTML_FileDialogCount(void) {
    return Dialogs().count;
}

TB_API long TBQTML_LastFileDialog(OSType* types, long capacity, char* prompt, char* defaultName,
                                  long textCapacity, Point* where, short* dialogID) {
    FileDialogState& s = Dialogs();
    for (long i = 0; types && i < capacity && i < long(s.types.size()); ++i)
        types[i] = s.types[size_t(i)];
    auto copy = [textCapacity](const std::string& from, char* to) {
        if (!to || textCapacity < 1) return;
        size_t n = from.size() < size_t(textCapacity - 1) ? from.size() : size_t(textCapacity - 1);
        std::memcpy(to, from.data(), n);
        to[n] = 0;
    };
    copy(s.prompt, prompt);
    copy(s.defaultName, defaultName);
    if (where) *where = s.where;
    if (dialogID) *dialogID = s.dialogID;
    return long(s.types.size());
}

namespace tb {
void ResetQTMLFileDialogs() {
    Dialogs() = FileDialogState();
}
} // namespace tb
