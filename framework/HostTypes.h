// The records exchanged with the 4D host: the initialisation block, the classic and version-11
// parameter blocks, host values, texts, dates and Unicode strings, the plug-in description and the
// command table. All packed on 2-byte boundaries; the 64-bit build widens pointers (and the classic
// parameters inside the version-11 block) to 8 bytes.
#pragma once

#include "MacTypes.h"

#if defined(KV_TARGET_WIN64)
typedef int64_t KVParam11; // param1..param4 inside the version-11 block
#else
typedef int32_t KVParam11;
#endif

class CXParam;
class CXResult;

// The calling convention of the plug-in's exported entries: the standard Win32 convention in the 32-bit
// Windows build, the platform's default elsewhere. The Windows builds export through a .def file.
#if defined(KV_TARGET_WIN32)
#define KV_ENTRY_CALL __stdcall
#else
#define KV_ENTRY_CALL
#endif
#if defined(KV_TARGET_WIN)
#define KV_PLUGIN_EXPORT
#else
#define KV_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#pragma pack(push, 2)

struct PackInitBlock {
    SInt32 version; // low 16 bits: the host version word
    UInt8 unused[8];
    void* callBack;
    SInt32 versionEcho;
    void* callBack11;
};

struct TextBlock {
    SInt16 fLength;
    Handle fHandle;
};

struct DateBlock {
    SInt16 fDay;
    SInt16 fMonth;
    SInt16 fYear;
};

struct REAL_U {
    UInt8 bytes[10]; // the native double in the first 8
};

struct FDStringBlock {
    SInt32 fCount; // UTF-16 units
    UniChar* fChars;
    UInt32 fHost1;
    UInt32 fHost2;
};

// The classic fields, from `table` to `setFlag`, with the parameter width of the block they live in.
#define KV_CLASSIC_FIELDS(ParamT)                                                                            \
    SInt16 table;                                                                                            \
    SInt16 field;                                                                                            \
    SInt32 record;                                                                                           \
    UInt8 flag;                                                                                              \
    UInt8 flag2;                                                                                             \
    UInt8 name[256];                                                                                         \
    void* handle;                                                                                            \
    SInt16 error;                                                                                            \
    ParamT param1;                                                                                           \
    ParamT param2;                                                                                           \
    ParamT param3;                                                                                           \
    ParamT param4;                                                                                           \
    REAL_U real;                                                                                             \
    DateBlock date;                                                                                          \
    SInt32 longValue;                                                                                        \
    SInt16 shortValue;                                                                                       \
    UInt8 string[82];                                                                                        \
    TextBlock text;                                                                                          \
    UInt8 setFlag;

struct ParameterBlock {
    KV_CLASSIC_FIELDS(SInt32)
    UInt8 rest[53];
};

struct FDEngineClassic {
    KV_CLASSIC_FIELDS(KVParam11)
    UInt8 rest[3];
};

struct FDPictureBlock;

struct FDEngineBlock {
    UniChar uniName[256];
    UniChar uniString[256];
    FDStringBlock fdString;
    UInt8 spare1[sizeof(FDStringBlock)];
    FDPictureBlock* pictureRef;
    void* mainThreadProc;
    void* mainThreadData;
    UInt8 spare2[sizeof(void*)];
    FDEngineClassic classic;
};

#undef KV_CLASSIC_FIELDS

// A typed host value.
struct ValueBlock {
    SInt8 fKind;
    UInt8 fReserved;
    union {
        double fReal;
        REAL_U fREAL;
        TextBlock fText;
        DateBlock fDate;
        UInt8 fBoolean;
        SInt32 fLongint;
        SInt32 fTime;
        struct {
            SInt32 fSize;
            Handle fHandle;
        } fPict;                  // hosts before version 11, and BLOBs
        FDPictureBlock* fPictRef; // version 11 on
        struct {
            SInt32 fCount;
            Handle fElements;
            SInt16 fCurrent;
        } fArray;
        void* fPointer;
        struct {
            SInt16 fMaxLength;
            UInt8 fString[256];
        } fStringVar;
        FDStringBlock fUniText;
        UInt8 fRaw[258];
    } u;
};

// Value kinds of ValueBlock and of the command table's kind bytes.
enum {
    kKindReal = 1,
    kKindText = 2,
    kKindDate = 4,
    kKindUndefined = 5,
    kKindBoolean = 6,
    kKindLongint = 9,
    kKindPicture = 10,
    kKindTime = 11,
    kKind2DArray = 13,
    kKindRealArray = 14,
    kKindIntegerArray = 15,
    kKindLongintArray = 16,
    kKindDateArray = 17,
    kKindTextArray = 18,
    kKindPictureArray = 19,
    kKindStringArray = 21,
    kKindBooleanArray = 22,
    kKindPointer = 23,
    kKindString = 24,
    kKindBLOB = 30,
    kKindUnicodeText = 33,
    kKindUnicodeArray = 34,
};

// Command-table kind bytes: the value kind in the low six bits, 0x80 passed in, 0x40 written.
enum { kKindMask = 0x3F, kKindIn = 0x80, kKindOut = 0x40 };

typedef void (*GlueProc)(CXParam* params, CXResult* result);

struct CommandEntry {
    const char* fName;
    SInt32 fFlags; // 0x80000000: the plug-in area command
    SInt32 fParamCount;
    UInt8 fParamKinds[25];
    UInt8 fResultKind;
    GlueProc fGlue;
};

enum : UInt32 { kCommandIsArea = 0x80000000u };

struct PlugInfo {
    SInt16 fWord1;
    SInt16 fWord2;
    SInt32 fSize;
    const char* fProductName;
    UInt32 fVersion; // NumVersion laid out as a long: BCD major, minor/fix, stage, non-release
    SInt16 fResIDBase;
    SInt16 fResFile;
    SInt16 fReserved;
    UInt16 fCommandCount;
    const CommandEntry* fCommands;
    const void* fModuleNames;
    SInt32 fReserved2;
};

#pragma pack(pop)

typedef SInt32 (*FourDCallBack)(SInt32 selector, ParameterBlock* block);
typedef SInt32 (*FourDCallBack11)(SInt32 selector, FDEngineBlock* block);

#if defined(KV_TARGET_WIN64)
static_assert(sizeof(ParameterBlock) == 460, "classic block");
static_assert(sizeof(FDEngineBlock) == 1522, "version-11 block");
static_assert(sizeof(FDStringBlock) == 20, "host string");
static_assert(offsetof(ParameterBlock, error) == 274 && offsetof(ParameterBlock, param1) == 276, "classic");
static_assert(offsetof(ParameterBlock, text) == 396 && offsetof(ParameterBlock, setFlag) == 406, "classic");
static_assert(offsetof(FDEngineBlock, pictureRef) == 1064 && offsetof(FDEngineBlock, classic) == 1096, "v11");
static_assert(offsetof(FDEngineClassic, param4) == 300, "v11 classic parameters are 8 bytes");
static_assert(offsetof(PackInitBlock, versionEcho) == 20 && offsetof(PackInitBlock, callBack11) == 24,
              "init");
#else
static_assert(sizeof(ParameterBlock) == 452, "classic block");
static_assert(sizeof(FDEngineBlock) == 1474, "version-11 block");
static_assert(sizeof(FDStringBlock) == 16, "host string");
static_assert(offsetof(ParameterBlock, error) == 270 && offsetof(ParameterBlock, param1) == 272, "classic");
static_assert(offsetof(ParameterBlock, real) == 288 && offsetof(ParameterBlock, date) == 298, "classic");
static_assert(offsetof(ParameterBlock, longValue) == 304 && offsetof(ParameterBlock, string) == 310,
              "classic");
static_assert(offsetof(ParameterBlock, text) == 392 && offsetof(ParameterBlock, setFlag) == 398, "classic");
static_assert(offsetof(FDEngineBlock, fdString) == 1024 && offsetof(FDEngineBlock, pictureRef) == 1056,
              "v11");
static_assert(offsetof(FDEngineBlock, mainThreadProc) == 1060 && offsetof(FDEngineBlock, classic) == 1072,
              "v11");
static_assert(sizeof(FDEngineClassic) == 402, "v11 classic copy");
static_assert(offsetof(PackInitBlock, callBack) == 12 && offsetof(PackInitBlock, versionEcho) == 16, "init");
static_assert(offsetof(PackInitBlock, callBack11) == 20, "init");
static_assert(sizeof(CommandEntry) == 42, "command entry");
#endif
static_assert(sizeof(ValueBlock) == 260, "value block");
static_assert(sizeof(DateBlock) == 6, "date");
