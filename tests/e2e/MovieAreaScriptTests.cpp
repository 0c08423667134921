// kvhost scripts with a movie area: a KMovie_Area placed on a form window by a script, clicked, idled,
// keyed, paged, edited and closed through the real plug-in, the window written as a PNG file and read
// back, and the event method given through the plug-in's properties dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "HostDialogs.h"
#include "HostImageFile.h"
#include "HostScript.h"
#include "MovieTests.h"
#include "QuickDraw.h"
#include "host/sim/HostScriptInternal.h"

namespace {

using kvh::Value;

// Runs small host scripts against the real plug-in. SetUp writes a three-frame clip, a test passes
// kForm plus its own statements to Run, and Run fills in the paths, prepares the script and runs
// it. Afterwards the test reads script variables through Long, the echoed statements with their
// errors and alerts from fOut, and the messages of a refused script from fErr. Time moves only as
// the tick wait advances the manual clock, so IDLE gives the same movie times on each run.
class MovieAreaScriptTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        TBQT_UseManualClock(true);
        fixtures::MovieBuilder m;
        // Three frames of 600 units make a movie of 1800. The tests below rely on these numbers:
        // red is the frame at time 0, one step forward lands on 600, and the whole selection is
        // 1800 long.
        m.AddVideoTrack(160, 120).Frame(0xFF0000, 600).Frame(0x00FF00, 600).Frame(0x0000FF, 600);
        fMovie = Write("clip.mov", m);
    }
    void TearDown() override {
        fRunner.reset(); // its windows close while the plug-in is there
        MovieTest::TearDown();
    }

    // A text literal of the script language: a backslash (of a Windows path) is written twice.
    static std::string Literal(const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out;
    }
    // Runs a script (with "@MOVIE@", "@DIR@" and "@MISSING@", a file in a missing folder, put in place);
    // false when it did not prepare.
    bool Run(std::string text) {
        // The values go through Literal before they are put in, because the placeholders stand
        // inside quoted script texts. The inner loop searches from the start after each
        // replacement and ends when the key is gone, so a value must not contain its own key.
        for (auto [key, value] :
             {std::pair<std::string, std::string>{"@MOVIE@", Literal(fMovie)},
              std::pair<std::string, std::string>{"@DIR@", Literal(FullPath(""))},
              std::pair<std::string, std::string>{"@MISSING@", Literal(FullPath("none/p.png"))}})
            for (size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        fRunner = std::make_unique<kvh::ScriptRunner>(Host(), fOut);
        // A tick of idle time is a sixtieth of a second of the movies' clock.
        fRunner->SetTickWait([] { TBQT_AdvanceClock(17); });
        // A script that is refused never runs. The runner stays in place, and the messages in fErr
        // begin with the name given here and the line, as in "form.4d:1:".
        if (!fRunner->Prepare(text, "form.4d", fErr)) return false;
        fRunner->Run();
        return true;
    }
    // Reads the variable's longint field without looking at its type. The name includes the "$",
    // and fRunner must exist, so call it only after a script has been prepared.
    SInt32 Long(const std::string& name) { return fRunner->Variables()[name].longint; }

    // The area: 320 x 260 at (10, 10) of the window; the 160 x 120 movie is centred above the bar.
    const std::string kForm = "$win:=Open window(40;60;400;360;0;\"Movie\")\n"
                              "PLACE PLUGIN AREA($area;\"KMovie_Area\";10;10;330;270)\n"
                              "$err:=KV_NewMovieFromFile($movie;\"@MOVIE@\")\n"
                              "$err:=KV_SetAreaMovie($area;$movie)\n";

    std::string fMovie;
    // The runner is handed fOut when it is made, so the streams are declared before fRunner and
    // are destroyed after it.
    std::ostringstream fOut, fErr;
    std::unique_ptr<kvh::ScriptRunner> fRunner;
};

// $err is assigned twice in kForm, so the value checked is the result of KV_SetAreaMovie. That the
// movie was really attached is shown by reading it back into $shown.
TEST_F(MovieAreaScriptTest, APlacedAreaHoldsItsReferenceAndShowsTheMovieItIsGiven) {
    ASSERT_TRUE(Run(kForm + "$err2:=KV_GetAreaMovie($area;$shown)\n")) << fErr.str();
    EXPECT_NE(0, Long("$win"));
    EXPECT_NE(0, Long("$area"));
    EXPECT_EQ(0, Long("$err"));
    EXPECT_EQ(0, Long("$err2"));
    EXPECT_EQ(Long("$movie"), Long("$shown"));
}

// (170, 132) is the centre of the movie's box. IDLE(60) advances the clock by 60 x 17 = 1020 ms,
// which at 600 units a second is about 612, inside the allowed 540 to 660. The second click, at
// (5, 5), is outside the area, which begins at (10, 10), and so reports that no area is there.
TEST_F(MovieAreaScriptTest, AClickOnTheMoviePlaysItAndIdleTicksMoveItsTime) {
    ASSERT_TRUE(Run(kForm + "POST CLICK(170;132)\n"
                            "IDLE(60)\n"
                            "$e:=KV_GetCurrentTime($movie;$t)\n"
                            "POST CLICK(5;5)\n"))
        << fErr.str();
    EXPECT_GE(Long("$t"), 540) << fOut.str();
    EXPECT_LE(Long("$t"), 660) << fOut.str();
    EXPECT_NE(std::string::npos, fOut.str().find("POST CLICK(5;5)\n  (no area there)\n")) << fOut.str();
}

TEST_F(MovieAreaScriptTest, TheWindowFileShowsTheMoviesFrameAndTheControllerBelowIt) {
    ASSERT_TRUE(Run(kForm + "IDLE\n"
                            "WRITE WINDOW FILE(\"@DIR@w.png\")\n"))
        << fErr.str();
    kvh::HostImage image;
    std::string error;
    ASSERT_TRUE(kvh::ReadImageFile(Posix("w.png"), image, error)) << error << "\n" << fOut.str();
    // The picture has the size of the window's content: 400 - 40 = 360 wide and 360 - 60 = 300
    // high.
    ASSERT_EQ(360, image.width);
    ASSERT_EQ(300, image.height);
    // Packs the first three bytes of a pixel as 0xRRGGBB, so they compare directly with the
    // colours given to the movie's frames.
    auto rgb = [&](int x, int y) {
        const UInt8* p = image.Pixel(x, y);
        return UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2];
    };
    // The movie's box is (90, 72)-(250, 192) of the window, the bar under it.
    const struct {
        int x, y;
        bool red;
        const char* what;
    } cases[] = {{170, 130, true, "the first frame"},        {90, 72, true, "the box's top left"},
                 {249, 191, true, "the box's bottom right"}, {80, 130, false, "beside the movie"},
                 {170, 60, false, "above the movie"},        {92, 194, false, "the play button"}};
    // The box begins at x = 10 + (320 - 160) / 2 = 90 and ends before 250. Its right and bottom
    // edges are exclusive, so (249, 191) is the last red pixel, and (92, 194) is already two rows
    // below the movie.
    for (const auto& c : cases)
        EXPECT_EQ(c.red, rgb(c.x, c.y) == 0xFF0000u) << c.what << " " << std::hex << rgb(c.x, c.y);
    // The loop only showed that this pixel is not red, which bare background would also satisfy.
    // Not being white as well shows that something was drawn there.
    EXPECT_NE(0xFFFFFFu, rgb(92, 194)) << "the bar is drawn";
    EXPECT_EQ(0xFFFFFFu, rgb(5, 5)) << "the form's background";
}

// The script posts no click before the key, so the placed area must already have the focus. From
// time 0 one step passes the first frame of 600 units, so the time read back is 600.
TEST_F(MovieAreaScriptTest, KeysReachTheControllerOfTheFocusedArea) {
    // The right arrow steps one frame forward once keys are on.
    ASSERT_TRUE(Run(kForm + "$e:=KV_SetKeysEnabled($area;1)\n"
                            "POST KEY(29)\n"
                            "$e:=KV_GetCurrentTime($movie;$t)\n"))
        << fErr.str();
    EXPECT_EQ(600, Long("$t")) << fOut.str();
}

// The action names no area and so goes to the one on the form. The selection must start at 0 and
// cover 3 x 600 = 1800 units.
TEST_F(MovieAreaScriptTest, SelectAllThroughTheEditActionsSelectsTheWholeMovie) {
    ASSERT_TRUE(Run(kForm + "INVOKE ACTION(ak select all)\n"
                            "$e:=KV_GetSelection($movie;$start;$length)\n"))
        << fErr.str();
    EXPECT_EQ(0, Long("$start")) << fOut.str();
    EXPECT_EQ(1800, Long("$length")) << fOut.str();
}

// Closing the window sets $area back to 0 and ends the attached movie, so KV_GetDuration refuses
// the old reference with -2010. The last CLOSE WINDOW finds no window left, and its error is
// printed under the statement.
TEST_F(MovieAreaScriptTest, ClosingTheWindowClosesTheAreaAndFreesItsMovie) {
    ASSERT_TRUE(Run(kForm + "FORM GOTO PAGE(1)\n"
                            "CLOSE WINDOW($win)\n"
                            "$e:=KV_GetDuration($movie;$d)\n"
                            "CLOSE WINDOW\n"))
        << fErr.str();
    EXPECT_EQ(0, Long("$area"));
    EXPECT_EQ(-2010, Long("$e"));
    EXPECT_NE(std::string::npos, fOut.str().find("CLOSE WINDOW\n  error: no form window is open"))
        << fOut.str();
}

// Each of the five lines holds one mistake, and all five must be reported by a single Prepare:
// checking goes on after the first error. Run answers false, so none of the statements is carried
// out.
TEST_F(MovieAreaScriptTest, StatementsOfTheFormAreCheckedBeforeTheScriptRuns) {
    EXPECT_FALSE(Run("PLACE PLUGIN AREA(1;\"KMovie_Area\";0;0;10;10)\n"
                     "POST CLICK(1)\n"
                     "$x:=IDLE(3)\n"
                     "ALERT(KV_GetVersion)\n"
                     "ALERT(Nope(1))\n"));
    std::string e = fErr.str();
    EXPECT_NE(std::string::npos, e.find("form.4d:1: parameter 1 of PLACE PLUGIN AREA must be a variable"))
        << e;
    EXPECT_NE(std::string::npos, e.find("form.4d:2: POST CLICK takes 2 to 3 parameters, not 1")) << e;
    EXPECT_NE(std::string::npos, e.find("form.4d:3: IDLE answers no value")) << e;
    EXPECT_NE(std::string::npos, e.find("form.4d:4: KV_GetVersion must be called on a line of its own")) << e;
    EXPECT_NE(std::string::npos, e.find("form.4d:5: unknown function Nope")) << e;
}

// These statements pass Prepare and fail only when they run, each printing its error while the
// script goes on. The order matters: POST KEY comes before any window is open, the first Open
// window has its right edge 5 left of its left edge 10, and the second succeeds so that the later
// statements get as far as their own checks.
TEST_F(MovieAreaScriptTest, FormStatementsWithoutAWindowOrWithBadValuesAnswerErrors) {
    ASSERT_TRUE(Run("POST KEY(32)\n"
                    "$w:=Open window(10;10;5;50)\n"
                    "$w:=Open window(10;10;200;200)\n"
                    "PLACE PLUGIN AREA($a;\"KV_GetVersion\";0;0;10;10)\n"
                    "INVOKE ACTION(\"paint\")\n"
                    "IDLE(-1)\n"
                    "WRITE PICTURE FILE(\"@DIR@p.png\";$none)\n"));
    std::string out = fOut.str();
    for (const char* expected :
         {"POST KEY(32)\n  error: no form window is open", "error: the rectangle is empty",
          "error: the plug-in has no area KV_GetVersion", "error: no edit action paint",
          "error: IDLE takes 0 to 36000 ticks", "error: the second parameter holds no picture"})
        EXPECT_NE(std::string::npos, out.find(expected)) << expected << "\n" << out;
}

} // namespace

namespace {

// The form editor's road to an event method: the plug-in's properties dialog, answered by the host.
TEST_F(MovieAreaScriptTest, AnAreaPlacedWithAMethodGetsItThroughThePropertiesDialog) {
    ASSERT_TRUE(fRunner == nullptr);
    // The runner is built by hand because Run leaves no place for AddMethod between making the
    // runner and preparing the script. The method has to be known before the area is placed, or
    // the plug-in warns that it does not exist.
    fRunner = std::make_unique<kvh::ScriptRunner>(Host(), fOut);
    ASSERT_TRUE(fRunner->AddMethod("OnMovie", "$0:=0\n", "OnMovie.4dm", fErr)) << fErr.str();
    // The last parameter is a mask in which bit n stands for event code n: 2 is 1 << 1 and 256 is
    // 1 << 8, so 2+256 asks for codes 1 and 8.
    ASSERT_TRUE(fRunner->Prepare("$win:=Open window(40;60;400;360)\n"
                                 "PLACE PLUGIN AREA($area;\"KMovie_Area\";10;10;330;270;\"OnMovie\";2+256)\n",
                                 "form.4d", fErr))
        << fErr.str();
    fRunner->Run();
    kvh::HostDialog* d = kvh::Dialogs(Host()).Last();
    ASSERT_NE(nullptr, d) << fOut.str();
    EXPECT_EQ("KV_Area_Props", d->form);
    EXPECT_EQ(kvh::Value::Text("OnMovie"), d->variables["__kv_prop_handler"]);
    // The rows of codes 1 and 8 are ticked, no other.
    const kvh::HostArray& codes = d->arrays["__kv_prop_evt_ids"];
    const kvh::HostArray& ticked = d->arrays["__kv_prop_evt_vals"];
    // The two arrays are read side by side with one index, so they must have the same length
    // before the loop.
    ASSERT_EQ(codes.elements.size(), ticked.elements.size());
    int on = 0;
    // Rows are counted from 1; element 0 of the arrays is not looked at.
    for (size_t row = 1; row < codes.elements.size(); ++row) {
        bool wanted = codes.elements[row].longint == 1 || codes.elements[row].longint == 8;
        EXPECT_EQ(wanted ? 1 : 0, ticked.elements[row].longint) << "row " << row;
        // The sum catches what the comparison of each row cannot: if code 1 or 8 had no row at
        // all, every row would still match, but the total would not be 2.
        on += ticked.elements[row].longint;
    }
    EXPECT_EQ(2, on);
    EXPECT_NE(0, Long("$area")) << fOut.str();
    EXPECT_EQ(0u, kvh::Dialogs(Host()).StepsLeft());
    EXPECT_TRUE(State().windowServices.alerts.empty()) << "the method exists";
}

} // namespace

namespace {

// No method named Nowhere is added to the runner, so placing the area brings up the warning. It is
// only a warning: the area is still made and $area is not 0.
TEST_F(MovieAreaScriptTest, TheDialogsWarningOfAMissingMethodShowsUnderTheLine) {
    ASSERT_TRUE(Run("$win:=Open window(40;60;400;360)\n"
                    "PLACE PLUGIN AREA($area;\"KMovie_Area\";10;10;330;270;\"Nowhere\";2)\n"
                    "IDLE\n"))
        << fErr.str();
    std::string out = fOut.str();
    size_t line = out.find("PLACE PLUGIN AREA("),
           alert = out.find("\n  the plug-in alerts: Warning: Event handler "
                            "method \"Nowhere\" does not exist.\n");
    ASSERT_NE(std::string::npos, alert) << out;
    // Positions in the output give the order: the echoed statement, then the alert, then the echo
    // of IDLE.
    EXPECT_LT(line, alert);
    EXPECT_LT(alert, out.find("IDLE")) << out;
    // The first and the last occurrence are at the same place, so the text is there exactly once.
    EXPECT_EQ(out.find("the plug-in alerts"), out.rfind("the plug-in alerts")) << "shown once";
    EXPECT_NE(0, Long("$area"));
}

} // namespace

namespace {

// The event method of a placed area, a project method the plug-in calls: what it prints shows under
// the event that called it, and its answer decides whether the controller goes on.
TEST_F(MovieAreaScriptTest, TheEventMethodPrintsUnderTheClickAndItsAnswerCanStopThePlay) {
    for (SInt32 answer : {0, 1}) {
        // The old runner goes before the output is cleared, so anything printed while its windows
        // close is cleared too and cannot be found by the second round's searches.
        fRunner.reset();
        fOut.str("");
        fRunner = std::make_unique<kvh::ScriptRunner>(Host(), fOut);
        fRunner->SetTickWait([] { TBQT_AdvanceClock(17); });
        // The method prints the event code in $3 and answers 0, except for code 3, where it gives
        // the answer of this round. Only that one answer differs between the two rounds.
        std::string method = "ALERT(\"code \"+String($3)+\" what \"+String(gKVEventWhat))\n"
                             "$0:=0\n"
                             "If ($3=3)\n"
                             "    $0:=" +
                             std::to_string(answer) + "\nEnd if\n";
        ASSERT_TRUE(fRunner->AddMethod("OnMovie", method, "OnMovie.4dm", fErr)) << fErr.str();
        // The mask 2+8+256 sets bits 1, 3 and 8, so the method is called for codes 1, 3 and 8. The
        // movie's path goes through Literal here, because the placeholders are replaced only in
        // Run.
        std::string script = "$win:=Open window(40;60;400;360)\n"
                             "PLACE PLUGIN AREA($area;\"KMovie_Area\";10;10;330;270;\"OnMovie\";2+8+256)\n"
                             "$err:=KV_NewMovieFromFile($movie;\"" +
                             Literal(fMovie) +
                             "\")\n"
                             "$err:=KV_SetAreaMovie($area;$movie)\n"
                             "POST CLICK(170;132)\n"
                             "IDLE(30)\n"
                             "$e:=KV_GetCurrentTime($movie;$t)\n";
        ASSERT_TRUE(fRunner->Prepare(script, "form.4d", fErr)) << fErr.str();
        fRunner->Run();
        std::string out = fOut.str();
        size_t click = out.find("POST CLICK(170;132)\n"), idle = out.find("IDLE(30)");
        ASSERT_NE(std::string::npos, click) << out;
        // Each alert must stand between the echo of the click and that of IDLE, which shows that
        // the method ran during the click. The order among the three codes is not checked. The
        // "what" of 1 is the mouse-down event of the Event Manager.
        for (const char* code : {"code 1 what 1", "code 8 what 1", "code 3 what 1"}) {
            size_t at = out.find(std::string("      ALERT: ") + code + "\n");
            EXPECT_GT(at, click) << code << "\n" << out;
            // A missing alert gives npos, the largest size_t. That passes the comparison with the
            // click but fails this one.
            EXPECT_LT(at, idle) << code << "\n" << out;
        }
        // Answer 1 for code 3 keeps the controller from starting, so the time is still 0 after 30
        // ticks. Answer 0 lets it play for 30 x 17 = 510 ms, and the time has moved on.
        if (answer)
            EXPECT_EQ(0, Long("$t")) << "the method took the play";
        else
            EXPECT_GT(Long("$t"), 0) << out;
    }
}

} // namespace
