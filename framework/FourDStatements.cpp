// 4D methods by ID, tokenized statements, and host commands evaluated by their localised names: the
// host knows its commands by number, so statements are built from the name it gives for a number.
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "MacMemory.h"
#include "Resources.h"
#include "TextEdit.h"
#include "framework/FourD.h"
#include "framework/FourDEvaluate.h"
#include "framework/CTextBlock.h"
#include "framework/ValueBlock.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/StringUtils.h"

namespace {

// Command numbers of the host language.
enum : short {
    kCommandFormEvent = 388,
    kCommandApplicationType = 494,
    kCommandCurrentUser = 182,
    kCommandMachineOwner = 484,
    kCommandMachineName = 483,
    kCommandShowProcess = 325,
    kCommandHideProcess = 324,
    kCommandAlert = 41,
};

// One length byte and up to 81 characters. A zero length means the name has not been obtained yet.
unsigned char gFormEventName[82];
FSSpec gDataFile;
bool gDataFileFound = false;

template <class T> T* FromParam(SInt32 param) {
    return reinterpret_cast<T*>(intptr_t(param));
}

// The classic block carries addresses in 32-bit fields, so an address survives the trip through
// ToParam and FromParam only if it fits in 32 bits.
SInt32 ToParam(const void* pointer) {
    return SInt32(intptr_t(pointer));
}

} // namespace

// Runs a statement in two steps, tokenizing and then executing. A null `value` selects execution
// as a procedure; otherwise the statement runs as a function and its answer goes there. The text
// need not be zero-terminated, since its length travels with the handle.
short TokenizeAndRun(const char* statement, long length, ValueBlock* value) {
    Handle text = nullptr;
    if (PtrToHand(statement, &text, length) != noErr || !text) return memFullErr;
    char** tokens = nullptr;
    short error = FourD::TokenizeProc(text, &tokens);
    // Success without tokens is turned into an error, so the execute calls never receive a null
    // handle.
    if (error == noErr && !tokens) error = paramErr;
    if (error == noErr)
        error = value ? FourD::ExecTokenizedFunc(tokens, value) : FourD::ExecTokenizedProc(tokens);
    // Tested apart from the error, because tokens exist even when executing them failed.
    if (tokens) DisposeHandle(tokens);
    DisposeHandle(text);
    return error;
}

short EvaluateStatement(const char* statement, ValueBlock* value) {
    // Clearing comes before anything can fail, so callers can pass the block to FreeValueBlock
    // whatever the outcome. A block that still owns a value must be freed before it comes here, or
    // that value is lost.
    std::memset(value, 0, sizeof *value);
    value->fKind = kKindUndefined;
#if defined(KV_TARGET_WIN64)
    // The 64-bit host evaluates no statement for the plug-in: the value stays undefined.
    (void)statement;
    return noErr;
#endif
    return TokenizeAndRun(statement, long(std::strlen(statement)), value);
}

namespace {

// The name of a command as a zero-terminated string; empty when the host does not know it.
void CommandCName(short number, char* name) {
    FourD::GetCommandNameC(number, name);
}

// Evaluates a command that takes no argument and converts its value to a string. A 4D method of the
// command's name would shadow the command, so the text then stays empty too.
short CommandString(short number, unsigned char* text) {
    text[0] = 0;
    unsigned char name[256];
    FourD::GetCommandName(number, name);
    // Both cases answer noErr with an empty text, so callers must look at the text as well as the
    // error. A nonzero method id means that a method has taken the name.
    if (!name[0] || FourD::GetMethodID(name) != 0) return noErr;
    char statement[256];
    CopyP2CStr(name, statement);
    ValueBlock value;
    short error = EvaluateStatement(statement, &value);
    // An undefined answer (nothing evaluated) leaves the text empty.
    if (error == noErr && value.fKind != kKindUndefined) error = Value2String(&value, text, nullptr);
    // Done after failures too, which works because EvaluateStatement clears the block before
    // anything else.
    FreeValueBlock(&value);
    return error;
}

short ExecCommandWithLong(short number, long argument) {
    char name[256];
    CommandCName(number, name);
    // Room for the longest case: 255 name characters, two parentheses, 20 characters for a 64-bit
    // number with its sign, and the final zero make 278.
    char statement[300];
    std::snprintf(statement, sizeof statement, "%s(%ld)", name, argument);
    return FourD::ExecProc(statement);
}

} // namespace

// Answers the id the host leaves in param1. CommandString takes 0 to mean that no method has this
// name.
SInt32 FourD::GetMethodID(unsigned char* name) {
    ParameterBlock b{};
    CopyPStr(name, b.name);
    CallFourD(117, b);
    return b.param1;
}

SInt32 FourD::GetProcIndex(unsigned char* name) {
    return GetMethodID(name);
}

// `values` must hold `count` entries. The result is the block's error field, whereas ExecIndProc
// answers what the host call itself returns.
short FourD::CallMethodID(long id, long count, char** values) {
    ParameterBlock b{};
    b.param1 = id;
    b.param2 = count;
    b.handle = values;
    CallFourD(-118, b);
    return b.error;
}

SInt32 FourD::ExecIndProc(long id) {
    ParameterBlock b{};
    b.param1 = id;
    return CallFourD(118, b);
}

// On success the caller owns the token handle and must dispose it, as TokenizeAndRun does. The
// source handle stays the caller's.
short FourD::TokenizeProc(char** text, char*** tokens) {
#if defined(KV_TARGET_WIN64)
    // The classic block's 32-bit param1 would cut the token handle's address on this build: the
    // version-11 tokenizer answers it in a 64-bit field, and its copy is the plug-in's as here.
    if (!text || !*text) return paramErr;
    char** made = nullptr;
    // A caller that passes no place for the tokens still causes a handle to be made, which is then
    // disposed below.
    short error = TokenizeProcV12(*text, GetHandleSize(text), &made);
    if (error == noErr && tokens)
        *tokens = made;
    else if (made)
        DisposeHandle(made);
    return error;
#endif
    ParameterBlock b{};
    b.handle = text;
    CallFourD(82, b);
    if (b.error == noErr && tokens) *tokens = FromParam<char*>(b.param1);
    return b.error;
}

// The host answers with a TextEdit record. Its text is copied into a new handle that the caller
// owns, and the record is disposed here.
short FourD::DetokenizeProc(long tokens, char*** text) {
#if defined(KV_TARGET_WIN64)
    (void)tokens;
    (void)text;
    return noErr;
#endif
    ParameterBlock b{};
    b.param1 = tokens;
    CallFourD(116, b);
    if (b.error != noErr) return b.error;
    TEHandle te = static_cast<TEHandle>(b.handle);
    // No record counts as success but leaves `*text` unwritten, so the caller should set it to
    // null beforehand.
    if (!te || !*te) return noErr;
    // The record's length, never more than its text handle holds.
    Handle source = (**te).hText;
    long n = source && *source ? GetHandleSize(source) : 0;
    // A record claiming 40 characters over a 32-byte handle gives 32, and a negative length gives
    // 0.
    if ((**te).teLength < n) n = (**te).teLength > 0 ? (**te).teLength : 0;
    Handle copy = NewHandle(n);
    // Read straight after the allocation, because later memory calls such as TEDispose can replace
    // the error.
    short error = MemError();
    if (copy && n > 0) std::memcpy(*copy, *source, size_t(n));
    // Must follow the copy, since the source text belongs to the record.
    TEDispose(te);
    if (!copy) return error != noErr ? error : memFullErr;
    *text = copy;
    return noErr;
}

short FourD::ExecTokenizedProc(char** tokens) {
    ParameterBlock b{};
    b.handle = tokens;
    CallFourD(83, b);
    return b.error;
}

short FourD::ExecTokenizedFunc(char** tokens, ValueBlock* result) {
#if defined(KV_TARGET_WIN64)
    (void)tokens;
    (void)result;
    return noErr;
#endif
    ParameterBlock b{};
    b.handle = tokens;
    // The host writes its answer through this address, so `result` must stay valid during the
    // call.
    b.param1 = ToParam(result);
    CallFourD(-84, b);
    return b.error;
}

// Chooses the path by host version: from version 11 the statement goes over as a host Unicode
// string, before that as a handle of plain characters. Both wait for the host's call and then
// release what they made.
short FourD::ExecProc(const char* statement) {
    if (IsVersion11OrLater()) {
        FDEngineBlock b{};
        short error = CreateFDString(&b.fdString);
        if (error != noErr) return error;
        error = CopyCStringToFDString(statement, &b.fdString);
        // A failed conversion skips the host call but still reaches the disposal below, since the
        // string already exists by then.
        if (error == noErr) {
            CallFourD11(-30, b);
            error = b.classic.error;
        }
        DisposeFDStringBlock(&b.fdString);
        return error;
    }
    Handle text = nullptr;
    // The final zero is left out; the handle's size gives the length.
    if (PtrToHand(statement, &text, long(std::strlen(statement))) != noErr || !text) return memFullErr;
    ParameterBlock b{};
    b.handle = text;
    CallFourD(30, b);
    DisposeHandle(text);
    return b.error;
}

short FourD::ExecProc(unsigned char* statement) {
    char text[256];
    CopyP2CStr(statement, text);
    return ExecProc(text);
}

short FourD::ExecFunc(unsigned char* expression, long* value) {
#if defined(KV_TARGET_WIN64)
    (void)expression;
    (void)value;
    return noErr;
#endif
    *value = 0;
    Handle text = nullptr;
    // Skips the length byte of the Pascal string and uses it as the size.
    if (PtrToHand(expression + 1, &text, expression[0]) != noErr || !text) return memFullErr;
    ValueBlock result{};
    // The kind is set before the call and matches the union field read afterwards, here fLongint;
    // the REAL_U version pairs kKindReal with fREAL.
    result.fKind = kKindLongint;
    ParameterBlock b{};
    b.handle = text;
    b.param1 = ToParam(&result);
    CallFourD(31, b);
    DisposeHandle(text);
    if (b.error == noErr) *value = result.u.fLongint;
    return b.error;
}

// Unlike the long version, this one leaves `*value` untouched when the evaluation fails.
short FourD::ExecFunc(unsigned char* expression, REAL_U* value) {
#if defined(KV_TARGET_WIN64)
    (void)expression;
    (void)value;
    return noErr;
#endif
    Handle text = nullptr;
    if (PtrToHand(expression + 1, &text, expression[0]) != noErr || !text) return memFullErr;
    ValueBlock result{};
    result.fKind = kKindReal;
    ParameterBlock b{};
    b.handle = text;
    b.param1 = ToParam(&result);
    CallFourD(-31, b);
    DisposeHandle(text);
    if (b.error == noErr) std::memcpy(value, &result.u.fREAL, sizeof *value);
    return b.error;
}

// Before version 8.1 the names come from string list 8, indexed by the command number; later hosts
// are asked directly. The list can yield 255 characters, so `name` needs 256 bytes even though the
// newer path stops at 81. A host error leaves the name empty.
short FourD::GetCommandName(short number, unsigned char* name) {
    name[0] = 0;
    if (!IsVersion81OrLater()) {
        GetIndString(name, 8, number);
        return noErr;
    }
    ParameterBlock b{};
    b.shortValue = number;
    CallFourD(-507, b);
    if (b.error == noErr) {
        long n = b.string[0] > 81 ? 81 : b.string[0];
        std::memcpy(name + 1, b.string + 1, size_t(n));
        name[0] = UInt8(n);
    }
    return b.error;
}

short FourD::GetCommandNameC(short number, char* name) {
    unsigned char pname[256];
    short error = GetCommandName(number, pname);
    CopyP2CStr(pname, name);
    return error;
}

// Evaluates the host's form event command and answers 0 when there is no name, no evaluation or no
// number. The name is looked up once and reused; a failed lookup is not remembered, so the next
// call tries again.
long FourD::FormEvent() {
    if (!gFormEventName[0]) {
        // The host's string list may hold longer names than the cache keeps.
        unsigned char name[256];
        GetCommandName(kCommandFormEvent, name);
        long n = name[0] > 81 ? 81 : name[0];
        std::memcpy(gFormEventName + 1, name + 1, size_t(n));
        gFormEventName[0] = UInt8(n);
    }
    if (!gFormEventName[0]) return 0;
    char statement[256];
    CopyP2CStr(gFormEventName, statement);
    ValueBlock value;
    long event = 0;
    // Reset because a failed conversion may already have written to `event`.
    if (EvaluateStatement(statement, &value) == noErr && Value2Long(&value, &event) != noErr) event = 0;
    FreeValueBlock(&value);
    return event;
}

SInt32 FourD::GetAppType() {
    // -1 stands for not known yet. A failed attempt leaves it so and the next call asks again,
    // while a successful answer is kept.
    if (fAppType != -1) return fAppType;
#if defined(KV_TARGET_WIN64)
    fAppType = 5; // the 64-bit host runs no command for it
    return fAppType;
#endif
    char name[256];
    CommandCName(kCommandApplicationType, name);
    if (!name[0]) return fAppType;
    ValueBlock value;
    long type = 0;
    if (EvaluateStatement(name, &value) == noErr && Value2Long(&value, &type) == noErr) fAppType = type;
    FreeValueBlock(&value);
    return fAppType;
}

short FourD::ShowProcess(long process) {
    return ExecCommandWithLong(kCommandShowProcess, process);
}

short FourD::HideProcess(long process) {
    return ExecCommandWithLong(kCommandHideProcess, process);
}

short FourD::CurrentUser(unsigned char* text) {
    return CommandString(kCommandCurrentUser, text);
}

short FourD::GetMachineOwner(unsigned char* text) {
    return CommandString(kCommandMachineOwner, text);
}

short FourD::GetMachineName(unsigned char* text) {
    return CommandString(kCommandMachineName, text);
}

short FourD::Alert(unsigned char* text) {
    char name[256];
    CommandCName(kCommandAlert, name);
    if (!name[0]) return -1;
    // Quotes and backslashes of the text are escaped, so that the text stays one string literal.
    char message[520];
    // 255 characters that all need escaping make 510, plus the final zero, which fits in the 520
    // bytes. A text a"b becomes a\"b.
    size_t n = 0;
    for (int i = 1; i <= text[0]; ++i) {
        if (text[i] == '"' || text[i] == '\\') message[n++] = '\\';
        message[n++] = char(text[i]);
    }
    message[n] = 0;
    // At most 255 for the name, 510 for the message, four for parentheses and quotes and one for
    // the zero: 770 bytes.
    char statement[800];
    std::snprintf(statement, sizeof statement, "%s(\"%s\")", name, message);
    return TokenizeAndRun(statement, long(std::strlen(statement)), nullptr);
}

short FourD::TokenizeProcV12(FDStringBlock* text, char*** tokens) {
    *tokens = nullptr;
    // The string descriptor is copied into the block by value; the string itself stays the
    // caller's to dispose.
    FDEngineBlock b{};
    b.fdString = *text;
    CallFourD11(-82, b);
    if (b.classic.error != noErr) return b.classic.error;
    char** hostTokens = FromParam<char*>(SInt32(b.classic.param1));
    // Here noErr comes with null tokens, a case TokenizeAndRun turns into paramErr.
    if (!hostTokens) return noErr;
    // The plug-in keeps a copy in its own memory; the host's handle goes back to the host.
    long size = GetHandleSizeV11(hostTokens);
    Handle copy = NewHandleClear(size > 0 ? size : 0);
    if (copy && size > 0) std::memcpy(*copy, *hostTokens, size_t(size));
    // Given back before the copy is tested, so running out of memory does not leave the host's
    // handle behind.
    DisposeHandleV11(hostTokens);
    if (!copy) return memFullErr;
    *tokens = copy;
    return noErr;
}

short FourD::TokenizeProcV12(char* text, long length, char*** tokens) {
    *tokens = nullptr;
    // Starts zeroed, so the disposal at the end has a defined block to work on even when the
    // conversion fails before filling it.
    FDStringBlock string{};
    short error = CopyStringBufferToFDString(text, length, &string);
    if (error == noErr) error = TokenizeProcV12(&string, tokens);
    DisposeFDStringBlock(&string);
    return error;
}

short FourD::ExecTokenizedFuncV12(char** tokens, ValueBlock* result) {
#if defined(KV_TARGET_WIN64)
    (void)tokens;
    (void)result;
    return noErr;
#endif
    if (!tokens) return paramErr;
    long size = GetHandleSize(tokens);
    // The reverse of TokenizeProcV12: the tokens are copied into a handle of the host's own memory
    // for the call, and that copy is disposed afterwards. The caller keeps its handle.
    char** copy = NewHandleV11(size);
    if (!copy) return memFullErr;
    if (size > 0) std::memcpy(*copy, *tokens, size_t(size));
    FDEngineBlock b{};
    b.classic.handle = copy;
    b.classic.param1 = decltype(b.classic.param1)(ToParam(result));
    CallFourD11(-84, b);
    DisposeHandleV11(copy);
    return b.classic.error;
}

short FourD::ByteSwapTokens(char** tokens) {
    ParameterBlock b{};
    b.handle = tokens;
    CallFourD(162, b);
    return b.error;
}

namespace {

// The file a host command names by its text answer (the data file, say).
short GetFSSpecBy4DCommand(short command, FSSpec* spec) {
    std::memset(spec, 0, sizeof *spec);
    char name[256];
    CommandCName(command, name);
    if (!name[0]) return paramErr;
#if defined(KV_TARGET_WIN64)
    return -35; // the 64-bit host evaluates nothing: no path
#endif
    CTextBlock path;
    ValueBlock value;
    short error = EvaluateStatement(name, &value);
    if (error == noErr) error = Value2Text(&value, &path, nullptr);
    FreeValueBlock(&value);
    if (error == noErr) error = CTextBlockToFSSpec(&path, spec);
    path.SetLength(0);
    return error;
}

} // namespace

// A client has no data file of its own and gets fnfErr with a cleared spec. Elsewhere the first
// file found is kept and answered from then on without asking the host.
short FourD::GetDataFile(FSSpec* spec) {
    std::memset(spec, 0, sizeof *spec);
    if (Is4DClient()) return fnfErr;
    if (!gDataFileFound) {
        FSSpec found;
        short error = GetFSSpecBy4DCommand(490, &found);
        // A data file that does not exist yet still names its place.
        if (error != noErr && error != fnfErr) return error;
        // The place is handed out along with the error but not cached, so a later call can find
        // the file once it exists.
        if (error == fnfErr) {
            *spec = found;
            return error;
        }
        gDataFile = found;
        gDataFileFound = true;
    }
    *spec = gDataFile;
    return noErr;
}

short FourD::GetAppFolder(FSSpec* spec) {
    FSSpec file;
    short error = GetDataFile(&file);
    // Covers fnfErr as well: while the data file does not exist, the folder is not derived from
    // its place and the spec is cleared.
    if (error != noErr) {
        std::memset(spec, 0, sizeof *spec);
        return error;
    }
    return FSMakeFSSpec(file.vRefNum, file.parID, reinterpret_cast<const unsigned char*>(""), spec);
}

short FourD::GetDataFolder(FSSpec* spec) {
    return GetAppFolder(spec);
}
