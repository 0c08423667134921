// CMovie: the movie object's set-up and tear-down, its data reference, natural dimensions, track
// attribute tables, start-up defaults and the QuickTime progress procedure.
#include "movie/CMovie.h"

#include <cstring>
#include <new>

#include "FixMath.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "Resources.h"
#include "QTML.h"
#include "framework/FourD.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/CDynArray.h"
#include "framework/utils/StringUtils.h"
#include "imaging/Handles.h"
#include "movie/area/CKavimoArea.h"
#include "movie/area/CKavimoAreaManager.h"
#include "movie/CMovieFactory.h"
#include "movie/KavimoPlug.h"

// Gives a QuickTime movie an owner that carries its data reference and remembers settings for its
// text, video, movie and time code tracks. InitCMovie comes first, installing the callbacks and
// filling the shared defaults. Initialize then takes over the movie and makes one table for each
// of those kinds, with rows keyed by track ID; a lookup without a row yields the default, and the
// Synch methods bring the rows in line with the movie's tracks. During long operations QuickTime
// calls ProgressProc with the object's own progress state. Destroy frees the movie before the data
// behind it.
MovieProgressUPP CMovie::fProgressProc = nullptr;
MoviesErrorUPP CMovie::fErrorProc = nullptr;
TextTrackAttributes CMovie::fDefaultTextTrackAttributes;
VideoTrackAttributes CMovie::fDefaultVideoTrackAttributes;
MovieTrackAttributes CMovie::fDefaultMovieTrackAttributes;
TimeCodeTrackAttributes CMovie::fDefaultTimeCodeTrackAttributes;

namespace {

// One row of an attribute table: the track ID and its record.
#pragma pack(push, 2)
template <class Record> struct AttributeRow {
    SInt32 fTrackID;
    Record fRecord;
};
#pragma pack(pop)

// The ID shared by the text and the video defaults resources.
const short kDefaultsID = 11566;

// Gives null when memory runs out, which Initialize checks for all four tables together.
template <class Record> CDynArray* NewTable() {
    return new (std::nothrow) CDynArray(sizeof(AttributeRow<Record>));
}

// Returns the row's position counted from 1, or 0 when there is none. The row buffer is
// overwritten during the search even if nothing matches, so its content counts only after a
// nonzero result.
template <class Record> long FindRow(CDynArray* table, long trackID, AttributeRow<Record>* row) {
    if (!table) return 0;
    for (long i = 1; i <= table->GetCount(); ++i)
        if (table->GetNthItem(i, row) == noErr && row->fTrackID == trackID) return i;
    return 0;
}

template <class Record>
void GetAttributes(CDynArray* table, long trackID, Record* out, const Record& fallback) {
    AttributeRow<Record> row;
    *out = FindRow(table, trackID, &row) ? row.fRecord : fallback;
}

template <class Record> void SetAttributes(CDynArray* table, long trackID, const Record* in) {
    if (!table) return;
    AttributeRow<Record> row;
    // The search comes before the row is filled in, because it uses the same buffer. The position
    // then decides between replacing the track's row and adding one, which keeps a single row per
    // track ID.
    long index = FindRow(table, trackID, &row);
    row.fTrackID = SInt32(trackID);
    row.fRecord = *in;
    if (index)
        table->SetNthItem(index, &row);
    else
        table->AppendItem(&row);
}

OSType MediaTypeOf(Track track) {
    OSType type = 0;
    Str255 creator;
    OSType manufacturer = 0;
    GetMediaHandlerDescription(GetTrackMedia(track), &type, creator, &manufacturer);
    return type;
}

// Rows of tracks that are gone or of another media type go; tracks of the type without a row get one.
template <class Record>
void SynchAttributes(CDynArray* table, Movie movie, OSType mediaType, const Record& fallback) {
    if (!table) return;
    AttributeRow<Record> row;
    // Runs from the end, since removing a row moves the later ones down and a forward loop would
    // skip the next one.
    for (long i = table->GetCount(); i >= 1; --i) {
        if (table->GetNthItem(i, &row) != noErr) continue;
        // Looked up by ID and not by position, so a track that only changed its place in the movie
        // keeps its row.
        Track track = GetMovieTrack(movie, row.fTrackID);
        if (!track || MediaTypeOf(track) != mediaType) table->RemoveItem(i);
    }
    long count = GetMovieTrackCount(movie);
    for (long i = 1; i <= count; ++i) {
        Track track = GetMovieIndTrack(movie, i);
        if (!track || MediaTypeOf(track) != mediaType) continue;
        long trackID = GetTrackID(track);
        // A track that has a row keeps its settings. For the others the search has left another
        // track's data in the buffer, so both fields are set before the row is added.
        if (FindRow(table, trackID, &row)) continue;
        row.fTrackID = SInt32(trackID);
        row.fRecord = fallback;
        table->AppendItem(&row);
    }
}

// A resource of the plug-in's own resource file, with the previous current file restored.
Handle GetPluginResource(ResType type, short id) {
    // Get1Resource searches only the current resource file, so the plug-in's file must be current
    // during the call.
    SResFileSetter plugin(FourD::fPackageResFile);
    return Get1Resource(type, id);
}

void SetFontName(TextTrackAttributes& text, const unsigned char* name) {
    // Cuts the name to 63 characters, so length byte and text take at most 64 bytes; a length of
    // 70 is stored as 63.
    UInt8 n = name[0] > 63 ? 63 : name[0];
    text.fFontName[0] = n;
    std::memcpy(text.fFontName + 1, name + 1, n);
}

// Sets a complete record without any resource, so LoadTextDefaults can stop at any point and still
// leave usable values.
void BuiltInTextDefaults(TextTrackAttributes& text) {
    std::memset(&text, 0, sizeof text);
#if defined(KV_TARGET_WIN32)
    CopyC2PStr("MS Sans Serif", text.fFontName);
    text.fFontSize = 12;
#else
    CopyC2PStr("Geneva", text.fFontName);
    text.fFontSize = 9;
#endif
    text.fFace = 0;
    text.fValue1 = 0;
    for (UInt16& w : text.fWords)
        w = 0xFFFF;
    text.fValues2[0] = 0;
    text.fValues2[1] = 0x00FFFFFF;
    text.fValues2[2] = SInt32(0xFFFFFF02);
    text.fValues3[0] = 6;
    text.fValues3[1] = 6;
    text.fValues3[2] = 127;
}

// The resources' fields: as they lie in the Mac build, big-endian in the 32-bit Windows build.
SInt32 Field32(const UInt8* p) {
#if defined(KV_TARGET_WIN32)
    // Each byte is widened to unsigned before its shift, so a high first byte does not run into
    // the sign bit of an int. The bytes 00 00 02 00 give 512.
    return SInt32((UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]));
#else
    SInt32 v;
    // Copied by bytes, so p needs no particular alignment.
    std::memcpy(&v, p, 4);
    return v;
#endif
}
SInt16 Field16(const UInt8* p) {
#if defined(KV_TARGET_WIN32)
    return SInt16((UInt16(p[0]) << 8) | UInt16(p[1]));
#else
    SInt16 v;
    std::memcpy(&v, p, 2);
    return v;
#endif
}

#if defined(KV_TARGET_WIN32)
// In this layout the fields follow the two-byte ID directly: four 32-bit values from 2 and three
// 16-bit values from 18 end at 24.
const Size kTextResourceSize = 24;
const size_t kValue32At[4] = {2, 6, 10, 14};
const size_t kValue16At[3] = {18, 20, 22};
const size_t kStylFontAt = 170, kStylSizeAt = 236, kStylFaceAt = 237;
#else
// Here two bytes lie between the ID and the first 32-bit value at 4, and two more follow the last
// 16-bit value, which ends at 26.
const Size kTextResourceSize = 28;
const size_t kValue32At[4] = {4, 8, 12, 16};
const size_t kValue16At[3] = {20, 22, 24};
const size_t kStylFontAt = 34, kStylSizeAt = 100, kStylFaceAt = 101;
#endif
// Both layouts have this total size and differ only in where the fields lie. The size test also
// covers the longest font name: from 170 it ends before 234.
const Size kStylSize = 238;

// The resources replace the built-in values all together or not at all: the numbers in KTxA are
// used only if the Styl resource it points to is also there with the expected size.
void LoadTextDefaults(TextTrackAttributes& text) {
    BuiltInTextDefaults(text);
    Handle ktxa = GetPluginResource(FOUR_CHAR_CODE("KTxA"), kDefaultsID);
    if (!ktxa) return;
    if (GetHandleSize(ktxa) == kTextResourceSize) {
        const UInt8* k = reinterpret_cast<const UInt8*>(*ktxa);
        // The first two bytes of KTxA hold the ID of the style resource to load.
        Handle styl = GetPluginResource(FOUR_CHAR_CODE("Styl"), Field16(k));
        if (styl && GetHandleSize(styl) == kStylSize) {
            const UInt8* s = reinterpret_cast<const UInt8*>(*styl);
            SetFontName(text, s + kStylFontAt);
            text.fFontSize = s[kStylSizeAt];
            text.fFace = s[kStylFaceAt];
            // The first 32-bit value goes here and the next three into fValues2, which is why the
            // loop below starts at index i + 1.
            text.fValue1 = Field32(k + kValue32At[0]);
            for (int i = 0; i < 3; ++i)
                text.fValues2[i] = Field32(k + kValue32At[i + 1]);
            for (int i = 0; i < 3; ++i)
                text.fValues3[i] = Field16(k + kValue16At[i]);
        }
        // Released even if its size was wrong and nothing was taken from it.
        if (styl) ReleaseResource(styl);
    }
    ReleaseResource(ktxa);
}

void LoadVideoDefaults(VideoTrackAttributes& video) {
    video = VideoTrackAttributes{0, 6, FOUR_CHAR_CODE("jpeg"), 512, 0};
    Handle kvda = GetPluginResource(FOUR_CHAR_CODE("KVdA"), kDefaultsID);
    if (!kvda) return;
    // A resource of another size is ignored and the values set above remain. The five fields are
    // read at fixed steps of 4 bytes.
    if (GetHandleSize(kvda) == Size(sizeof video)) {
        const UInt8* p = reinterpret_cast<const UInt8*>(*kvda);
        video.fValue1 = Field32(p);
        video.fValue2 = Field32(p + 4);
        video.fCodecType = OSType(Field32(p + 8));
        video.fCodecQuality = Field32(p + 12);
        video.fValue5 = Field32(p + 16);
    }
    ReleaseResource(kvda);
}

// The progress window's title for each of QuickTime's operations (1 to 12); others have none.
const char* OperationTitle(short operation) {
    static const char* const kTitles[] = {"",
                                          "Saving Self-Contained Movie",
                                          "Pasting Track",
                                          "Pasting Movie",
                                          "Pasting Movie",
                                          "Adding Movie",
                                          "Copying Movie",
                                          "Cutting Movie",
                                          "Loading Movie",
                                          "Loading Track",
                                          "Loading Media",
                                          "Importing Movie",
                                          "Exporting Movie"};
    // The empty entry at index 0 lets the operation number serve as the index, and the range test
    // keeps other numbers from reading past the table.
    return operation >= 1 && operation <= 12 ? kTitles[operation] : "";
}

} // namespace

// With every pointer null, Destroy can run on an object that was never initialized.
CMovie::CMovie()
    : fMovie(nullptr), fResID(0), fDataRefType(0), fDataRef(nullptr), fOwnerArea(nullptr),
      fTextAttributes(nullptr), fVideoAttributes(nullptr), fMovieTrackAttributes(nullptr),
      fTimeCodeAttributes(nullptr), fProgressState() {}

CMovie::~CMovie() {
    Destroy();
}

// The object owns the movie from the first statement, so even after a failure Destroy disposes of
// it along with whatever else was set up by then. The data reference is copied and the caller
// keeps its own. Start from a fresh or destroyed object, because earlier members are overwritten
// without being freed.
OSErr CMovie::Initialize(Movie movie, short resID, Handle dataRef, OSType dataRefType) {
    fMovie = movie;
    fResID = resID;
    fDataRefType = dataRefType;
    if (dataRef) {
        if (OSErr error = CopyQTMLHandle(dataRef, &fDataRef)) return error;
    }
    fTextAttributes = NewTable<TextTrackAttributes>();
    fVideoAttributes = NewTable<VideoTrackAttributes>();
    fMovieTrackAttributes = NewTable<MovieTrackAttributes>();
    fTimeCodeAttributes = NewTable<TimeCodeTrackAttributes>();
    if (!fTextAttributes || !fVideoAttributes || !fMovieTrackAttributes || !fTimeCodeAttributes)
        return memFullErr;
    fOwnerArea = nullptr;
    // QuickTime keeps this address and passes it back to ProgressProc, so the object must stay
    // where it is while the movie lives. InitCMovie has to run earlier, or the procedure is still
    // null.
    SetMovieProgressProc(movie, fProgressProc, long(reinterpret_cast<intptr_t>(&fProgressState)));
    SetMoviePlayHints(movie, hintsAllowDynamicResize, hintsAllowDynamicResize);
    return noErr;
}

// Sets up a movie whose data lives in memory. The data reference is then a handle whose content is
// itself a handle, the one that holds the movie data.
OSErr CMovie::Initialize(Movie movie, short resID) {
    fMovie = movie;
    fResID = resID;
    // The movie's data and its reference are QuickTime's: QuickTime writes the one and keeps the other.
    Handle empty = QTMLNewHandle(0);
    if (!empty) return memFullErr;
    Handle dataRef = nullptr;
    // Copies the value of the handle variable, not the data it leads to, so the new handle holds
    // sizeof(Handle) bytes.
    OSErr error = QTMLPtrToHand(&empty, &dataRef, sizeof empty);
    if (error != noErr) {
        QTMLDisposeHandle(empty);
        return error;
    }
    error = Initialize(movie, resID, dataRef, HandleDataHandlerSubType);
    if (error == noErr) error = SetMovieDefaultDataRef(movie, dataRef, HandleDataHandlerSubType);
    // The object works from its own copy, which contains the same inner handle, so only the outer
    // one is freed here.
    QTMLDisposeHandle(dataRef);
    // Once the object holds its copy of the data reference, the empty handle is its to free.
    if (error != noErr && !fDataRef) QTMLDisposeHandle(empty);
    return error;
}

// May be called repeatedly, since each member is cleared once freed. The movie goes first, because
// it may still refer to the data freed after it.
void CMovie::Destroy() {
    if (fMovie) DisposeMovie(fMovie);
    fMovie = nullptr;
    if (fDataRef) {
        // For a movie in memory the reference contains the data handle, and this object frees that
        // too. A caller that passes such a reference to Initialize therefore gives up the data
        // once the copy has succeeded. The size test makes sure there is a whole handle to read.
        if (fDataRefType == HandleDataHandlerSubType && QTMLGetHandleSize(fDataRef) >= Size(sizeof(Handle))) {
            Handle data;
            std::memcpy(&data, *fDataRef, sizeof data);
            if (data) QTMLDisposeHandle(data);
        }
        QTMLDisposeHandle(fDataRef);
    }
    fDataRef = nullptr;
    fDataRefType = 0;
    delete fTextAttributes;
    delete fVideoAttributes;
    delete fMovieTrackAttributes;
    delete fTimeCodeAttributes;
    fTextAttributes = fVideoAttributes = fMovieTrackAttributes = fTimeCodeAttributes = nullptr;
}

// Both outputs are cleared first, so a failure leaves no stale values. The caller must dispose of
// the returned handle, but for a movie in memory the data handle inside it still belongs to this
// object and dies with it.
OSErr CMovie::GetDataRef(Handle* dataRef, OSType* dataRefType) const {
    if (dataRef) *dataRef = nullptr;
    if (dataRefType) *dataRefType = 0;
    if (!fDataRef || !fDataRefType) return paramErr;
    if (dataRef) {
        if (OSErr error = CopyQTMLHandle(fDataRef, dataRef)) return error;
    }
    if (dataRefType) *dataRefType = fDataRefType;
    return noErr;
}

// Only a movie opened through an alias has a file to name; any other kind of reference gives
// paramErr.
OSErr CMovie::GetFileSpec(FSSpec* spec) const {
    if (fDataRefType != AliasDataHandlerSubType || !fDataRef) return paramErr;
    Boolean changed = false;
    return ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(fDataRef), spec, &changed);
}

void CMovie::GetDimensions(Fixed* width, Fixed* height) const {
    GetMovieNaturalDimensionsFixed(fMovie, width, height);
}

// A track without a row gets the shared default, and asking for it adds no row.
void CMovie::GetTextAttributes(long trackID, TextTrackAttributes* attributes) const {
    GetAttributes(fTextAttributes, trackID, attributes, fDefaultTextTrackAttributes);
}
void CMovie::SetTextAttributes(long trackID, const TextTrackAttributes* attributes) {
    SetAttributes(fTextAttributes, trackID, attributes);
}
// The current default is copied into the rows of newly found tracks, so a later change of the
// default does not reach them.
void CMovie::SynchTextAttributes() {
    SynchAttributes(fTextAttributes, fMovie, TextMediaType, fDefaultTextTrackAttributes);
}
void CMovie::GetVideoAttributes(long trackID, VideoTrackAttributes* attributes) const {
    GetAttributes(fVideoAttributes, trackID, attributes, fDefaultVideoTrackAttributes);
}
void CMovie::SetVideoAttributes(long trackID, const VideoTrackAttributes* attributes) {
    SetAttributes(fVideoAttributes, trackID, attributes);
}
void CMovie::SynchVideoAttributes() {
    SynchAttributes(fVideoAttributes, fMovie, VideoMediaType, fDefaultVideoTrackAttributes);
}
void CMovie::GetMovieTrackAttributes(long trackID, MovieTrackAttributes* attributes) const {
    GetAttributes(fMovieTrackAttributes, trackID, attributes, fDefaultMovieTrackAttributes);
}
void CMovie::SetMovieTrackAttributes(long trackID, const MovieTrackAttributes* attributes) {
    SetAttributes(fMovieTrackAttributes, trackID, attributes);
}
void CMovie::SynchMovieTrackAttributes() {
    SynchAttributes(fMovieTrackAttributes, fMovie, MovieMediaType, fDefaultMovieTrackAttributes);
}
void CMovie::GetTimeCodeTrackAttributes(long trackID, TimeCodeTrackAttributes* attributes) const {
    GetAttributes(fTimeCodeAttributes, trackID, attributes, fDefaultTimeCodeTrackAttributes);
}
void CMovie::SetTimeCodeTrackAttributes(long trackID, const TimeCodeTrackAttributes* attributes) {
    SetAttributes(fTimeCodeAttributes, trackID, attributes);
}
void CMovie::SynchTimeCodeTrackAttributes() {
    SynchAttributes(fTimeCodeAttributes, fMovie, TimeCodeMediaType, fDefaultTimeCodeTrackAttributes);
}

// Has to run before movies are initialized, as each one takes the progress procedure and its
// default attributes from here. The callbacks depend on QuickTime having started without error;
// the defaults are loaded either way.
void CMovie::InitCMovie() {
    if (!CMovieFactory::fMovies) CMovieFactory::InitFactory();
    if (gKavimoPlug.fQTError == 0) {
        fProgressProc = ProgressProc;
        fErrorProc = ErrorProc;
        SetMoviesErrorProc(fErrorProc, 0);
    }
    LoadTextDefaults(fDefaultTextTrackAttributes);
    LoadVideoDefaults(fDefaultVideoTrackAttributes);
    // These defaults and the time code ones are constants with no resource to override them.
    fDefaultMovieTrackAttributes =
        MovieTrackAttributes{FOUR_CHAR_CODE("fill"), 0x777777, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    // Drop frame and 24-hour maximum, 29.97 frames a second.
    fDefaultTimeCodeTrackAttributes = TimeCodeTrackAttributes{3, 2997, 100, 30, 0};
}

void CMovie::DeinitCMovie() {
    // The error procedure is non-null only if InitCMovie installed it, so QuickTime is not called
    // when it failed to start.
    if (fErrorProc) SetMoviesErrorProc(nullptr, 0);
    fProgressProc = nullptr;
    fErrorProc = nullptr;
    CMovieFactory::DeinitFactory();
}

// Receives the address of the movie's fProgressState as refCon and drives the progress window with
// it. Unknown messages are accepted without effect.
OSErr CMovie::ProgressProc(Movie, short message, short operation, Fixed fractionDone, long refCon) {
    ProgressState* state = reinterpret_cast<ProgressState*>(intptr_t(refCon));
    if (!state) return noErr;
    switch (message) {
    case movieProgressOpen:
        OpenProgressDialog(state);
        break;
    case movieProgressUpdatePercent: {
        // The title is chosen at every update from the operation number, for example 5 for "Adding
        // Movie".
        Str255 title;
        CopyC2PStr(OperationTitle(operation), title);
        UpdateProgress(state, fractionDone, title);
        Boolean cancelled = false;
        CheckProgressDialogEvents(state, &cancelled);
        // A nonzero result tells QuickTime to stop the running operation.
        if (cancelled) return userCanceledErr;
        break;
    }
    case movieProgressClose:
        CloseProgressDialog(state);
        break;
    default:
        break;
    }
    return noErr;
}

void CMovie::ErrorProc(OSErr, long) {}

// Gives the area only if it also has a controller, so a caller needs just one null test.
CKavimoArea* GetLiveMovieArea(const CMovie* movie) {
    CKavimoArea* area = CKavimoAreaManager::GetAreaFromMovie(const_cast<CMovie*>(movie));
    return area && area->fController ? area : nullptr;
}

// An empty rectangle adds nothing, so joining (0, 0, 0, 0) with a box from 10 to 20 gives 10 to 20
// and not 0 to 20. If both are empty, b is returned. The result is built in a local, which lets
// out be the same rectangle as a or b.
void UnionFixedRect(const FixedRect* a, const FixedRect* b, FixedRect* out) {
    auto empty = [](const FixedRect* r) { return r->top >= r->bottom || r->left >= r->right; };
    FixedRect result;
    if (!empty(a) && !empty(b)) {
        result.left = a->left < b->left ? a->left : b->left;
        result.top = a->top < b->top ? a->top : b->top;
        result.right = a->right > b->right ? a->right : b->right;
        result.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
    } else {
        result = empty(a) ? *b : *a;
    }
    *out = result;
}

// Measures the box around all enabled visual tracks after their matrices are applied. Only the
// size is returned, not the offset: tracks spanning 0 to 320 and 100 to 420 give a width of 420.
// Without any such track both results are 0. The sides are subtracted in floating point, so the
// difference cannot overflow a Fixed on the way.
void GetMovieNaturalDimensionsFixed(Movie movie, Fixed* width, Fixed* height) {
    FixedRect bounds = {0, 0, 0, 0};
    for (long index = 1;; ++index) {
        Track track = GetMovieIndTrackType(movie, index, VisualMediaCharacteristic,
                                           movieTrackCharacteristic | movieTrackEnabledOnly);
        if (!track) break;
        Fixed w = 0, h = 0;
        GetTrackDimensions(track, &w, &h);
        // A track without an area is skipped, but the search goes on; only a null track ends it.
        if (w <= 0 || h <= 0) continue;
        FixedRect box = {0, 0, w, h};
        MatrixRecord matrix;
        SetIdentityMatrix(&matrix);
        GetTrackMatrix(track, &matrix);
        TransformFixedRect(&matrix, &box, nullptr);
        UnionFixedRect(&bounds, &box, &bounds);
    }
    *width = X2Fix(Fix2X(bounds.right) - Fix2X(bounds.left));
    *height = X2Fix(Fix2X(bounds.bottom) - Fix2X(bounds.top));
}

// Drops the fraction of the Fixed values, so 320.5 becomes 320.
void GetMovieNaturalDimensionsLong(Movie movie, long* width, long* height) {
    Fixed w = 0, h = 0;
    GetMovieNaturalDimensionsFixed(movie, &w, &h);
    *width = w / 0x10000;
    *height = h / 0x10000;
}
