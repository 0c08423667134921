// The track commands called directly on movies made in process: listing, adding and deleting tracks,
// each track property written and read back, graphics modes, dates and sample times, and the errors
// for a reference that is not a movie and an ID without a track.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FixMath.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "TextUtils.h"
#include "ToolboxControl.h"
#include "tests/unit/movie/InProcessMovieTest.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/commands/MovieCommands.h"
#include "movie/commands/TrackCommands.h"

namespace {

using namespace movietest;

// The commands name tracks by ID while the QuickTime calls take a Track. AddTrack therefore
// returns the ID, and TrackOf turns it back to look at the track behind the commands' back.
class TrackCommandTest : public InProcessMovieTest {
protected:
    long AddTrack(OSType mediaType, long samples = 0, TimeValue duration = 20) {
        return long(GetTrackID(AddMediaTrack(mediaType, samples, duration)));
    }
    // Looks the track up afresh each time, and the tests rely on null for an ID that is gone.
    Track TrackOf(long id) { return GetMovieTrack(fObject->fMovie, id); }
};

// Indexes count from 1. The 0 is what comes back if At stores nothing.
long LongAt(const CArray& a, long i) {
    long v = 0;
    a.At(i, v);
    return v;
}

// A string array's elements hold up to `capacity` characters (the host sets it with the variable).
void GiveStringCapacity(CArray& a, SInt16 capacity) {
    // Shrinks the element handle to the 16-bit capacity alone, so this must come before the array
    // is given its size; elements already there would be cut off.
    SetHandleSize(a.u.fArray.fElements, 2);
    std::memcpy(*a.u.fArray.fElements, &capacity, 2);
}

// Reads either kind of array, so that one set of checks serves both. A text element is reached
// through its block, a string element is copied out as a Pascal string.
std::string StringAt(const CArray& a, long i) {
    if (a.IsArrayText()) {
        CTextBlock* t = nullptr;
        a.At(i, &t);
        // The block's characters are taken with their length and not as a C string. The handle is
        // not touched when the block is missing or empty.
        return t && t->GetLength() > 0 ? std::string(*t->fHandle, size_t(t->GetLength())) : std::string();
    }
    Str255 s;
    a.At(i, s);
    return P(s);
}

TEST_F(TrackCommandTest, GetTracksListsIdsAndMediaTypesIntoStringOrTextArrays) {
    long video = AddTrack(VideoMediaType);
    long sound = AddTrack(SoundMediaType);
    long text = AddTrack(TextMediaType);
    // The same tracks are listed once into each accepted kind, with new arrays each time so that
    // nothing is left from the first round.
    for (SInt8 kind : {SInt8(kKindStringArray), SInt8(kKindTextArray)}) {
        CArray ids(kKindLongintArray), types(kind);
        // Only string arrays keep a capacity in front of their elements, so text arrays must not
        // be given one.
        if (types.IsArrayString()) GiveStringCapacity(types, 80);
        ASSERT_EQ(0, KV_GetTracks(fMovie, &ids, &types));
        ASSERT_EQ(3, ids.GetArraySize());
        ASSERT_EQ(3, types.GetArraySize());
        // The two arrays run in parallel: element n of each describes the same track, in the order
        // the tracks were added.
        EXPECT_EQ(video, LongAt(ids, 1));
        EXPECT_EQ(sound, LongAt(ids, 2));
        EXPECT_EQ(text, LongAt(ids, 3));
        EXPECT_EQ("vide", StringAt(types, 1));
        EXPECT_EQ("soun", StringAt(types, 2));
        EXPECT_EQ("text", StringAt(types, 3));
        types.SetArraySize(0);
    }
}

TEST_F(TrackCommandTest, GetTracksOnAMovieWithoutTracksEmptiesBothArrays) {
    CArray ids(kKindLongintArray), types(kKindStringArray);
    GiveStringCapacity(types, 80);
    // Both arrays start with four stale elements, so a command that returned early without tracks
    // would leave them standing.
    ASSERT_EQ(0, ids.SetArraySize(4));
    ASSERT_EQ(0, types.SetArraySize(4));
    EXPECT_EQ(0, KV_GetTracks(fMovie, &ids, &types));
    EXPECT_EQ(0, ids.GetArraySize());
    EXPECT_EQ(0, types.GetArraySize());
}

TEST_F(TrackCommandTest, GetTracksChecksTheArrayKindsBeforeTheMovie) {
    CArray ids(kKindLongintArray), types(kKindStringArray), reals(kKindRealArray);
    // The movie reference is bad as well, so -50 and not -2010 proves that the arrays are looked
    // at first. Only with both arrays right does the last call reach the movie.
    EXPECT_EQ(-50, KV_GetTracks(0, &reals, &types));
    EXPECT_EQ(-50, KV_GetTracks(0, &ids, &reals));
    EXPECT_EQ(-50, KV_GetTracks(fMovie, nullptr, &types));
    EXPECT_EQ(-50, KV_GetTracks(fMovie, &ids, nullptr));
    EXPECT_EQ(-2010, KV_GetTracks(0, &ids, &types));
}

TEST_F(TrackCommandTest, AddTrackMakesAnEmptyTrackWithMediaOfTheTypeInTheMovieTimeScale) {
    long id = 0;
    // Eight characters are passed to show that the type comes from the first four and the rest is
    // ignored without an error.
    ASSERT_EQ(0, KV_AddTrack(fMovie, &id, PS(Pascal("textmore"))));
    ASSERT_NE(0, id);
    Track track = TrackOf(id);
    ASSERT_NE(nullptr, track);
    Media media = GetTrackMedia(track);
    ASSERT_NE(nullptr, media);
    OSType type = 0;
    GetMediaHandlerDescription(media, &type, nullptr, nullptr);
    EXPECT_EQ(TextMediaType, type) << "the first four characters";
    // The scale is taken from the movie, so times in the movie and in the new media count the same
    // units.
    EXPECT_EQ(GetMovieTimeScale(fObject->fMovie), GetMediaTimeScale(media));
    // Set to 1 so that the zeros below are known to come from the track.
    Fixed w = 1, h = 1;
    GetTrackDimensions(track, &w, &h);
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    EXPECT_EQ(0, GetTrackVolume(track));

    long second = 0;
    ASSERT_EQ(0, KV_AddTrack(fMovie, &second, PS(Pascal("vide"))));
    EXPECT_NE(id, second);
    EXPECT_EQ(2, GetMovieTrackCount(fObject->fMovie));
    // A failed add must not leave an old number behind that a caller could take for a track's ID.
    long none = 9;
    EXPECT_EQ(-2010, KV_AddTrack(0, &none, PS(Pascal("vide"))));
    EXPECT_EQ(0, none);
}

TEST_F(TrackCommandTest, DeleteTrackRemovesOnlyThatTrack) {
    long a = AddTrack(VideoMediaType);
    long b = AddTrack(SoundMediaType);
    EXPECT_EQ(0, KV_DeleteTrack(fMovie, a));
    EXPECT_EQ(nullptr, TrackOf(a));
    // Looked up by its ID, which must stay the same when a track before it goes.
    EXPECT_NE(nullptr, TrackOf(b));
    EXPECT_EQ(1, GetMovieTrackCount(fObject->fMovie));
    // The ID is not passed on to the track that remains, so a second delete finds nothing and the
    // sound track survives.
    EXPECT_EQ(trackIDNotFound, KV_DeleteTrack(fMovie, a)) << "gone";
}

TEST_F(TrackCommandTest, EnabledOnlyForOneAnyOtherValueDisables) {
    // Given samples, so that the track has a picture and the movie box below has a size to lose.
    long id = AddTrack(VideoMediaType, 3);
    long enabled = -1;
    EXPECT_EQ(0, KV_GetTrackEnabled(fMovie, id, &enabled));
    EXPECT_EQ(1, enabled);
    for (long value : {2L, 0L, -1L}) {
        // Switched on again before each value, because otherwise the second and third value would
        // find the track already off and prove nothing.
        ASSERT_EQ(0, KV_SetTrackEnabled(fMovie, id, 1));
        EXPECT_EQ(0, KV_SetTrackEnabled(fMovie, id, value));
        EXPECT_EQ(0, KV_GetTrackEnabled(fMovie, id, &enabled));
        EXPECT_EQ(0, enabled) << value;
    }
    // Disabling the only visual track changes the movie box; a movie in no area changes alone.
    Rect box;
    GetMovieBox(fObject->fMovie, &box);
    EXPECT_TRUE(EmptyRect(&box));
    EXPECT_EQ(0, KV_SetTrackEnabled(fMovie, id, 1));
    // The box is a copy, so it has to be fetched again after the change. The 64 is the width that
    // the fixture gives its video tracks.
    GetMovieBox(fObject->fMovie, &box);
    EXPECT_EQ(64, box.right - box.left);
}

TEST_F(TrackCommandTest, NameRoundTripsThroughTheTrackUserData) {
    long id = AddTrack(VideoMediaType);
    Str255 name;
    EXPECT_EQ(0, KV_SetTrackName(fMovie, id, PS(Pascal("Main picture"))));
    EXPECT_EQ(0, KV_GetTrackName(fMovie, id, name));
    EXPECT_EQ("Main picture", P(name));
    // The second name is shorter than the first, so leftover characters would show as well as an
    // item that was added instead of replaced.
    EXPECT_EQ(0, KV_SetTrackName(fMovie, id, PS(Pascal("Other"))));
    EXPECT_EQ(0, KV_GetTrackName(fMovie, id, name));
    EXPECT_EQ("Other", P(name)) << "replaced";
}

TEST_F(TrackCommandTest, LongintPropertiesRoundTrip) {
    long id = AddTrack(SoundMediaType);
    // The setters and getters share one signature, so a table of function pointers can run them
    // all. The in and out values differ where the command narrows its argument.
    struct Case {
        const char* what;
        long (*set)(long, long, long);
        long (*get)(long, long, long*);
        long in, out;
    } cases[] = {
        {"usage", KV_SetTrackUsage, KV_GetTrackUsage, trackUsageInMovie | trackUsageInPoster,
         trackUsageInMovie | trackUsageInPoster},
        {"offset", KV_SetTrackOffset, KV_GetTrackOffset, 300, 300},
        {"volume cut to 16 bits", KV_SetTrackVolume, KV_GetTrackVolume, 0x1FF00, -256},
        {"volume", KV_SetTrackVolume, KV_GetTrackVolume, 0x100, 0x100},
        {"layer", KV_SetTrackLayer, KV_GetTrackLayer, -3, -3},
        {"layer cut to 16 bits", KV_SetTrackLayer, KV_GetTrackLayer, 0x10002, 2},
    };
    // The cut keeps the low 16 bits and reads them as signed: 0x1FF00 becomes 0xFF00, which is
    // -256, and 0x10002 becomes 2. Neither is reported as an error.
    for (const auto& c : cases) {
        EXPECT_EQ(0, c.set(fMovie, id, c.in)) << c.what;
        // A value that no case expects, so a getter that writes nothing fails the comparison.
        long out = 12345;
        EXPECT_EQ(0, c.get(fMovie, id, &out)) << c.what;
        EXPECT_EQ(c.out, out) << c.what;
    }
}

TEST_F(TrackCommandTest, OffsetMovesTheTrackLaterInTheMovie) {
    long id = AddTrack(VideoMediaType, 5, 20);
    long duration = 0;
    EXPECT_EQ(0, KV_GetTrackDuration(fMovie, id, &duration));
    // Five samples of 20 units.
    EXPECT_EQ(100, duration);
    EXPECT_EQ(0, KV_SetTrackOffset(fMovie, id, 50));
    // An offset of 50 before 100 units of media. Movie and track both end at 150, since the empty
    // time in front counts.
    EXPECT_EQ(150, GetMovieDuration(fObject->fMovie));
    EXPECT_EQ(0, KV_GetTrackDuration(fMovie, id, &duration));
    EXPECT_EQ(150, duration) << "a track's duration counts from the movie's start";
}

TEST_F(TrackCommandTest, DimensionsAreFixedPointAndNegativesAreRefusedFirst) {
    long id = AddTrack(VideoMediaType);
    // Halves and quarters have exact fixed-point forms, so the values read back can be compared
    // without a tolerance.
    EXPECT_EQ(0, KV_SetTrackDimensions(fMovie, id, 320.5, 240.25));
    double w = 0, h = 0;
    EXPECT_EQ(0, KV_GetTrackDimensions(fMovie, id, &w, &h));
    EXPECT_EQ(320.5, w);
    EXPECT_EQ(240.25, h);
    EXPECT_EQ(-50, KV_SetTrackDimensions(0, id, -1, 10)) << "even for a reference that is not a movie";
    // The second number is tried too, with a value that would become 0 if it were cut to an
    // integer before the check.
    EXPECT_EQ(-50, KV_SetTrackDimensions(fMovie, id, 10, -0.5));
    EXPECT_EQ(0, KV_GetTrackDimensions(fMovie, id, &w, &h));
    EXPECT_EQ(320.5, w) << "unchanged";
}

TEST_F(TrackCommandTest, MatrixRoundTripsThroughARealArray) {
    long id = AddTrack(VideoMediaType);
    CArray matrix(kKind2DArray);
    // The kind of the rows must be known before they are made by the sizing below.
    matrix.RowRecord(0)->fKind = kKindRealArray;
    ASSERT_EQ(0, matrix.SetArraySize(3));
    for (long r = 1; r <= 3; ++r)
        ASSERT_EQ(0, matrix.SetRowSize(r, 3));
    // Scales x by 2 and y by a half, then moves by (10, 20). All entries differ from the identity
    // where it matters, so swapped rows or columns would show.
    const double values[3][3] = {{2, 0, 0}, {0, 0.5, 0}, {10, 20, 1}};
    for (long r = 1; r <= 3; ++r)
        for (long c = 1; c <= 3; ++c)
            matrix.AtPut(r, c, values[r - 1][c - 1]);
    EXPECT_EQ(0, KV_SetTrackMatrix(fMovie, id, &matrix));
    MatrixRecord record;
    // Read straight from QuickTime, so that setter and getter cannot hide a shared mistake. The
    // record counts from 0 where the array counts from 1: [2][1] is row 3, column 2.
    GetTrackMatrix(TrackOf(id), &record);
    EXPECT_EQ(2 * fixed1, record.matrix[0][0]);
    EXPECT_EQ(20 * fixed1, record.matrix[2][1]);

    CArray back(kKind2DArray);
    // Only the kind is set; the getter has to make the three rows itself.
    back.RowRecord(0)->fKind = kKindRealArray;
    EXPECT_EQ(0, KV_GetTrackMatrix(fMovie, id, &back));
    ASSERT_EQ(3, back.GetArraySize());
    for (long r = 1; r <= 3; ++r)
        for (long c = 1; c <= 3; ++c) {
            double v = -1;
            back.At(r, c, v);
            EXPECT_NEAR(values[r - 1][c - 1], v, 1e-6) << r << "," << c;
        }
    CArray flat(kKindRealArray);
    EXPECT_EQ(-50, KV_SetTrackMatrix(fMovie, id, &flat));
    // The record is read again, because the copy from before the refused call would match in any
    // case.
    GetTrackMatrix(TrackOf(id), &record);
    EXPECT_EQ(2 * fixed1, record.matrix[0][0]) << "a refused array changes nothing";
    matrix.SetArraySize(0);
    back.SetArraySize(0);
}

TEST_F(TrackCommandTest, GraphicsModesAcceptedWithOrWithoutTheirColour) {
    long id = AddTrack(VideoMediaType);
    // The flag tells whether the mode takes the colour passed with it. The other modes are
    // accepted too, but leave the colour the media already has.
    struct Case {
        long mode;
        bool takesColor;
    } cases[] = {{srcCopy, false},    {blend, true},       {addPin, true}, {subPin, true},
                 {transparent, true}, {ditherCopy, false}, {256, false},   {257, false},
                 {258, false},        {259, false},        {260, true},    {261, false}};
    for (const auto& c : cases) {
        // Start from a known colour so that a mode without colour is seen to keep it.
        RGBColor grey = {0x8080, 0x8080, 0x8080};
        Media media = GetTrackMedia(TrackOf(id));
        // Goes to the media handler directly and not through the command being tested. This also
        // undoes the red left by the case before.
        ASSERT_EQ(noErr, MediaSetGraphicsMode(GetMediaHandler(media), ditherCopy, &grey));
        EXPECT_EQ(0, KV_SetTrackGraphicsMode(fMovie, id, c.mode, 0x00FF0000)) << c.mode;
        long mode = 0, color = 0;
        EXPECT_EQ(0, KV_GetTrackGraphicsMode(fMovie, id, &mode, &color)) << c.mode;
        EXPECT_EQ(c.mode, mode);
        // Colours are packed as 00RRGGBB with 8 bits each, while the handler keeps 16 bits: the
        // grey's 0x8080 comes back as 0x80 in each place.
        EXPECT_EQ(c.takesColor ? 0x00FF0000 : 0x00808080, color) << c.mode;
    }
}

TEST_F(TrackCommandTest, GraphicsModesOutsideTheListAreRefusedAndChangeNothing) {
    long id = AddTrack(VideoMediaType);
    // A valid mode and a colour with three different parts are set first, so any change made by a
    // refused call is seen.
    ASSERT_EQ(0, KV_SetTrackGraphicsMode(fMovie, id, blend, 0x00112233));
    // 34 lies between addPin and subPin, 37 follows transparent, and 262 is one past the highest
    // mode accepted, so the check must go by single values and not by a range.
    for (long mode : {34L, 1L, 37L, 262L, -1L}) {
        EXPECT_EQ(-50, KV_SetTrackGraphicsMode(fMovie, id, mode, 0)) << mode;
        long got = 0, color = 0;
        EXPECT_EQ(0, KV_GetTrackGraphicsMode(fMovie, id, &got, &color));
        EXPECT_EQ(blend, got);
        EXPECT_EQ(0x00112233, color);
    }
}

TEST_F(TrackCommandTest, GraphicsModeOfASoundTrackFailsAndHandsBackBlack) {
    long id = AddTrack(SoundMediaType);
    // Both start at 7, so the zeros show that the outputs are cleared although the call fails.
    long mode = 7, color = 7;
    EXPECT_NE(0, KV_GetTrackGraphicsMode(fMovie, id, &mode, &color));
    EXPECT_EQ(0, mode);
    EXPECT_EQ(0, color);
    EXPECT_NE(0, KV_SetTrackGraphicsMode(fMovie, id, blend, 0));
}

TEST_F(TrackCommandTest, DatesAreTheTrackTimesAsDateAndTimeOfDay) {
    long id = AddTrack(VideoMediaType);
    DateBlock date{0, 0, 0};
    long time = -1;
    EXPECT_EQ(0, KV_GetTrackCreationTime(fMovie, id, &date, &time));
    DateTimeRec expected;
    // Takes the seconds from the track itself and splits them with the toolbox, so the test does
    // not depend on the clock at the moment it runs.
    SecondsToDate(GetTrackCreationTime(TrackOf(id)), &expected);
    EXPECT_EQ(expected.year, date.fYear);
    EXPECT_EQ(expected.month, date.fMonth);
    EXPECT_EQ(expected.day, date.fDay);
    // The time of day is one number, the seconds since midnight: 13:05:09 would be 46800 + 300 + 9
    // = 47109.
    EXPECT_EQ(long(expected.hour) * 3600 + expected.minute * 60 + expected.second, time);
    EXPECT_EQ(0, KV_GetTrackModificationTime(fMovie, id, &date, &time));
    // Only checked for being recent. An unset time of 0 would fall in 1904, where the toolbox
    // starts counting.
    EXPECT_GT(int(date.fYear), 2000);
}

TEST_F(TrackCommandTest, SampleTimeGivesTheStartAndDurationOfTheSampleThatHoldsTheTime) {
    // Four samples of 30 units cover the times 0 to 119.
    long id = AddTrack(VideoMediaType, 4, 30);
    struct Case {
        long time, start, duration;
    } cases[] = {{0, 0, 30}, {45, 30, 30}, {60, 60, 30}, {119, 90, 30}};
    for (const auto& c : cases) {
        long start = 0, duration = 0;
        EXPECT_EQ(0, KV_GetSampleTime(fMovie, id, c.time, &start, &duration)) << c.time;
        EXPECT_EQ(c.start, start) << c.time;
        EXPECT_EQ(c.duration, duration) << c.time;
    }
    long start = 0, duration = 5;
    EXPECT_EQ(trackIDNotFound, KV_GetSampleTime(fMovie, 99, 0, &start, &duration));
    // The start is -1 on failure because 0 is a real start time, as the first case shows. The
    // duration is cleared to 0.
    EXPECT_EQ(-1, start);
    EXPECT_EQ(0, duration);
}

TEST_F(TrackCommandTest, MattesAndClipMasksDoNothing) {
    long id = AddTrack(VideoMediaType);
    // The four share one signature. The second call passes no movie, an unknown track and no data,
    // and must still return 0, so none of the arguments is checked.
    for (auto command : {KV_SetTrackMatte, KV_GetTrackMatte, KV_SetTrackClipMask, KV_GetTrackClipMask}) {
        EXPECT_EQ(0, command(fMovie, id, nullptr));
        EXPECT_EQ(0, command(0, 99, nullptr));
    }
}

// Every command that takes a track: -2010 for a reference that is not a movie, the lookup's error
// for an ID without a track, and its outputs cleared either way.
TEST_F(TrackCommandTest, BadReferencesAndMissingTracksAreRefusedWithOutputsCleared) {
    // A real track, so that calls with a bad movie reference fail because of the movie and not
    // because of the ID.
    long id = AddTrack(VideoMediaType, 2);
    const long missing = id + 100;
    // The outputs are shared by the entries below through capture by reference. Each entry
    // therefore puts in a nonzero value just before its call, so that zeros left by another entry
    // do not pass as cleared.
    long l1 = 0, l2 = 0;
    double r1 = 0, r2 = 0;
    Str255 name;
    DateBlock date{1, 1, 1};
    // Left without rows, which the matrix conversion would refuse with -50. The matrix commands
    // must still give the movie's or the track's error, so those are looked up before the array.
    CArray matrix(kKind2DArray);
    // Each entry calls one command with a movie reference and a track ID. It returns the command's
    // error if the outputs were cleared and 1 if one was not; 1 is none of the errors expected
    // below, so both faults fail the same check.
    std::vector<std::pair<const char*, std::function<long(long, long)>>> commands = {
        {"DeleteTrack", [](long m, long t) { return KV_DeleteTrack(m, t); }},
        {"SetTrackEnabled", [](long m, long t) { return KV_SetTrackEnabled(m, t, 0); }},
        {"GetTrackEnabled",
         [&](long m, long t) {
             l1 = 7;
             long e = KV_GetTrackEnabled(m, t, &l1);
             return l1 ? 1 : e;
         }},
        {"SetTrackName", [](long m, long t) { return KV_SetTrackName(m, t, PS(Pascal("x"))); }},
        {"GetTrackName",
         [&](long m, long t) {
             // Only the length byte is set and tested, since a length of 0 makes the Pascal string
             // empty whatever follows it.
             name[0] = 3;
             long e = KV_GetTrackName(m, t, name);
             return name[0] ? 1 : e;
         }},
        {"SetTrackUsage", [](long m, long t) { return KV_SetTrackUsage(m, t, 2); }},
        {"GetTrackUsage",
         [&](long m, long t) {
             l1 = 7;
             long e = KV_GetTrackUsage(m, t, &l1);
             return l1 ? 1 : e;
         }},
        {"SetTrackOffset", [](long m, long t) { return KV_SetTrackOffset(m, t, 10); }},
        {"GetTrackOffset",
         [&](long m, long t) {
             l1 = 7;
             long e = KV_GetTrackOffset(m, t, &l1);
             return l1 ? 1 : e;
         }},
        {"GetTrackDuration",
         [&](long m, long t) {
             l1 = 7;
             long e = KV_GetTrackDuration(m, t, &l1);
             return l1 ? 1 : e;
         }},
        {"SetTrackDimensions", [](long m, long t) { return KV_SetTrackDimensions(m, t, 1, 1); }},
        {"GetTrackDimensions",
         [&](long m, long t) {
             r1 = r2 = 7;
             long e = KV_GetTrackDimensions(m, t, &r1, &r2);
             return r1 != 0 || r2 != 0 ? 1 : e;
         }},
        {"SetTrackVolume", [](long m, long t) { return KV_SetTrackVolume(m, t, 1); }},
        {"GetTrackVolume",
         [&](long m, long t) {
             l1 = 7;
             long e = KV_GetTrackVolume(m, t, &l1);
             return l1 ? 1 : e;
         }},
        {"SetTrackMatrix", [&](long m, long t) { return KV_SetTrackMatrix(m, t, &matrix); }},
        {"GetTrackMatrix", [&](long m, long t) { return KV_GetTrackMatrix(m, t, &matrix); }},
        {"SetTrackLayer", [](long m, long t) { return KV_SetTrackLayer(m, t, 1); }},
        {"GetTrackLayer",
         [&](long m, long t) {
             l1 = 7;
             long e = KV_GetTrackLayer(m, t, &l1);
             return l1 ? 1 : e;
         }},
        {"SetTrackGraphicsMode", [](long m, long t) { return KV_SetTrackGraphicsMode(m, t, 0, 0); }},
        {"GetTrackGraphicsMode",
         [&](long m, long t) {
             l1 = l2 = 7;
             long e = KV_GetTrackGraphicsMode(m, t, &l1, &l2);
             return l1 || l2 ? 1 : e;
         }},
        {"GetTrackCreationTime",
         [&](long m, long t) {
             // All three parts are set to 1, but the year stands for the whole date in the test
             // after the call.
             date = DateBlock{1, 1, 1};
             l1 = 7;
             long e = KV_GetTrackCreationTime(m, t, &date, &l1);
             return l1 || date.fYear ? 1 : e;
         }},
        {"GetTrackModificationTime",
         [&](long m, long t) {
             date = DateBlock{1, 1, 1};
             l1 = 7;
             long e = KV_GetTrackModificationTime(m, t, &date, &l1);
             return l1 || date.fYear ? 1 : e;
         }},
        {"GetSampleTime",
         [&](long m, long t) {
             l1 = l2 = 7;
             long e = KV_GetSampleTime(m, t, 0, &l1, &l2);
             // This command clears its start to -1 and not to 0, so the test differs from the
             // other entries.
             return l1 != -1 || l2 ? 1 : e;
         }},
    };
    for (const auto& [what, call] : commands) {
        EXPECT_EQ(-2010, call(0, id)) << what;
        // Not 0, but not a movie either, so a command that only tested for 0 would go on and use
        // it.
        EXPECT_EQ(-2010, call(fMovie + 4, id)) << what;
        EXPECT_EQ(trackIDNotFound, call(fMovie, missing)) << what;
    }
    // The delete command ran with this track's ID twice, each time with a bad movie reference, and
    // then with an unknown ID. None of these may have touched the track.
    EXPECT_NE(nullptr, TrackOf(id)) << "nothing deleted";
}

} // namespace
