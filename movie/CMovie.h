// CMovie: one QuickTime movie that a command opened or created, with the data reference it came
// from, the movie area that shows it (if any), its per-track attribute tables and the state of its
// progress window. Objects are made, registered and destroyed by CMovieFactory only.
#pragma once

#include "Movies.h"
#include "imaging/ProgressDialogs.h"

class CDynArray;
class CKavimoArea;

#pragma pack(push, 2)
// Track attribute records: stored and copied, never interpreted here.
struct TextTrackAttributes {
    Str63 fFontName;
    SInt16 fFontSize;
    SInt16 fFace;
    SInt32 fValue1;
    UInt16 fWords[4]; // always 0xFFFF
    SInt32 fValues2[3];
    SInt16 fValues3[3];
};
struct VideoTrackAttributes {
    SInt32 fValue1;
    SInt32 fValue2;
    OSType fCodecType;
    SInt32 fCodecQuality;
    SInt32 fValue5;
};
struct MovieTrackAttributes {
    OSType fFitMode;
    SInt32 fValue;
    UInt16 fWords[4];
};
// QuickTime's time-code definition.
struct TimeCodeTrackAttributes {
    SInt32 fFlags;
    SInt32 fTimeScale;
    SInt32 fFrameDuration;
    UInt8 fNumFrames;
    UInt8 fPadding;
};
#pragma pack(pop)
static_assert(sizeof(TextTrackAttributes) == 98, "text attributes");
static_assert(sizeof(VideoTrackAttributes) == 20, "video attributes (the 'KVdA' resource)");
static_assert(sizeof(MovieTrackAttributes) == 16, "movie-track attributes");
static_assert(sizeof(TimeCodeTrackAttributes) == 14, "time-code attributes");

class CMovie {
public:
    CMovie();
    virtual ~CMovie();
    // Copies the data reference; makes the attribute tables; installs the progress procedure.
    virtual OSErr Initialize(Movie movie, short resID, Handle dataRef, OSType dataRefType);
    // An empty movie: its data reference is a handle data reference to an empty handle.
    virtual OSErr Initialize(Movie movie, short resID);
    virtual void Destroy();

    // A copy of the data reference (the caller owns it) and its type; either pointer may be null.
    OSErr GetDataRef(Handle* dataRef, OSType* dataRefType) const;
    // The file of an 'alis' data reference; -50 for any other.
    OSErr GetFileSpec(FSSpec* spec) const;
    void GetDimensions(Fixed* width, Fixed* height) const;

    void GetTextAttributes(long trackID, TextTrackAttributes* attributes) const;
    void SetTextAttributes(long trackID, const TextTrackAttributes* attributes);
    void SynchTextAttributes();
    void GetVideoAttributes(long trackID, VideoTrackAttributes* attributes) const;
    void SetVideoAttributes(long trackID, const VideoTrackAttributes* attributes);
    void SynchVideoAttributes();
    void GetMovieTrackAttributes(long trackID, MovieTrackAttributes* attributes) const;
    void SetMovieTrackAttributes(long trackID, const MovieTrackAttributes* attributes);
    void SynchMovieTrackAttributes();
    void GetTimeCodeTrackAttributes(long trackID, TimeCodeTrackAttributes* attributes) const;
    void SetTimeCodeTrackAttributes(long trackID, const TimeCodeTrackAttributes* attributes);
    void SynchTimeCodeTrackAttributes();

    static void InitCMovie();
    static void DeinitCMovie();
    static OSErr ProgressProc(Movie movie, short message, short operation, Fixed fractionDone, long refCon);
    static void ErrorProc(OSErr error, long refCon);

    Movie fMovie;
    SInt16 fResID;
    OSType fDataRefType;
    Handle fDataRef;
    CKavimoArea* fOwnerArea; // written only by the movie area
    CDynArray* fTextAttributes;
    CDynArray* fVideoAttributes;
    CDynArray* fMovieTrackAttributes;
    CDynArray* fTimeCodeAttributes;
    ProgressState fProgressState;

    static MovieProgressUPP fProgressProc;
    static MoviesErrorUPP fErrorProc;
    static TextTrackAttributes fDefaultTextTrackAttributes;
    static VideoTrackAttributes fDefaultVideoTrackAttributes;
    static MovieTrackAttributes fDefaultMovieTrackAttributes;
    static TimeCodeTrackAttributes fDefaultTimeCodeTrackAttributes;

private:
    CMovie(const CMovie&) = delete;
    CMovie& operator=(const CMovie&) = delete;
};

// The live movie area that shows a movie with a controller, through which the time, volume, rate and
// selection commands go; null when the movie is shown in no area or the area has no controller.
CKavimoArea* GetLiveMovieArea(const CMovie* movie);

// The natural dimensions: the union of the enabled visual tracks' boxes through their matrices.
void GetMovieNaturalDimensionsFixed(Movie movie, Fixed* width, Fixed* height);
void GetMovieNaturalDimensionsLong(Movie movie, long* width, long* height);
void UnionFixedRect(const FixedRect* a, const FixedRect* b, FixedRect* out);
