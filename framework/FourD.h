// FourD: the wrapper of the host's two entry functions. Static members only: the entry addresses,
// the host-version gates, the facts recorded at start-up, and one thin operation per host service
// (zero a block, fill it, call the host, read it back).
#pragma once

#include "Files.h"
#include "framework/HostTypes.h"

// Gives the plug-in one place from which to call the host, as a class of static functions over
// shared start-up facts. Init stores the version, the entry addresses and the program flags; the
// inline gates read them, and CallDual uses the version gate to choose between the classic and the
// version-11 parameter block. An operation supplies one function to fill the block and, if it
// wants results, one to read it after the call. Nothing here is meaningful before Init, since the
// facts start out zero, null or empty. The host's data types are mostly declared by name alone, so
// a caller that looks inside one needs its own header.
class CArray;
class FourDDialog;
// The toolbox's window reference (as MacWindows.h has it: the Windows files include this header beside
// the Win32 headers).
struct OpaqueWindowPtr;
// Repeating a typedef with the same meaning is legal in C++, so this can stand beside the
// toolbox's own declaration as long as both name the same struct.
typedef OpaqueWindowPtr* WindowRef;
// Defined in framework/FieldData.h: a type code and a union of the possible values. A name is
// enough here because the class only passes pointers to it.
struct FieldData;
struct FourDStyle;
struct FourDStyleX;
struct FourDStyleSpec;
struct SysColors4D;
struct TPrint;
struct Picture;
struct TERec;
struct MacRegion;
// Sixteen attribute bits, packed to two bytes in framework/FieldData.h.
struct AttributesBlock;

// Holds no per-object state: the data members are static and the constructor is deleted, so every
// part of the plug-in sees the same facts. Nothing here locks them.
class FourD {
public:
    // Start-up facts (set by Init).
    static SInt32 fVersion;
    // Classic entry, taken from the host's init block. CallFourD returns 0 without touching the
    // block while this is null.
    static FourDCallBack fCallBackAddress;
    // Stays null when the host is older than version 11, so code that calls CallFourD11 directly
    // should ask IsVersion11OrLater first.
    static FourDCallBack11 fCallBack11Address;
    // Answer to call 23 at start-up, narrowed to 16 bits; CurProcResID hands it out.
    static SInt16 fProcResId;
    // Whatever resource file is current when Init runs. Code that changes the current resource
    // file before Init would change this too.
    static SInt16 fPackageResFile;
    // Flag bits from call 56 as they stood at start-up. Bit 25 marks a server, bit 26 a client
    // and, before version 11, bit 27 a compiled structure.
    static SInt32 fProgramInfo;
    // Declared without a bound, so sizeof does not work on it in files that include this header;
    // take kPathCapacity as the limit. It stays empty on a client.
    static char fStructureFolderPath[];
    // The folder path with the structure file's name joined on. It is empty on a client, and also
    // when the joined path would not fit, even though the folder path is then still set.
    static char fStructurePath[];
    static FSSpec fStructureFolderSpec;
    // Zeroed when the host is a client or when the folder or the file could not be located.
    // GetStructFile builds its answer from the volume, parent ID and name kept here.
    static FSSpec fStructureFileSpec;
    // Filled by Get4DFolderPath from version 11 and by classic call 115 before that. Unlike the
    // structure paths it is asked for on a client as well.
    static char fPrefsFolderPath[];
    // Derived from the path above; zeroed if that path cannot be turned into a specification.
    static FSSpec fPrefsFolderSpec;
    // The process that ran Init. In the 64-bit Windows build it keeps its starting value of 0, so
    // it must not be compared with a process number there.
    static SInt32 fStartupProcess;
    // Set in the Windows builds alone, and null there when call 159 reports an error; on the Mac
    // it stays null. Check it before use.
    static void* fMacLowMem;
    // Starts at -1, and Init does not change it.
    static SInt32 fAppType;

    // The value lives in FourD.cpp and differs by platform, 261 on Windows and 1025 elsewhere, so
    // other files cannot use it as an array bound.
    static const long kPathCapacity; // bytes of a path with its terminating zero

#if defined(KV_TARGET_WIN)
    // Where the plug-in lives and which host it runs in, recorded by the DLL entry (platform/win).
    static void* fPluginInstance;
    static void* fProcessHandle;
    static char fPluginFilePath[512];
    static char fPluginDir[512];
    static char fProcessFilePath[512];
    static void* fProcessWindow;
    static void* fAppInstance;
    // The native window handle of a host port (classic call 161).
    static void* MacPortToHWND(void* port);
#if defined(KV_TARGET_WIN64)
    // The device context of the update in progress; the host's print record.
    static void* GetUpdateHDC();
    static short GetPrintInfo(TPrint*** print);
#endif
#endif

    // Calling protocol.
    static SInt32 CallFourD(short selector, ParameterBlock& block);
    // Sends the selector exactly as given. Direct callers pass the negative form themselves, as in
    // -411 or -56; only CallDual changes the sign.
    static SInt32 CallFourD11(short selector, FDEngineBlock& block);

    // A dual-path operation: below version word 0x1100 the classic block and selector; from 0x1100 the
    // version-11 block with the selector made negative. `fill` and `read` get the classic fields of
    // whichever block is used (a generic lambda), `read` also the whole version-11 block or null.
    template <class Fill, class Read> static short CallDual(short selector, Fill fill, Read read);
    template <class Fill> static short CallDual(short selector, Fill fill) {
        // For operations whose only result is the error code: the empty reader satisfies the
        // three-argument form, which still makes the call and returns the block's error.
        return CallDual(selector, fill, [](auto&, FDEngineBlock*) {});
    }

    // Must run before anything else in the class. It also writes to the host's block, echoing the
    // version back when the low word is 0x0600 or more.
    static void Init(PackInitBlock* block);
    // Does nothing: the recorded facts and entry addresses keep their values afterwards.
    static void Deinit();

    // Version gates (version word = low 16 bits of fVersion).
    static UInt16 VersionWord() {
        // Drops the upper half, so 0x00011220 gives 0x1220. Before Init the word is 0 and each
        // gate that compares it answers false.
        return UInt16(fVersion & 0xFFFF);
    }
    // The words are compared as plain numbers, which works because a later version has a larger
    // word: 0x0680 passes this gate and 0x0660 does not.
    static bool IsVersion67OrLater() {
        return VersionWord() >= 0x0670;
    }
    static bool IsVersion68OrLater() {
        return VersionWord() >= 0x0680;
    }
    // The bound is 0x0801, so 0x0800 fails and 0x0801 passes.
    static bool IsVersion81OrLater() {
        return VersionWord() >= 0x0801;
    }
    // The gate that picks the entry function, the block type and the string format. It is a
    // constant true in the 64-bit Windows build, while the other gates still read the word there;
    // elsewhere the bound is 0x1100.
    static bool IsVersion11OrLater();
    static bool IsVersion113OrLater() {
        return VersionWord() >= 0x1130;
    }
    // Also decides whether call 56 is sent the FAST tag in param3 or a zero.
    static bool IsVersion12OrLater() {
        return VersionWord() >= 0x1200;
    }
    static bool IsVersion122OrLater() {
        return VersionWord() >= 0x1220;
    }

    // Program information.
    static bool Is4DServer() {
        // Mask 0x02000000 of the start-up flags; no call to the host is made.
        return (fProgramInfo >> 25) & 1;
    }
    // Mask 0x04000000. Init itself branches on this, and GetStructFile refuses with fnfErr when it
    // is true, so the structure queries work only where it is false.
    static bool Is4DClient() {
        return (fProgramInfo >> 26) & 1;
    }
    // From version 11 it is true when either the host bit or the caller bit is set; the next two
    // functions tell them apart.
    static bool IsCompiled();
    // Bit 23 of a fresh answer from the version-11 entry. It has no version check of its own and
    // answers false when that entry is null.
    static bool IsV11HostCompiled();
    static bool IsV11CallerCompiled();
    // Unlike fProgramInfo, this is asked anew on each call and always through the classic entry.
    static SInt32 Get4DProgram();
    static SInt32 GetVersion();
    static SInt16 Get4DVersionBCD();
    // Each pointer may be null when that part is not wanted. The parts come from the upper half of
    // GetVersion, not from the word the gates use.
    static void Get4DVersion(long* major, long* minor, long* fix);
    static bool GetMessages();
    static SInt32 SetMessages(long value);
    static SInt16 CurProcResID() {
        return fProcResId;
    }
    // The buffer must hold kPathCapacity bytes. It is written only on success, so clear it first
    // if it will be read without checking the error.
    static short Get4DFolderPath(char* path, long kind, unsigned char option);
    // Wraps the C-string form and needs room for 256 bytes: a length byte and up to 255
    // characters, with no terminating zero. A char buffer selects the other overload, so the
    // pointer's type decides the format.
    static short Get4DFolderPath(unsigned char* path, long kind, unsigned char option);
    // Zeroes the result first, so a client gets fnfErr and an empty specification rather than
    // leftovers.
    static short GetStructFile(FSSpec* spec);
    // Goes through GetStructFile and passes on its error, then asks for the parent directory of
    // the file it found.
    static short GetStructFolder(FSSpec* spec);
    // Needs nine bytes: the length 8, the stage letter, a zero digit and six hex digits.
    static void VersToVers4D(unsigned long version, unsigned char* out);

    // Processes, the 4D Server channel.
    static SInt32 CurrentProcess();
    static short CheckFreeStack(long needed, long* available);
    static SInt32 YieldToOthers();
    static short WriteOnServer(unsigned long id, short selector, char** data);
    // A handle has the shape char**, so the extra level is the address of a variable that can
    // receive one.
    static short ReadOnServer(unsigned long id, short selector, char*** result);
    static short GetProcessName(long process, char* name);
    static short GetProcessCName(long process, char* name);
    // Overloads here are told apart by char against unsigned char, so a cast on the buffer
    // silently picks another function.
    static short GetProcessName(long process, unsigned char* name);
    static SInt32 GetProcessState(long process);
    static SInt32 GetNumProcesses();
    static SInt32 GetNumActiveProcesses();
    static SInt32 FindProcess(const unsigned char* name);
    static SInt32 FindProcess(const char* name);
    static bool IsUserProcess(long process);
    static SInt32 FreezeProcess(long process);
    static SInt32 UnfreezeProcess(long process);
    static SInt32 PutProcessToSleep(long process, long duration);
    static SInt32 WakeupProcess(long process);
    static SInt32 BringProcessToFront(long process);
    static SInt32 KillXProcess();
    static SInt32 YieldAbsolute();
    static bool IsProcessDying();
    static short NewXProcess(void* procedure, const char* name, long stackSize, long* process);
    // The name selects the overload, as neither string type converts to the other. A function
    // pointer does not convert to void* or char* by itself, so the procedure needs a cast in both.
    static short NewXProcess(char* procedure, const unsigned char* name, long stackSize, long* process);
    static SInt32 ExecuteOnMainThreadV11(void (*procedure)(void*), void* data);

    // 4D methods, tokenized statements and host commands by their localised names.
    static SInt32 GetMethodID(unsigned char* name);
    static SInt32 GetProcIndex(unsigned char* name);
    static short CallMethodID(long id, long count, char** values);
    static SInt32 ExecIndProc(long id);
    static short TokenizeProc(char** text, char*** tokens);
    static short TokenizeProcV12(FDStringBlock* text, char*** tokens);
    static short TokenizeProcV12(char* text, long length, char*** tokens);
    static short ExecTokenizedFuncV12(char** tokens, ValueBlock* result);
    static short ByteSwapTokens(char** tokens);
    static short DetokenizeProc(long tokens, char*** text);
    static short ExecTokenizedProc(char** tokens);
    static short ExecTokenizedFunc(char** tokens, ValueBlock* result);
    static short ExecProc(const char* statement);
    static short ExecProc(unsigned char* statement);
    static short ExecFunc(unsigned char* expression, long* value);
    // The result pointer selects the overload. A bare nullptr fits both equally and does not
    // compile.
    static short ExecFunc(unsigned char* expression, REAL_U* value);
    static short GetCommandName(short number, unsigned char* name);
    static short GetCommandNameC(short number, char* name);
    static long FormEvent();
    static SInt32 GetAppType();
    static short ShowProcess(long process);
    static short HideProcess(long process);
    static short CurrentUser(unsigned char* text);
    static short GetMachineOwner(unsigned char* text);
    static short GetMachineName(unsigned char* text);
    static short Alert(unsigned char* text);
    // The host's data file (cached after the first success) and the folder that holds it.
    static short GetDataFile(FSSpec* spec);
    static short GetAppFolder(FSSpec* spec);
    static short GetDataFolder(FSSpec* spec);

    // Tables, fields and the current record of the calling process.
    static short CountFiles(short* count);
    static short CountFields(short table, short* count);
    static short GetFileName(short table, unsigned char* name);
    static short GetFileNameC(short table, char* name);
    static short GetFieldType(short table, short field, short* type);
    static short GetFileFieldNum(unsigned char* name, short* table, short* field);
    static short GetFieldInfo(short table, short field, unsigned char* name, short* type, short* length,
                              AttributesBlock* attributes, short* number1, short* number2,
                              unsigned char* name2);
    static short RecordNumber(short table, long* record);
    static short SelectedRecordNumber(short table, long* number);
    static short RecordsInSelection(short table, long* count);
    static short GotoRecord(short table, long record, unsigned char option1, unsigned char option2);
    static short GotoSelectedRecord(short table, long number, unsigned char option1, unsigned char option2);
    static short NewRecord(short table);
    static short UpdateRecord(short table);
    static short GetPackedRecord(short table, char*** data);
    static short SetPackedRecord(short table, char** data);
    // Check fType before reading the union, whose members share the same bytes. Types 2 and 3,
    // text and picture, use u.fHandle; an alpha value sits inline in the 82-byte u.fString
    // instead.
    static short GetFieldData(short table, short field, FieldData* data);
    static short GetFieldData(short table, short field, ValueBlock* value);
    // A picture in FieldData is held without the host's six-byte trailer, so the handle must not
    // include it.
    static short SetFieldData(short table, short field, const FieldData* data);
    static void DisposeFieldData(FieldData* data);
    // Record statements built from the host's command names and the table's name.
    static short DeleteRecord(short table);
    static short AllRecords(short table);
    static short SequenceNumber(short table, long* value);
    static short RecordsInFile(short table, long* value);

    // Windows and the application. Window references are the Toolbox's; the Windows builds read the
    // kind and the next window from the compatibility library's window records.
    typedef OpaqueWindowPtr* Window;
    static short WindowKind(Window window);
    static bool IsRegularWindow(Window window);
    static bool IsModalDialog(Window window);
    static bool IsExternalWindow(Window window);
    static bool IsFloatingWindow(Window window);
    static SInt32 GetWindowProcess(Window window);
    static SInt32 SetWindowProcess(Window window, long process);
    static SInt32 FloatingWindow();
    static bool IsWindowFocusable(Window window);
    static bool IsWindowFocused(Window window);
    static void SetWindowFocusable(Window window, unsigned char value);
    static void SetWindowFocused(Window window, unsigned char value);
    static Window GetFocusedWindow();
    static TERec** GetProcEditTE(Window window);
    static short GetProcEditTEHandle(Window window, TERec*** record);
    static bool IsProcEditWindow(Window window);
    static short CalcProcEditLine(Window window);
    static TERec** GetCurrentTE();
    // Takes the window as a long, so a Window does not convert to it without a cast.
    static SInt32 SetExWindowTitle(long window, unsigned char* title);
    static FourDDialog* GetFourDDialogFromWindow(Window window);
    static Window GetWindowFromFourDDialog(FourDDialog* dialog);
    static Window GetNextMacWindow(Window window);
    static Window LMGetWindowList();
    static Window GetFrontmostWindow();
    static bool IsWindow(Window window);
    static void GetWindowContentRegion(Window window, MacRegion** region);
    static void LMGetHiliteColor(RGBColor* color);
    static Window GetFrontmostNonFloatingWindow();
    static Window GetFrontmostWindowOfProcess(long process);
    static Window GetFrontmostNonFloatingWindowOfProcess(long process);
    static Window GetFrontmostProcEditWindow();
    static Window Get4DServerMainWindow();
    static bool IsDebuggerWindow(Window window);
    static bool HasDebuggerWindowOpen();
    static SInt32 Quit();
    static SInt32 DoAbout();
    static SInt32 SetupMacOSEnv();
    static SInt32 Setup4DEnv();
    static bool fInMacEnv;

    // Colours: 0x00RRGGBB, or the host's default colours -4 to -1 by its platform interface.
    static short GetPlatformInterface(long* value);
    static short GetColors(SysColors4D** colors);
    static short GetDrawingColor(short index, long* red, long* green, long* blue);
    // The two kinds of colour cannot collide: an RGB value has a zero top byte, while -4 is
    // 0xFFFFFFFC in 32 bits.
    static short GetRGBColor(long color, RGBColor* rgb);

    // The plug-in's own resources and text styles (its resource file made current for the read).
    static Handle GetPluginResource(unsigned long type, short id);
    static Handle GetPluginResourceByName(unsigned long type, const unsigned char* name);
    static short GetResNum(unsigned long type, unsigned long key, short subKey);
    static short GetStyleRes(short id, FourDStyle* style);
    static short GetStyleByID(char** list, short id, FourDStyle* style);
    static short GetStyleByName(char** list, const unsigned char* name, FourDStyle* style);
    static short GetStyleXByID(char** list, short id, FourDStyleX* style);
    static short GetStyleXByName(char** list, const unsigned char* name, FourDStyleX* style);
    static short GetStyleXResByID(short resID, short styleID, FourDStyleX* style);
    static short GetStyleXResByName(short resID, const unsigned char* name, FourDStyleX* style);
    static short GetPlatformStyleSpecByID(short resID, short styleID, FourDStyleSpec* spec);
    static short GetPlatformStyleSpecByName(short resID, const unsigned char* name, FourDStyleSpec* spec);
    static short GetPlatformStyleByID(short resID, short styleID, short* font, short* size, short* face);
    static short GetPlatformStyle(short resID, const unsigned char* name, short* font, short* size,
                                  short* face);

    // The host's resource files, by reference number.
    static short Open4DResFile(char* file, long* ref);
    static short Create4DResFile(char* file, long* ref);
    static short Close4DResFile(long ref);
    static short Update4DResFile(long ref);
    static short GetStruct4DResFileRef(long* ref);
    static short Count4DResTypes(long ref, long* count);
    static short GetIndResType(long ref, short index, unsigned long* type);
    static short Get4DResTypeList(long ref, char*** list);
    static short Count4DRes(long ref, unsigned long type, long* count);
    static short Get4DResIDList(long ref, unsigned long type, char*** list);
    static short GetInd4DResID(long ref, unsigned long type, short index, short* id);
    static short Get4DResName(long ref, unsigned long type, short id, unsigned char* name);
    static short Set4DResName(long ref, unsigned long type, short id, unsigned char* name);
    static short Get4DResTimestamp(long ref, unsigned long type, short id, unsigned long* stamp);
    static short Get4DRes(long ref, unsigned long type, short id, char*** data);
    static short Set4DRes(long ref, unsigned long type, short id, char** data);
    static short Add4DRes(long ref, unsigned long type, short id, char** data);
    static short Del4DRes(long ref, unsigned long type, short id);
    static short GetUnique4DResID(long ref, unsigned long type, short* id);
    static short Lock4DRes(long ref, unsigned long type, short id);
    static short Unlock4DRes(long ref, unsigned long type, short id);
    static short GetFormatList(char*** list);
    static short GetStyleList(char*** list);
    static short GetStyleXList(char*** list);
    static short GetPictLibList(char*** list);
    static short GetMethodList(char*** list);

    // Printing, alerts, tips and the host's editors.
    static bool IsPrinterBusy();
    static bool AcquirePrinter();
    static SInt32 ReleasePrinter();
    static SInt32 AlertV6(unsigned char* text);
    static bool Confirm(unsigned char* text);
    static SInt32 AlertV6(const char* format, ...);
    // Arguments after the format are not type-checked, and the usual promotions apply: a short
    // arrives as int and a float as double.
    static bool Confirm(const char* format, ...);
    static SInt32 AlertV6(short listID, int index, ...); // int: va_start needs an unpromoted last argument
    static SInt32 CreateTip(Rect* rect, Point* where, unsigned char* text);
    static SInt32 TipsEnabled();
    static SInt32 SetTipsEnabled(unsigned char value);
    static bool EditPict(Picture*** picture, const unsigned char* title);
    static bool EditFormula(char*** formula, long table);

    // Events: the next event for the mask from the host (true when one was stored in the record).
    static bool GetNextEvent(unsigned short mask, EventRecord* event);
    static short PostProcessEvent(long process, EventRecord* event);

    // Variables, value formatting, reals and plug-in strings.
    static short GetVariable(const unsigned char* name, ValueBlock* value);
    static short SetVariable(const unsigned char* name, ValueBlock* value, unsigned char flag);
    static short GetVariableIP(const unsigned char* name, ValueBlock* value);
    static short SetVariableIP(const unsigned char* name, ValueBlock* value, unsigned char flag);
    static short GetProcessVar(unsigned char* name, unsigned char* text);
    static short GetLongVar(unsigned char* name, long* value);
    static short SetLongVar(unsigned char* name, long value);
    static short GetTextVar(unsigned char* name, char*** text, unsigned char copy);
    static short SetTextVar(unsigned char* name, char** text, unsigned char copy);
    static short GetArrayVar(unsigned char* name, CArray* array);
    static short GetLongIPVar(unsigned char* name, long* value);
    static short UpdateVariables();
    static bool StripIPVarName(unsigned char* name);
    static short Long2String(long value, const unsigned char* format, unsigned char* text);
    static short Boolean2String(unsigned char value, const unsigned char* format, unsigned char* text);
    static short REAL2String(REAL_U value, const unsigned char* format, unsigned char* text);
    static short Double2String(double value, const unsigned char* format, unsigned char* text);
    static short Date2String(const DateBlock* date, short format, unsigned char* text);
    static short Date2CString(const DateBlock* date, short format, char* text);
    static short Time2String(long seconds, short format, unsigned char* text);
    static short String2String(const unsigned char* value, const unsigned char* format, unsigned char* text);
    static bool Reals64();
    static short SwapReal80To64(REAL_U* value);
    static short SwapReal64To80(REAL_U* value);
    static bool StringsEqual(unsigned char* a, unsigned char* b);
    static void GetPluginIndString(unsigned char* text, short listID, short index);
    static void GetPluginIndCString(char* text, short listID, short index);
    static void GetPluginSprIndString(unsigned char* text, short listID, int index, ...);
    static void EvalPluginStringWithResRefs(unsigned char* text);

    // Host Unicode strings, character sets, pictures and memory (version-11 entry).
    static short CreateFDString(FDStringBlock* block);
    static short SetFDString(FDStringBlock* block, const unsigned short* units);
    // Callers in FourD.cpp copy the text out first and then dispose the block, on the error path
    // too. Keep that order.
    static SInt32 DisposeFDStringBlock(FDStringBlock* block);
    static short CopyStringBufferToFDString(const char* bytes, long length, FDStringBlock* block);
    static short CopyCStringToFDString(const char* string, FDStringBlock* block);
    // The size counts bytes including the terminating zero; the path queries pass kPathCapacity.
    static short CopyFDStringToCString(FDStringBlock* block, char* buffer, long size);
    static short CopyFDStringToPStr(FDStringBlock* block, unsigned char* string);
    static short CopyCharsBuffToUniChars(const char* bytes, long length, unsigned short* units);
    static short CopyPStrToUniChars(const unsigned char* string, unsigned short* units);
    static short CopyCharsToUniChars(const char* string, unsigned short* units);
    // Takes no size, so the caller must provide a buffer large enough for the converted text; Init
    // gives it 1025 bytes.
    static short CopyUniCharsToChars(const unsigned short* units, char* string);
    static short CopyUniCharsToPStr(const unsigned short* units, unsigned char* string);
    static SInt32 MacToAnsiCString(const char* source, char* destination);
    static SInt32 AnsiToMacCString(const char* source, char* destination);
    static SInt32 AnsiToMacPString(const unsigned char* source, unsigned char* destination);
    static short GetPictureInfo(FDPictureBlock* picture, long representation, FDStringBlock* info);
    static short GetPictureData(FDPictureBlock* picture, long representation, char** data);
    static void* CreateNativeBitmapImage(FDPictureBlock* picture);
    static SInt32 DisposePictureV11(FDPictureBlock* picture);
    static long CountPictureReps(FDPictureBlock* picture);
    static short GetFDPictureReprInfoCString(FDPictureBlock* picture, long representation, char* buffer,
                                             long size);
    static long FindFDPictureReprForType(FDPictureBlock* picture, unsigned long type);
    static long FindFDPictureReprForType(FDPictureBlock* picture, unsigned long* types, long count,
                                         unsigned long* found);
    static char** NewHandleV11(long size);
    static void DisposeHandleV11(char** handle);
    static bool SetHandleSizeV11(char** handle, long size);
    static long GetHandleSizeV11(char** handle);
    static void LockHandleV11(char** handle);
    static void UnlockHandleV11(char** handle);

    // UTF-16 and the platform's byte encoding (the system encoding on the Mac), one file per platform.
    // UniCharsToBytes writes a zero-terminated result of at most `size` bytes; a text that does not
    // convert or fit gives an empty string. BytesToUniChars needs room for length + 1 units.
    static long MaxBytesForUniChars(long count);
    static short UniCharsToBytes(const UniChar* units, long count, char* bytes, long size);
    // The extra unit matters when sizing the buffer: 10 bytes need room for 11 units.
    static short BytesToUniChars(const char* bytes, long length, UniChar* units, long* count);

private:
    // A deleted constructor turns an attempt to create an object into a compile error.
    FourD() = delete;
};

// Defined in the header because each caller's lambdas make a new instantiation. The block is a
// local, so read must copy out what it needs and keep no pointer into it after returning.
template <class Fill, class Read> short FourD::CallDual(short selector, Fill fill, Read read) {
    if (IsVersion11OrLater()) {
        FDEngineBlock block{};
        fill(block.classic);
        // Positive selectors are negated, 56 becoming -56; one that is already negative, such as
        // -427, goes through unchanged.
        CallFourD11(selector > 0 ? short(-selector) : selector, block);
        // Runs even when the host reports an error, so a reader may see the zeroed fields or its
        // own input; check the returned error before trusting a result.
        read(block.classic, &block);
        return block.classic.error;
    }
    ParameterBlock block{};
    fill(block);
    CallFourD(selector, block);
    // The null tells the reader that there is no version-11 block. A reader that uses its second
    // argument must test it first.
    read(block, static_cast<FDEngineBlock*>(nullptr));
    return block.error;
}

// Four-character tags passed to the host: 32-bit values in machine byte order.
constexpr SInt32 kTagFAST = SInt32(FOUR_CHAR_CODE("FAST"));
// Sent in param2 of classic call 115, along with the buffer's address in param3 and its capacity
// in param4.
constexpr SInt32 kTagPATH = SInt32(FOUR_CHAR_CODE("PATH"));
// Sent in param3 of call 427 on both paths, beside the folder kind and the option.
constexpr SInt32 kTagG4DF = SInt32(FOUR_CHAR_CODE("G4DF"));
