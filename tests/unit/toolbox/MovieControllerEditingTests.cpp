// Editing through the movie controller: cut, copy, clear, paste and undo of the selection.
#include "Scrap.h"
#include "tests/unit/toolbox/ControllerTestSupport.h"
#include "tests/unit/toolbox/QTWorld.h"

namespace movietest {

namespace {

// The assertions treat the clip as 1800 time units in three frames of 600: red, green and blue.
// Selections are given as start and duration, so 600, 600 is the green frame, and the durations
// and colours checked below follow from that.
class ControllerEditingTest : public ControllerTest {
protected:
    // The colour of the movie's frame at a time.
    static RGBColor ColourAt(Movie m, TimeValue t) {
        // Draws the frame into a small 32-bit offscreen world of its own, so the result does not
        // depend on the window or port in use.
        QTWorld world(32, 16, 16);
        PicHandle frame = GetMoviePict(m, t);
        // White also stands for "no picture at this time", so it is of no use as the colour of a
        // test frame.
        if (!frame) return kWhite;
        GrafPtr saved;
        // The current port is shared state: it is saved here and put back before the pixel is
        // read, so that later drawing does not land in this world.
        QTMLGetPort(&saved);
        QTMLSetPort(world.get());
        const Rect r = {0, 0, 16, 16};
        QTMLDrawPicture(frame, &r);
        QTMLSetPort(saved);
        QTMLKillPicture(frame);
        return world.Pixel(8, 8);
    }
};

TEST_F(ControllerEditingTest, WithEditingOffNothingChanges) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    SetMovieSelection(m, 600, 600);
    EXPECT_EQ(0, MCIsEditingEnabled(mc));
    // Calls that answer a movie report the refusal as null; those that answer an error give
    // cantDoThatInCurrentMode.
    EXPECT_EQ(nullptr, MCCut(mc));
    EXPECT_EQ(nullptr, MCCopy(mc));
    EXPECT_EQ(cantDoThatInCurrentMode, MCClear(mc));
    EXPECT_EQ(cantDoThatInCurrentMode, MCUndo(mc));
    EXPECT_EQ(1800, GetMovieDuration(m));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(ControllerEditingTest, ClearTakesTheSelectionOutAndUndoPutsItBack) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    FilterLog log;
    // The controller is handed the address of the log, so the log has to outlive it; the
    // controller is disposed of before this function returns.
    MCSetActionFilterWithRefCon(mc, &FilterLog::Filter, RefOf(&log));
    EXPECT_EQ(noErr, MCEnableEditing(mc, true));
    EXPECT_EQ(1, MCIsEditingEnabled(mc));
    SetMovieSelection(m, 600, 600);
    EXPECT_EQ(noErr, MCClear(mc));
    EXPECT_EQ(1200, GetMovieDuration(m));
    EXPECT_TRUE(log.Heard(mcActionMovieEdited));
    // Starts at -1 because 0 is one of the expected answers and must be seen to be written.
    TimeValue s = -1, d = -1;
    GetMovieSelection(m, &s, &d);
    EXPECT_EQ(600, s);
    // The selection collapses to an insertion point where the cleared part began.
    EXPECT_EQ(0, d);
    long info = 0;
    MCGetControllerInfo(mc, &info);
    EXPECT_TRUE(info & mcInfoUndoAvailable);
    EXPECT_FALSE(info & mcInfoCutAvailable) << "the selection is empty now";
    EXPECT_EQ(noErr, MCUndo(mc));
    EXPECT_EQ(1800, GetMovieDuration(m));
    GetMovieSelection(m, &s, &d);
    // Undo brings back the selection as well as the 600 units of media.
    EXPECT_EQ(600, d);
    EXPECT_EQ(noErr, MCUndo(mc)) << "a second undo redoes";
    EXPECT_EQ(1200, GetMovieDuration(m));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(ControllerEditingTest, CopyAndCutGiveAMovieOfTheSelection) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    MCEnableEditing(mc, true);
    // Editing is on here, so the null answer comes from the zero duration and not from the mode.
    SetMovieSelection(m, 600, 0);
    EXPECT_EQ(nullptr, MCCopy(mc)) << "an empty selection";
    SetMovieSelection(m, 600, 600);
    Movie copy = MCCopy(mc);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(600, GetMovieDuration(copy));
    EXPECT_EQ(1800, GetMovieDuration(m));
    EXPECT_EQ(2L, GetMovieTrackCount(copy));
    PicHandle frame = GetMoviePict(copy, 0);
    EXPECT_NE(nullptr, frame) << "the copy reads the original's samples";
    if (frame) QTMLKillPicture(frame);
    Movie cut = MCCut(mc);
    // Cutting gives the same kind of movie as copying but also shortens the original from 1800 to
    // 1200.
    ASSERT_NE(nullptr, cut);
    EXPECT_EQ(600, GetMovieDuration(cut));
    EXPECT_EQ(1200, GetMovieDuration(m));
    // The caller owns both results. They go before the movie whose samples they were made from.
    DisposeMovie(copy);
    DisposeMovie(cut);
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(ControllerEditingTest, PastingACutMovesIt) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    MCEnableEditing(mc, true);
    SetMovieSelection(m, 0, 600); // the red frame
    Movie cut = MCCut(mc);
    ASSERT_NE(nullptr, cut);
    // The movie is 1200 long after the cut, so this empty selection is an insertion point at its
    // very end.
    SetMovieSelection(m, 1200, 0); // the end
    EXPECT_EQ(noErr, MCPaste(mc, cut));
    EXPECT_EQ(1800, GetMovieDuration(m));
    TimeValue s = 0, d = 0;
    GetMovieSelection(m, &s, &d);
    // The pasted part becomes the selection, from 1200 for 600.
    EXPECT_EQ(1200, s);
    EXPECT_EQ(600, d);
    const RGBColor green = {0, 0xFFFF, 0};
    EXPECT_EQ(green, ColourAt(m, 0)) << "green comes first now";
    // The order is now green, blue, red; red runs from 1200 to 1800, so 1300 lies well inside it.
    EXPECT_EQ(kRed, ColourAt(m, 1300)) << "and the red frame ends the movie";

    EXPECT_EQ(paramErr, MCPaste(mc, m)) << "a movie into itself";
    DisposeMovie(cut);
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(ControllerEditingTest, ACutPutOnTheScrapIsPastedBackFromIt) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    MCEnableEditing(mc, true);
    // The scrap is shared with whatever used it earlier, so it is emptied before paste is expected
    // to be unavailable.
    ClearCurrentScrap();
    long info = 0;
    MCGetControllerInfo(mc, &info);
    EXPECT_FALSE(info & mcInfoPasteAvailable);
    SetMovieSelection(m, 0, 600);
    Movie cut = MCCut(mc);
    ASSERT_NE(nullptr, cut);
    EXPECT_EQ(noErr, PutMovieOnScrap(cut, 0));
    // Disposed of before the scrap is read, so what is pasted later must come from the scrap
    // itself.
    DisposeMovie(cut);
    MCGetControllerInfo(mc, &info);
    EXPECT_TRUE(info & mcInfoPasteAvailable);

    Movie fromScrap = NewMovieFromScrap(0);
    ASSERT_NE(nullptr, fromScrap);
    EXPECT_EQ(600, GetMovieDuration(fromScrap));
    EXPECT_EQ(kRed, ColourAt(fromScrap, 0)) << "the scrap holds the movie with its samples";
    DisposeMovie(fromScrap);

    // Counted just before the paste, which makes a temporary movie from the scrap that the test
    // has no handle to.
    const long live = TBQT_LiveMovies();
    SetMovieSelection(m, 1200, 0);
    // A null source means the scrap.
    EXPECT_EQ(noErr, MCPaste(mc, nullptr));
    EXPECT_EQ(1800, GetMovieDuration(m));
    EXPECT_EQ(kRed, ColourAt(m, 1300));
    EXPECT_EQ(live, TBQT_LiveMovies()) << "the scrap's movie went after the paste";

    ClearCurrentScrap();
    EXPECT_EQ(noErr, MCPaste(mc, nullptr)) << "an empty scrap pastes nothing";
    EXPECT_EQ(1800, GetMovieDuration(m));
    // Here an empty scrap does count as an error, noMovieFound, while pasting from it is a
    // harmless no-op.
    EXPECT_EQ(nullptr, NewMovieFromScrap(0));
    EXPECT_EQ(noMovieFound, GetMoviesError());
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(ControllerEditingTest, AnotherMoviesSamplesAreCopiedInAndUndoTakesThemOut) {
    Movie m = OpenClip(false);
    MovieController mc = Make(m);
    MCEnableEditing(mc, true);
    MovieBuilder other;
    other.TimeScale(600);
    other.AddVideoTrack(160, 48).Frame(0x0000FF, 300).Frame(0xFFFF00, 300);
    other.AddTextTrack().Text("hello", 600);
    Write("other.mov", other);
    Movie foreign = OpenFile("other.mov");
    ASSERT_NE(nullptr, foreign);
    SetMovieSelection(m, 600, 600); // the green frame goes
    EXPECT_EQ(noErr, MCPaste(mc, foreign));
    // Gone before the frames are looked at, so the pasted samples must have been copied into m and
    // not merely referred to.
    DisposeMovie(foreign);
    EXPECT_EQ(1800, GetMovieDuration(m));
    EXPECT_EQ(2L, GetMovieTrackCount(m)) << "a text track was added for the text";
    const RGBColor yellow = {0xFFFF, 0xFFFF, 0};
    // The paste puts blue at 600 to 900 and yellow at 900 to 1200, with the original blue from
    // 1200 on. Each time falls inside a frame rather than on an edge.
    const struct {
        TimeValue t;
        RGBColor colour;
    } frames[] = {{100, kRed}, {700, kBlue}, {1000, yellow}, {1300, kBlue}}; // pasted, then the original blue
    for (const auto& f : frames)
        EXPECT_EQ(f.colour, ColourAt(m, f.t)) << f.t;
    TimeValue s = 0, d = 0;
    GetMovieSelection(m, &s, &d);
    EXPECT_EQ(600, s);
    EXPECT_EQ(600, d);
    EXPECT_EQ(noErr, MCUndo(mc));
    EXPECT_EQ(1800, GetMovieDuration(m));
    const RGBColor green = {0, 0xFFFF, 0};
    EXPECT_EQ(green, ColourAt(m, 700)) << "the green frame is back";
    // Undo empties the added text track rather than removing it, so it is still found at index 2,
    // with a duration of 0.
    EXPECT_EQ(0, GetTrackDuration(GetMovieIndTrack(m, 2))) << "the added track plays nothing";
    DisposeMovieController(mc);
    DisposeMovie(m);
}

} // namespace

} // namespace movietest
