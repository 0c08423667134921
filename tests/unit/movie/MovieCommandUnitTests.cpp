// The movie and annotation implementations that the command table does not register, called
// directly on movies made in process: preferred values, segments, the controller type, preview and
// poster track lists, the frame rate, and annotations written, deleted and listed into each array kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QTML.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "tests/unit/movie/InProcessMovieTest.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/commands/AnnotationCommands.h"
#include "movie/commands/MovieCommands.h"

namespace {

using namespace movietest;

// Only gives the shared fixture's track maker default arguments: no samples, or samples of 20
// units each, which is a thirtieth of a second at 600 units a second.
class MovieCommandUnitTest : public InProcessMovieTest {
protected:
    Track AddTrack(OSType mediaType, long samples = 0, TimeValue duration = 20) {
        return AddMediaTrack(mediaType, samples, duration);
    }
};

TEST_F(MovieCommandUnitTest, PreferredValuesAndSegmentsRoundTrip) {
    // As a 16-bit value 0xFF00 is -256. The getter hands back a long, so the sign must survive the
    // widening.
    EXPECT_EQ(0, KV_SetPreferredVolume(fMovie, short(0xFF00)));
    long volume = 0;
    EXPECT_EQ(0, KV_GetPreferredVolume(fMovie, &volume));
    EXPECT_EQ(-256, volume);
    EXPECT_EQ(0, KV_SetPreferredRate(fMovie, 1.5));
    double rate = 0;
    EXPECT_EQ(0, KV_GetPreferredRate(fMovie, &rate));
    // 1.5 has an exact fixed-point form, so the comparison can be exact.
    EXPECT_EQ(1.5, rate);
    // Thirty samples of 20 units give the movie 600 units, enough to hold each of the times set
    // below.
    AddTrack(VideoMediaType, 30);
    // The second number is a duration and not an end time: the preview runs from 60 to 180.
    EXPECT_EQ(0, KV_SetPreviewTime(fMovie, 60, 120));
    long start = 0, duration = 0;
    EXPECT_EQ(0, KV_GetPreviewTime(fMovie, &start, &duration));
    EXPECT_EQ(60, start);
    EXPECT_EQ(120, duration);
    EXPECT_EQ(0, KV_SetPosterTime(fMovie, 300));
    long poster = 0;
    EXPECT_EQ(0, KV_GetPosterTime(fMovie, &poster));
    EXPECT_EQ(300, poster);
    EXPECT_EQ(0, KV_SetActiveSegment(fMovie, 100, 200));
    EXPECT_EQ(0, KV_GetActiveSegment(fMovie, &start, &duration));
    EXPECT_EQ(100, start);
    EXPECT_EQ(200, duration);
    // The list holds commands that only have to report success. What they leave in the output is
    // not checked.
    for (long (*nothing)(long*) : {KV_NewMovieFromScrap}) {
        long out = 7;
        EXPECT_EQ(0, nothing(&out));
    }
    EXPECT_EQ(0, KV_SetTimeScale(fMovie, 1000));
    long scale = 0;
    KV_GetTimeScale(fMovie, &scale);
    // The setter still returns 0, so a caller cannot tell from the result that the scale stayed as
    // it was.
    EXPECT_NE(1000, scale) << "setting the time scale does nothing";
    EXPECT_EQ(-2010, KV_SetPosterTime(0, 1));
    EXPECT_EQ(-2010, KV_GetActiveSegment(0, &start, &duration));
    // It held 100 from the earlier read, so the failing call must have cleared it.
    EXPECT_EQ(0, start);
}

TEST_F(MovieCommandUnitTest, ControllerTypeIsOneBigEndianItem) {
    unsigned char type[256];
    // The buffer is uninitialised, so the empty string in the next check has to be written by the
    // call even though it reports an error.
    EXPECT_EQ(userDataItemNotFound, KV_GetMovieControllerType(fMovie, type));
    EXPECT_EQ("", P(type));
    EXPECT_EQ(0, KV_SetMovieControllerType(fMovie, PS(Pascal("qtvr"))));
    EXPECT_EQ(0, KV_SetMovieControllerType(fMovie, PS(Pascal("STpn"))));
    UserData userData = GetMovieUserData(fObject->fMovie);
    EXPECT_EQ(1, CountUserDataType(userData, kUserDataMovieControllerType)) << "the old item is replaced";
    UInt8 bytes[4];
    // Reads the item straight from the user data, past the getter, because a setter and a getter
    // that both used the host's byte order would still agree with each other.
    ASSERT_EQ(noErr, GetUserDataItem(userData, bytes, 4, kUserDataMovieControllerType, 1));
    EXPECT_EQ(0, std::memcmp(bytes, "STpn", 4)) << "stored big-endian";
    EXPECT_EQ(0, KV_GetMovieControllerType(fMovie, type));
    EXPECT_EQ("STpn", P(type));
    // A short string is a request to delete, not a bad argument, so the result is 0 and the count
    // drops from 1 to 0.
    EXPECT_EQ(0, KV_SetMovieControllerType(fMovie, PS(Pascal("ab")))) << "shorter than four: removes it";
    EXPECT_EQ(0, CountUserDataType(userData, kUserDataMovieControllerType));
}

TEST_F(MovieCommandUnitTest, PreviewAndPosterTrackLists) {
    long a = GetTrackID(AddTrack(VideoMediaType));
    long b = GetTrackID(AddTrack(SoundMediaType));
    long c = GetTrackID(AddTrack(TextMediaType));
    CArray ids(kKindLongintArray);
    ASSERT_EQ(0, ids.SetArraySize(2));
    // The first and third track are chosen and the second left out, so a list that merely holds
    // all tracks or the first two would fail.
    ids.AtPut(1, a);
    ids.AtPut(2, c);
    EXPECT_EQ(0, KV_SetPreviewTracks(fMovie, &ids));
    // Has no elements yet; the getter sizes the array to the number of tracks it reports.
    CArray back(kKindLongintArray);
    EXPECT_EQ(0, KV_GetPreviewTracks(fMovie, &back));
    ASSERT_EQ(2, back.GetArraySize());
    long v = 0;
    back.At(1, v);
    EXPECT_EQ(a, v);
    back.At(2, v);
    EXPECT_EQ(c, v);
    EXPECT_EQ(0, KV_GetPosterTracks(fMovie, &back));
    EXPECT_EQ(3, back.GetArraySize()) << "the poster list is its own: new tracks are in it";

    // The first ID is still good and only the second is missing. The whole list must be refused,
    // not applied up to the bad entry.
    ids.AtPut(2, 999L);
    EXPECT_EQ(-2009, KV_SetPreviewTracks(fMovie, &ids));
    EXPECT_EQ(0, KV_GetPreviewTracks(fMovie, &back));
    EXPECT_EQ(2, back.GetArraySize()) << "a missing track changes nothing";
    ids.SetArraySize(1);
    ids.AtPut(1, b);
    EXPECT_EQ(0, KV_SetPosterTracks(fMovie, &ids));
    // The same array shrinks from two elements to one, so the getter drops old entries as well as
    // adding new ones.
    EXPECT_EQ(0, KV_GetPosterTracks(fMovie, &back));
    ASSERT_EQ(1, back.GetArraySize());
    back.At(1, v);
    EXPECT_EQ(b, v);

    CArray strings(kKindStringArray);
    EXPECT_EQ(-50, KV_SetPreviewTracks(fMovie, &strings));
    // Both arguments are wrong here, and the error returned shows which is looked at first.
    EXPECT_EQ(-50, KV_GetPosterTracks(0, &strings)) << "the array is checked before the movie";
    EXPECT_EQ(-2010, KV_GetPosterTracks(0, &back));
}

TEST_F(MovieCommandUnitTest, FrameRateOfTheFirstVideoTrack) {
    // Starts at a value other than 0, so that the 0.0 below must have been written by the call.
    double rate = 5;
    EXPECT_EQ(0, KV_GetMovieFrameRate(fMovie, &rate));
    EXPECT_EQ(0.0, rate) << "no video track";
    AddTrack(VideoMediaType, 30, 20); // 30 frames of 20 units at 600 a second
    EXPECT_EQ(0, KV_GetMovieFrameRate(fMovie, &rate));
    EXPECT_NEAR(30.0, rate, 0.001);
    Fixed fps = 1;
    // A null movie is no error for this function: it returns 0 and sets the rate to 0.
    EXPECT_EQ(0, GetMovieFPS(nullptr, &fps));
    EXPECT_EQ(0, fps);
}

TEST_F(MovieCommandUnitTest, AnnotationsAreWrittenReplacedDeletedAndListed) {
    CTextBlock name("First title");
    EXPECT_EQ(0, KV_SetMovieAnnotation(fMovie, PS(Pascal("\xA9nam")), &name));
    name.SetTo("Second title");
    EXPECT_EQ(0, KV_SetMovieAnnotation(fMovie, PS(Pascal("\xA9nam")), &name));
    CTextBlock raw("raw bytes");
    // This type does not begin with the 0xA9 byte that marks text items, and its bytes must come
    // back just as they went in.
    EXPECT_EQ(0, KV_SetMovieAnnotation(fMovie, PS(Pascal("RAW!")), &raw));
    UserData userData = GetMovieUserData(fObject->fMovie);
    // The number is the same four characters as the string used above: A9, then n, a and m.
    EXPECT_EQ(1, CountUserDataType(userData, 0xA96E616D)) << "setting replaces";
    CTextBlock out;
    EXPECT_EQ(0, KV_GetMovieAnnotation(fMovie, PS(Pascal("\xA9nam")), &out));
    EXPECT_EQ("Second title", Text(out));
    EXPECT_EQ(0, KV_GetMovieAnnotation(fMovie, PS(Pascal("RAW!")), &out));
    EXPECT_EQ("raw bytes", Text(out));

    CArray texts(kKindTextArray);
    EXPECT_EQ(0, KV_GetMovieAnnTypes(fMovie, &texts));
    ASSERT_EQ(1, texts.GetArraySize()) << "the raw item has no English text";
    // At hands back a pointer to the element's text block, so it is used before the array is
    // emptied below.
    CTextBlock* element = nullptr;
    texts.At(1, &element);
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("\xA9nam", Text(*element));
    texts.SetArraySize(0);

    CArray longs(kKindLongintArray);
    // Given three elements first, so that the size of 0 shows the array was emptied although its
    // kind is refused.
    longs.SetArraySize(3);
    EXPECT_EQ(-50, KV_GetMovieAnnTypes(fMovie, &longs));
    EXPECT_EQ(0, longs.GetArraySize()) << "the array is emptied first";

    EXPECT_EQ(0, KV_DeleteMovieAnnotation(fMovie, PS(Pascal("\xA9nam"))));
    // A missing annotation is read as empty text without an error. The block still held the raw
    // bytes, so the call must have emptied it.
    EXPECT_EQ(0, KV_GetMovieAnnotation(fMovie, PS(Pascal("\xA9nam")), &out));
    EXPECT_EQ("", Text(out));
    EXPECT_EQ(0, KV_DeleteMovieAnnotation(fMovie, PS(Pascal("\xA9nam")))) << "nothing left is no error";
    raw.SetLength(0);
    name.SetLength(0);
    out.SetLength(0);
}

TEST_F(MovieCommandUnitTest, TrackAnnotationsNeedTheTrack) {
    long id = GetTrackID(AddTrack(VideoMediaType));
    CTextBlock text("track name");
    EXPECT_EQ(0, KV_SetTrackAnnotation(fMovie, id, PS(Pascal("\xA9nam")), &text));
    CTextBlock out;
    EXPECT_EQ(0, KV_GetTrackAnnotation(fMovie, id, PS(Pascal("\xA9nam")), &out));
    EXPECT_EQ("track name", Text(out));
    // The same type is asked for at movie level, where nothing has been set. Finding the track's
    // text here would mean that the two share one user data list.
    CTextBlock movieLevel;
    EXPECT_EQ(0, KV_GetMovieAnnotation(fMovie, PS(Pascal("\xA9nam")), &movieLevel));
    EXPECT_EQ("", Text(movieLevel)) << "the track's user data is its own";
    CArray types(kKindTextArray);
    EXPECT_EQ(0, KV_GetTrackAnnTypes(fMovie, id, &types));
    EXPECT_EQ(1, types.GetArraySize());
    types.SetArraySize(0);
    EXPECT_EQ(0, KV_DeleteTrackAnnotation(fMovie, id, PS(Pascal("\xA9nam"))));
    // The movie is valid and only the ID is unknown. The next check is the other way round, with a
    // good ID and no movie.
    EXPECT_NE(0, KV_GetTrackAnnotation(fMovie, id + 100, PS(Pascal("\xA9nam")), &out)) << "no such track";
    EXPECT_EQ(-2010, KV_SetTrackAnnotation(0, id, PS(Pascal("\xA9nam")), &text));
    text.SetLength(0);
    out.SetLength(0);
}

} // namespace
