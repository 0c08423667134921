// KV_NewMovieFromURL with an empty URL: the open-URL dialog, answered by the host's script. A typed
// URL opens the movie and is written back; Cancel, no answer and refused empty entries behave as
// the user expects.
#include <sstream>

#include "HostDialogs.h"
#include "HostScript.h"
#include "MovieTests.h"
#if defined(KV_TARGET_MAC)
#include "tests/fixtures/MovieServer.h"
#endif

using kvh::DialogStep;
using kvh::Value;

namespace {

// Object names of the form, by which a scripted step finds the entry and the buttons. The script
// test below spells them out again, so a renamed object must be changed there too.
const char kEntry[] = "__kv_url_e";
const char kOK[] = "__kv_url_ok";
const char kCancel[] = "__kv_url_cancel";

#if defined(KV_TARGET_MAC)
// Four frames of 150 units at a time scale of 600 give the duration of 600 that the typed-URL test
// checks. The bytes become a string because the server's routes take their body as one.
std::string SampleMovieBody() {
    fixtures::MovieBuilder m;
    m.TimeScale(600);
    fixtures::TrackBuilder& video = m.AddVideoTrack(32, 24);
    for (int i = 0; i < 4; ++i)
        video.Frame(0x202020 * UInt32(i), 150);
    fixtures::Bytes bytes = m.Build();
    return std::string(bytes.begin(), bytes.end());
}
#endif

class MovieURLDialogTest : public MovieTest {
protected:
    // In the result, values[0] is the movie reference and values[1] the URL, empty on the way in
    // and filled only when a typed URL is accepted.
    kvh::CallResult OpenEmpty() {
        return Host().Call("KV_NewMovieFromURL", {Value::Longint(0), Value::Text("")});
    }
    kvh::DialogHost& Dialogs() { return kvh::Dialogs(Host()); }
    // One dialog shown and cancelled, so that the resources it reads are loaded before a test counts
    // live handles.
    void ShowOnce() {
        // A cancel is scripted first, so the dialog ends without a movie and the next test step
        // starts with no dialog open.
        Dialogs().Script({DialogStep::Cancel()});
        OpenEmpty();
    }
};

#if defined(KV_TARGET_MAC) // the Mac build fetches URLs itself
TEST_F(MovieURLDialogTest, ATypedURLOpensTheMovieAndIsWrittenBack) {
    fixtures::LoopbackServer server({{"/typed.mov", {200, SampleMovieBody()}}});
    std::string url = server.URL("/typed.mov");
    // The step puts the URL into the entry and then clicks OK, all within the call that follows.
    Dialogs().Script({DialogStep::Click(kOK, {{kEntry, url}})});
    kvh::CallResult r = OpenEmpty();
    EXPECT_EQ(0, Result(r));
    SInt32 movie = r.values[0].longint;
    ASSERT_NE(0, movie);
    EXPECT_EQ(url, r.values[1].text);
    EXPECT_EQ(600, On("KV_GetDuration", movie).values[1].longint);
    // The movie must be fetched once: a second request would mean that the dialog or the command
    // downloads it again.
    EXPECT_EQ(1, server.Requests());

    // The host keeps the record of the last dialog after it closes, which is why its form, title
    // and pass counts can still be read here.
    kvh::HostDialog* d = Dialogs().Last();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("KV_Open_URL", d->form);
    EXPECT_EQ("Open URL", d->title) << "item 2 of the dialog titles";
    EXPECT_FALSE(d->open) << "the dialog is closed once answered";
    EXPECT_EQ(1, d->modalPasses);
    EXPECT_EQ(1, d->filterCalls) << "the host calls the plug-in's filter on the click";
    EXPECT_EQ(0, Dialogs().OpenCount());
    EXPECT_EQ(0, Free(movie));
}
#endif

TEST_F(MovieURLDialogTest, TheFormIsShownWithThePlatformStyleCleared) {
    // Cancelled at once, so no URL is fetched and the test needs no server.
    Dialogs().Script({DialogStep::Click(kCancel)});
    OpenEmpty();
    kvh::HostDialog* d = Dialogs().Last();
    ASSERT_NE(nullptr, d);
    // Must hold before fonts[0] is read below.
    ASSERT_EQ(1u, d->fonts.size());
    EXPECT_EQ(-1, d->fonts[0].style) << "the style of the set is applied before the host reads the form";
    EXPECT_EQ(12, d->fonts[0].size) << "no style of that id: the size stays";
    ASSERT_NE(nullptr, d->Object(kEntry));
}

TEST_F(MovieURLDialogTest, CancelAnswersUserCancelledAndMakesNoMovie) {
    // Three ways to end without a URL that must look alike to the caller. The first has text in
    // the entry, which Cancel must drop; the last scripts no step, and an unanswered dialog counts
    // as cancelled.
    struct Case {
        const char* name;
        std::vector<DialogStep> steps;
    } cases[] = {
        {"cancel button", {DialogStep::Click(kCancel, {{kEntry, "http://127.0.0.1:1/x.mov"}})}},
        {"window closed", {DialogStep::Cancel()}},
        {"nobody answers", {}},
    };
    // Without this, the resources loaded by the first dialog would count as handles left behind in
    // the first case.
    ShowOnce();
    for (const Case& c : cases) {
        // Taken anew for each case, so a leak is reported under the case that caused it.
        long live = TBMem_LiveHandles();
        Dialogs().Script(c.steps);
        kvh::CallResult r = OpenEmpty();
        EXPECT_EQ(-128, Result(r)) << c.name;
        EXPECT_EQ(0, r.values[0].longint) << c.name;
        EXPECT_EQ("", r.values[1].text) << c.name;
        EXPECT_EQ(0, TBQT_LiveMovies()) << c.name;
        EXPECT_EQ(0, Dialogs().OpenCount()) << c.name;
        EXPECT_EQ(live, TBMem_LiveHandles()) << c.name << ": the dialog leaves nothing behind";
    }
}

#if defined(KV_TARGET_MAC) // the Mac build fetches URLs itself
TEST_F(MovieURLDialogTest, OKOnAnEmptyEntryBeepsAndKeepsTheDialogOpen) {
    fixtures::LoopbackServer server({{"/second.mov", {200, SampleMovieBody()}}});
    std::string url = server.URL("/second.mov");
    // The beep counter runs on across calls, so the test compares with its value before the
    // dialog.
    long beeps = TBDialogs_BeepCount();
    // The first click finds the entry empty and is refused; the second brings the text. That makes
    // two passes of the modal loop for a single dialog.
    Dialogs().Script({DialogStep::Click(kOK), DialogStep::Click(kOK, {{kEntry, url}})});
    kvh::CallResult r = OpenEmpty();
    EXPECT_EQ(0, Result(r));
    EXPECT_EQ(beeps + 1, TBDialogs_BeepCount());
    EXPECT_EQ(2, Dialogs().Last()->modalPasses);
    EXPECT_EQ(url, r.values[1].text) << "only the second text is handed over";
    EXPECT_EQ(0, Free(r.values[0].longint));
}
#endif

// The refused click has already read the entry's text once, and the cancel then leaves by another
// path than OK does. The handle count shows that both let go of what they took.
TEST_F(MovieURLDialogTest, ARefusedEmptyEntryThenCancelLeavesNothingBehind) {
    ShowOnce();
    long live = TBMem_LiveHandles();
    Dialogs().Script({DialogStep::Click(kOK), DialogStep::Click(kCancel)});
    kvh::CallResult r = OpenEmpty();
    EXPECT_EQ(-128, Result(r));
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ(live, TBMem_LiveHandles()) << "the refused text is freed with the dialog";
}

#if defined(KV_TARGET_MAC) // the Mac build fetches URLs itself
TEST_F(MovieURLDialogTest, AScriptAnswersTheDialogBeforeTheCallThatShowsIt) {
    fixtures::LoopbackServer server({{"/scripted.mov", {200, SampleMovieBody()}}});
    std::string url = server.URL("/scripted.mov");
    std::ostringstream out, err;
    kvh::ScriptRunner runner(Host(), out);
    // DIALOG_CLICK and DIALOG_CANCEL each stand before the call they answer. $url and $none are
    // never assigned, so both calls pass an empty URL and show the dialog; $url then receives the
    // typed one.
    ASSERT_TRUE(runner.Prepare("DIALOG_CLICK(\"__kv_url_ok\";\"__kv_url_e\";\"" + url +
                                   "\")\n$err:=KV_NewMovieFromURL($movie;$url)\nDIALOG_CANCEL\n"
                                   "$err2:=KV_NewMovieFromURL($movie2;$none)\nKV_FreeMovie($movie)\n",
                               "dialog.4d", err))
        << err.str();
    runner.Run();
    EXPECT_EQ(0, runner.Variables()["$err"].longint) << out.str();
    EXPECT_EQ(url, runner.Variables()["$url"].text);
    EXPECT_EQ(-128, runner.Variables()["$err2"].longint);
    std::ostringstream bad;
    // Both lines have the wrong number of arguments. Prepare must refuse the script and report
    // each line by file and number, not stop at the first.
    EXPECT_FALSE(runner.Prepare("DIALOG_CLICK(\"ok\";\"var\")\nDIALOG_CANCEL(1)\n", "bad.4d", bad));
    EXPECT_NE(std::string::npos, bad.str().find("bad.4d:1:"));
    EXPECT_NE(std::string::npos, bad.str().find("bad.4d:2:"));
}
#endif

} // namespace
