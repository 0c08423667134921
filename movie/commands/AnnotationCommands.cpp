// The annotation commands over a movie's or a track's user data.
#include "movie/commands/AnnotationCommands.h"

#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "QTML.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "framework/utils/StringUtils.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"

namespace {

// The © annotations are user-data texts; every other type is a raw item.
bool IsTextType(OSType type) {
    // The shift leaves only the first character: 0xA96E616D gives 0xA9 and is a text, while
    // 0x6E616D65 gives 0x6E and is a raw item.
    return (type >> 24) == 0xA9;
}

CMovie* LiveMovie(long reference) {
    return CMovieFactory::LiveMovie(reference);
}

// A null result comes with a nonzero error. GetMoviesError may have nothing to report, and
// invalidMovie then stands in, so callers can return the error on null without signalling success.
UserData MovieUserData(CMovie* movie, OSErr* error) {
    UserData userData = GetMovieUserData(movie->fMovie);
    *error = userData ? OSErr(noErr) : GetMoviesError();
    if (!userData && *error == noErr) *error = invalidMovie;
    return userData;
}

// The track is found by its ID, not by its position in the movie. Both the track lookup and the
// user data lookup can fail, and each falls back to invalidTrack when QuickTime names no error.
UserData TrackUserData(CMovie* movie, long trackID, OSErr* error) {
    Track track = GetMovieTrack(movie->fMovie, trackID);
    if (!track) {
        *error = GetMoviesError();
        if (*error == noErr) *error = invalidTrack;
        return nullptr;
    }
    UserData userData = GetTrackUserData(track);
    *error = userData ? OSErr(noErr) : GetMoviesError();
    if (!userData && *error == noErr) *error = invalidTrack;
    return userData;
}

// Called before the movie is looked up, so a failing command leaves an empty array and not the
// elements of an earlier call. Anything that is not an array is left alone here.
void EmptyIfArray(CArray* types) {
    if (types && types->IsArray()) types->SetArraySize(0);
}

} // namespace

// Fills the array with the types whose first item can be read as English text. Only string and
// text arrays are accepted.
OSErr AnnTypesToArray(UserData userData, CArray* types) {
    if (!types || !(types->IsArrayString() || types->IsArrayText())) return paramErr;
    if (OSErr error = types->SetArraySize(0)) return error;
    // QuickTime fills the handles it is given: they are QuickTime's.
    Handle text = QTMLNewHandle(0);
    if (!text) return memFullErr;
    // The walk starts from 0, passes the last type found to get the next one, and ends when
    // QuickTime answers 0.
    for (OSType type = OSType(GetNextUserDataType(userData, 0)); type != 0;
         type = OSType(GetNextUserDataType(userData, type))) {
        if (CountUserDataType(userData, type) < 1) continue;
        // The characters read are not used. The read itself is the test, and a type that fails it
        // gets no element.
        if (GetUserDataText(userData, text, type, 1, langEnglish) != noErr) continue;
        // Host array elements count from 1: with two types already listed, n is 3 and the new name
        // goes into element 3.
        long n = types->GetArraySize() + 1;
        if (OSErr error = types->SetArraySize(n)) {
            // The handle belongs to this function, so it has to be released on this early exit as
            // well as at the end.
            QTMLDisposeHandle(text);
            return error;
        }
        Str255 name;
        OSTypeToString(type, name);
        // Elements of a text array are text blocks that are fetched and filled in place; a string
        // array is given the Pascal string directly.
        if (types->IsArrayText()) {
            CTextBlock* element = nullptr;
            types->At(n, &element);
            if (element) element->SetTo(name);
        } else {
            types->AtPut(n, static_cast<const unsigned char*>(name));
        }
    }
    QTMLDisposeHandle(text);
    return noErr;
}

// The result of the read is not checked. The handle starts empty, so its size afterwards tells
// whether anything was found.
OSErr GetAnnotation(UserData userData, const unsigned char* typeName, CTextBlock* text) {
    OSType type = StringToOSType(typeName);
    Handle data = QTMLNewHandle(0);
    if (!data) return memFullErr;
    if (IsTextType(type))
        GetUserDataText(userData, data, type, 1, langEnglish);
    else
        GetUserData(userData, data, type, 1);
    // A missing annotation is an empty text. One longer than a host text can hold is refused with
    // an error rather than handed back cut short or silently empty.
    Size size = QTMLGetHandleSize(data);
    // At size 0 the text is not written at all. The commands empty it before calling, and that is
    // what makes a missing annotation read as empty.
    OSErr error = noErr;
    // The limit is checked on the full size, before it is narrowed to short, where 40000 would
    // turn into -25536.
    if (size > CTextBlock::kMaxLength)
        error = memFullErr;
    else if (size > 0)
        error = text->SetTo(*data, short(size));
    QTMLDisposeHandle(data);
    return error;
}

OSErr DelAnnotation(UserData userData, const unsigned char* typeName) {
    // Items move down as they are removed, so the loop takes index 1 each time. The count plus one
    // bounds it: with 3 items there are at most 4 attempts, and the last one normally ends the
    // loop with an error.
    OSType type = StringToOSType(typeName);
    // Removal ends when QuickTime reports there is nothing left to remove.
    for (long guard = CountUserDataType(userData, type) + 1; guard > 0; --guard) {
        OSErr error = IsTextType(type) ? RemoveUserDataText(userData, type, 1, langEnglish)
                                       : RemoveUserData(userData, type, 1);
        if (error != noErr) break;
    }
    // Finding nothing to delete counts as success.
    return noErr;
}

OSErr SetAnnotation(UserData userData, const unsigned char* typeName, CTextBlock* text) {
    OSType type = StringToOSType(typeName);
    // The old items go first because adding does not replace: a second item would be stored behind
    // the first, and GetAnnotation reads only item 1.
    DelAnnotation(userData, typeName);
    // The text's characters are copied into a handle of QuickTime's.
    short length = text->fHandle ? text->GetLength() : 0;
    Handle data = QTMLNewHandle(length);
    if (!data) return memFullErr;
    // With no characters the copy is skipped, since a text block without a handle has nothing to
    // point to. An empty item is still added.
    if (length > 0) std::memcpy(*data, *text->fHandle, size_t(length));
    OSErr error = IsTextType(type) ? AddUserDataText(userData, data, type, 1, langEnglish)
                                   : AddUserData(userData, data, type);
    // QuickTime keeps its own copy of the data, so the handle is released whether or not the
    // addition worked.
    QTMLDisposeHandle(data);
    return error;
}

// The commands share one path: resolve the reference, get the user data, then call the function
// that works on that list. Movie and track versions differ only in the middle step.
long KV_GetMovieAnnTypes(long movie, CArray* types) {
    EmptyIfArray(types);
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSErr error;
    UserData userData = MovieUserData(m, &error);
    if (!userData) return error;
    return AnnTypesToArray(userData, types);
}

long KV_GetMovieAnnotation(long movie, const unsigned char* type, CTextBlock* text) {
    // Emptied before any check, so every failure below returns an empty text.
    text->SetLength(0);
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSErr error;
    UserData userData = MovieUserData(m, &error);
    if (!userData) return error;
    return GetAnnotation(userData, type, text);
}

// The text is input here and is therefore not cleared.
long KV_SetMovieAnnotation(long movie, const unsigned char* type, CTextBlock* text) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSErr error;
    UserData userData = MovieUserData(m, &error);
    if (!userData) return error;
    return SetAnnotation(userData, type, text);
}

long KV_DeleteMovieAnnotation(long movie, const unsigned char* type) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSErr error;
    UserData userData = MovieUserData(m, &error);
    if (!userData) return error;
    return DelAnnotation(userData, type);
}

// A dead movie reference gives invalidMovie before the track ID is looked at.
long KV_GetTrackAnnTypes(long movie, long trackID, CArray* types) {
    EmptyIfArray(types);
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSErr error;
    UserData userData = TrackUserData(m, trackID, &error);
    if (!userData) return error;
    return AnnTypesToArray(userData, types);
}

long KV_GetTrackAnnotation(long movie, long trackID, const unsigned char* type, CTextBlock* text) {
    text->SetLength(0);
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSErr error;
    UserData userData = TrackUserData(m, trackID, &error);
    if (!userData) return error;
    return GetAnnotation(userData, type, text);
}

// An existing annotation of this type on the track is replaced; the movie's own list is not
// touched.
long KV_SetTrackAnnotation(long movie, long trackID, const unsigned char* type, CTextBlock* text) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSErr error;
    UserData userData = TrackUserData(m, trackID, &error);
    if (!userData) return error;
    return SetAnnotation(userData, type, text);
}

long KV_DeleteTrackAnnotation(long movie, long trackID, const unsigned char* type) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSErr error;
    UserData userData = TrackUserData(m, trackID, &error);
    if (!userData) return error;
    return DelAnnotation(userData, type);
}
