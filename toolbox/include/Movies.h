// The Movie Toolbox's types and constants: movies, tracks, media, user data, time records, matrices,
// data references, movie files and the progress and error procedures. The calls are in QuickTime.h.
#pragma once

#include "Components.h"
#include "MacTypes.h"

struct FSSpec;
struct Picture;
typedef Picture** PicHandle;
struct ColorTable;
typedef ColorTable* CTabPtr;
typedef CTabPtr* CTabHandle;
struct PixMap;
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;
struct OpaqueGrafPtr;
typedef OpaqueGrafPtr* GWorldPtr;
struct GDevice;
typedef GDevice** GDHandle;
typedef unsigned long GWorldFlags;
typedef PixMap** PixMapHandle;
typedef ColorTable** CTabHandle;
struct MacRegion;
typedef MacRegion** RgnHandle;
typedef OpaqueGrafPtr* CGrafPtr;
typedef unsigned char Style;

// ---- objects (opaque; each is checked against the toolbox's registry on every call)
typedef struct MovieType** Movie;
typedef struct TrackType** Track;
typedef struct MediaType** Media;
typedef struct UserDataRecord** UserData;
typedef struct TimeBaseRecord* TimeBase;
typedef ComponentInstance MediaHandler;
typedef ComponentInstance DataHandler;
typedef struct AliasRecord** AliasHandle;

typedef SInt32 TimeValue;
typedef SInt32 TimeScale;
typedef SInt64 TimeValue64;

#pragma pack(push, 2)
// A 64-bit value in two halves, laid out as the little-endian Mac declares it.
struct wide {
    UInt32 lo;
    SInt32 hi;
};
typedef wide CompTimeValue;

struct TimeRecord {
    CompTimeValue value;
    TimeScale scale;
    TimeBase base;
};

struct FixedPoint {
    Fixed x;
    Fixed y;
};
struct FixedRect {
    Fixed left;
    Fixed top;
    Fixed right;
    Fixed bottom;
};
// Row-vector transform: (x, y, 1) * matrix. Columns 0 and 1 are Fixed, column 2 is Fract (2.30).
struct MatrixRecord {
    Fixed matrix[3][3];
};

// The start of every sample description; the type-specific fields follow.
struct SampleDescription {
    SInt32 descSize;
    OSType dataFormat;
    SInt32 resvd1;
    SInt16 resvd2;
    SInt16 dataRefIndex;
};
struct ImageDescription {
    SInt32 idSize;
    OSType cType;
    SInt32 resvd1;
    SInt16 resvd2;
    SInt16 dataRefIndex;
    SInt16 version;
    SInt16 revisionLevel;
    OSType vendor;
    UInt32 temporalQuality;
    UInt32 spatialQuality;
    SInt16 width;
    SInt16 height;
    Fixed hRes;
    Fixed vRes;
    SInt32 dataSize;
    SInt16 frameCount;
    Str31 name;
    SInt16 depth;
    SInt16 clutID;
};
struct SoundDescription {
    SInt32 descSize;
    OSType dataFormat;
    SInt32 resvd1;
    SInt16 resvd2;
    SInt16 dataRefIndex;
    SInt16 version;
    SInt16 revlevel;
    SInt32 vendor;
    SInt16 numChannels;
    SInt16 sampleSize;
    SInt16 compressionID;
    SInt16 packetSize;
    UInt32 sampleRate; // unsigned 16.16
};
// The installed codecs, as GetCodecNameList lists them.
struct CodecNameSpec {
    Component codec;
    OSType cType;
    Str255 typeName;
    Handle name;
};
struct CodecNameSpecList {
    SInt16 count;
    CodecNameSpec list[1];
};
typedef CodecNameSpecList* CodecNameSpecListPtr;
#pragma pack(pop)
static_assert(sizeof(CodecNameSpec) == 2 * sizeof(void*) + 4 + 256, "CodecNameSpec");

static_assert(sizeof(wide) == 8, "wide");
static_assert(sizeof(MatrixRecord) == 36, "MatrixRecord");
static_assert(sizeof(FixedRect) == 16, "FixedRect");
static_assert(sizeof(SampleDescription) == 16, "SampleDescription");
static_assert(sizeof(ImageDescription) == 86, "ImageDescription");
static_assert(sizeof(SoundDescription) == 36, "SoundDescription");

typedef SampleDescription* SampleDescriptionPtr;
typedef SampleDescriptionPtr* SampleDescriptionHandle;
typedef ImageDescription* ImageDescriptionPtr;
typedef ImageDescriptionPtr* ImageDescriptionHandle;
typedef SoundDescription* SoundDescriptionPtr;
typedef SoundDescriptionPtr* SoundDescriptionHandle;

// ---- the Image Compression Manager
typedef OSType CodecType;
typedef UInt32 CodecQ;
typedef UInt16 CodecFlags;
typedef Component CompressorComponent;
typedef Component DecompressorComponent;
typedef long ImageSequence; // a decompression sequence, 0 for none
typedef MatrixRecord* MatrixRecordPtr;
// Procedures the calls take and our codecs never need (they read and write whole images at once).
struct ICMDataProcRecord;
struct ICMProgressProcRecord;
struct ICMFlushProcRecord;
struct ICMCompletionProcRecord;
struct ICMFrameTimeRecord;
typedef ICMDataProcRecord* ICMDataProcRecordPtr;
typedef ICMProgressProcRecord* ICMProgressProcRecordPtr;
typedef ICMFlushProcRecord* ICMFlushProcRecordPtr;
typedef ICMCompletionProcRecord* ICMCompletionProcRecordPtr;

// What GetMatrixType answers.
enum : short {
    identityMatrixType = 0,
    translateMatrixType = 1,
    scaleMatrixType = 2,
    scaleTranslateMatrixType = 3,
    linearMatrixType = 4,
    linearTranslateMatrixType = 5,
    perspectiveMatrixType = 6
};

// ---- QuickTime 7 audio: properties, metering levels and Core Audio's stream and layout records
typedef OSType QTPropertyClass;
typedef OSType QTPropertyID;
typedef OSType QTPropertyValueType;
typedef void* QTPropertyValuePtr;
typedef UInt32 ByteCount;
typedef float Float32;
typedef double Float64;
typedef UInt32 AudioChannelLabel;
typedef UInt32 AudioChannelLayoutTag;

enum : OSType {
    kQTPropertyClass_Audio = 0x61756469,                                    // 'audi'
    kQTAudioPropertyID_DeviceChannelLayout = 0x64636C79,                    // 'dcly'
    kQTPropertyClass_SoundDescription = 0x73646573,                         // 'sdes'
    kQTSoundDescriptionPropertyID_AudioStreamBasicDescription = 0x61736264, // 'asbd'
    kQTSoundDescriptionPropertyID_AudioChannelLayout = 0x636C6179,          // 'clay'
    kQTAudioMeter_MonoMix = 0x6D6F6D78,                                     // 'momx'
    kQTAudioMeter_StereoMix = 0x73746D78,                                   // 'stmx'
    kQTAudioMeter_DeviceMix = 0x64657620,                                   // 'dev '
};
enum : AudioChannelLayoutTag {
    kAudioChannelLayoutTag_UseChannelDescriptions = 0,
    kAudioChannelLayoutTag_UseChannelBitmap = 1 << 16,
};

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    UInt32 mFormatID;
    UInt32 mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
struct AudioChannelDescription {
    AudioChannelLabel mChannelLabel;
    UInt32 mChannelFlags;
    Float32 mCoordinates[3];
};
struct AudioChannelLayout {
    AudioChannelLayoutTag mChannelLayoutTag;
    UInt32 mChannelBitmap;
    UInt32 mNumberChannelDescriptions;
    AudioChannelDescription mChannelDescriptions[1];
};
// Levels as the metering calls fill them: the caller sets the counts, one float per channel (and band).
struct QTAudioVolumeLevels {
    UInt32 numChannels;
    Float32 level[1];
};
struct QTAudioFrequencyLevels {
    UInt32 numChannels;
    UInt32 numFrequencyBands;
    Float32 level[1];
};
static_assert(sizeof(AudioStreamBasicDescription) == 40, "AudioStreamBasicDescription");
static_assert(sizeof(AudioChannelDescription) == 20, "AudioChannelDescription");
static_assert(sizeof(AudioChannelLayout) == 32, "AudioChannelLayout");

// ---- procedures (plain function pointers; the UPP calls exist for source compatibility)
typedef OSErr (*MovieProgressProcPtr)(Movie theMovie, short message, short whatOperation, Fixed percentDone,
                                      long refcon);
typedef MovieProgressProcPtr MovieProgressUPP;
typedef void (*MoviesErrorProcPtr)(OSErr theErr, long refcon);
typedef MoviesErrorProcPtr MoviesErrorUPP;
// QuickDraw's pixel procedure (a port's newProc1), through which pictures draw compressed QuickTime images.
typedef void (*StdPixProcPtr)(PixMap* src, const Rect* srcRect, MatrixRecord* matrix, short mode,
                              RgnHandle mask, PixMap* matte, const Rect* matteRect, short flags);
typedef StdPixProcPtr StdPixUPP;

// Display flags of text samples.
enum : long {
    dfDontDisplay = 1 << 0,
    dfDontAutoScale = 1 << 1,
    dfClipToTextBox = 1 << 2,
    dfKeyedText = 1 << 14,
};

// Progress messages and operations.
enum { movieProgressOpen = 0, movieProgressUpdatePercent = 1, movieProgressClose = 2 };
enum {
    progressOpFlatten = 1,
    progressOpInsertTrackSegment = 2,
    progressOpInsertMovieSegment = 3,
    progressOpPaste = 4,
    progressOpAddMovieSelection = 5,
    progressOpCopy = 6,
    progressOpCut = 7,
    progressOpLoadMovieIntoRam = 8,
    progressOpLoadTrackIntoRam = 9,
    progressOpLoadMediaIntoRam = 10,
    progressOpImportMovie = 11,
    progressOpExportMovie = 12,
};

// ---- flags
enum {
    newMovieActive = 1 << 0,
    newMovieDontResolveDataRefs = 1 << 1,
    newMovieDontAskUnresolvedDataRefs = 1 << 2,
    newMovieDontAutoAlternates = 1 << 3,
    newMovieDontUpdateForeBackPointers = 1 << 4,
    newMovieDontAutoUpdateClock = 1 << 5,
    newMovieAsyncOK = 1 << 8,
    newMovieIdleImportOK = 1 << 10
};

// GetMovieIndTrackType.
enum { movieTrackMediaType = 1 << 0, movieTrackCharacteristic = 1 << 1, movieTrackEnabledOnly = 1 << 2 };

// Track usage.
enum { trackUsageInMovie = 1 << 1, trackUsageInPreview = 1 << 2, trackUsageInPoster = 1 << 3 };

// Play hints.
enum {
    hintsScrubMode = 1 << 0,
    hintsLoop = 1 << 1,
    hintsDontPurge = 1 << 2,
    hintsUseSoundInterp = 1 << 7,
    hintsAllowInterlace = 1 << 6,
    hintsHighQuality = 1 << 8,
    hintsPalindrome = 1 << 9,
    hintsAllowDynamicResize = 1 << 19
};

// Movie files.
enum : long {
    createMovieFileDeleteCurFile = long(1UL << 31),
    createMovieFileDontCreateMovie = 1L << 30,
    createMovieFileDontOpenFile = 1L << 29,
    createMovieFileDontCreateResFile = 1L << 28,
};
enum {
    flattenAddMovieToDataFork = 1L << 0,
    flattenActiveTracksOnly = 1L << 2,
    flattenDontInterleaveFlatten = 1L << 3,
    flattenFSSpecPtrIsDataRefRecordPtr = 1L << 4,
    flattenCompressMovieResource = 1L << 5,
    flattenForceMovieResourceBeforeMovieData = 1L << 6
};
enum { movieInDataForkResID = -1 };
// The refnum OpenMovieFile answers when the file has no resource fork; CloseMovieFile accepts it.
enum { kMovieFileRefNumBase = 0x4000 };

// Interesting times and sample flags.
enum {
    nextTimeMediaSample = 1 << 0,
    nextTimeMediaEdit = 1 << 1,
    nextTimeTrackEdit = 1 << 2,
    nextTimeSyncSample = 1 << 3,
    nextTimeStep = 1 << 4,
    nextTimeEdgeOK = 1 << 14,
    nextTimeIgnoreActiveSegment = 1 << 15
};
enum { mediaSampleNotSync = 1 << 0, mediaSampleShadowSync = 1 << 1 };

// Language codes of user-data texts (region tags).
enum {
    langEnglish = 0,
    langFrench = 1,
    langGerman = 2,
    langItalian = 3,
    langDutch = 4,
    langSwedish = 5,
    langSpanish = 6,
    langJapanese = 11
};

// ---- four-character codes
enum : OSType {
    // data references
    AliasDataHandlerSubType = 0x616C6973,  // 'alis'
    HandleDataHandlerSubType = 0x686E646C, // 'hndl'
    URLDataHandlerSubType = 0x75726C20,    // 'url '
    // media types
    VideoMediaType = 0x76696465,    // 'vide'
    SoundMediaType = 0x736F756E,    // 'soun'
    TextMediaType = 0x74657874,     // 'text'
    MovieMediaType = 0x6D6F6F76,    // 'moov'
    TimeCodeMediaType = 0x746D6364, // 'tmcd'
    QTVRPanoramaType = 0x70616E6F,  // 'pano'
    QTVRObjectType = 0x6F626A65,    // 'obje'
    kQTVRQTVRType = 0x71747672,     // 'qtvr'
    MusicMediaType = 0x6D757369,    // 'musi'
    SpriteMediaType = 0x73707274,   // 'sprt'
    BaseMediaType = 0x676E7263,     // 'gnrc'
    MPEGMediaType = 0x4D504547,     // 'MPEG'
    // handler component types
    MediaHandlerType = 0x6D686C72, // 'mhlr'
    DataHandlerType = 0x64686C72,  // 'dhlr'
    // characteristics
    VisualMediaCharacteristic = 0x65796573,        // 'eyes'
    AudioMediaCharacteristic = 0x65617273,         // 'ears'
    kCharacteristicHasVideoFrameRate = 0x76667272, // 'vfrr'
    kCharacteristicIsAnMpegTrack = 0x6D706567,     // 'mpeg'
    kCharacteristicCanSendVideo = 0x76736E64,      // 'vsnd'
    kCharacteristicProvidesActions = 0x6163746E,   // 'actn'
    kCharacteristicHasNoDuration = 0x6E6F7469,     // 'noti'
    // movie files
    MovieFileType = 0x4D6F6F56,     // 'MooV'
    MovieResourceType = 0x6D6F6F76, // 'moov'
    kMoviePlayer = 0x54564F44,      // 'TVOD'
    // user data
    kUserDataTextFullName = 0xA96E616D,        // '©nam'
    kUserDataTextCopyright = 0xA9637079,       // '©cpy'
    kUserDataTextComment = 0xA9636D74,         // '©cmt'
    kUserDataTextAuthor = 0xA9617574,          // '©aut'
    kUserDataTextInformation = 0xA9696E66,     // '©inf'
    kUserDataTextCreationDate = 0xA9646179,    // '©day'
    kUserDataMovieControllerType = 0x63747970, // 'ctyp'
    kUserDataName = 0x6E616D65,                // 'name'
    // sample formats our media understand
    kRawCodecType = 0x72617720,           // 'raw '
    kSoundNotCompressed = 0x4E4F4E45,     // 'NONE'
    k8BitOffsetBinaryFormat = 0x72617720, // 'raw '
    k16BitBigEndianFormat = 0x74776F73,   // 'twos'
    kTextSampleFormat = 0x74657874,       // 'text'
};

// The media handler's public information selector for the original frame rate.
enum : OSType { kMediaPublicInfoOriginalRate = 0x6F726174 }; // 'orat'
