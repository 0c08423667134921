// The 64-bit build's host dialog calls over the host simulator's version-11 entry: negative selectors,
// UTF-16 names and strings, texts as host strings, and a modal pass that never calls the filter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostDialogs.h"
#include "HostSim.h"
#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/dialogs/SXDialog.h"

namespace {

// Opens dialogs in a simulated host and looks at both ends: what the plug-in reads back and what
// the host stored. The fixture writes a small form into a resource file and points FourD's shared
// version, entry points and resource file at the simulator, so this has to happen before a dialog
// is made and be undone afterwards. Text changes form on the way, from the plug-in's ANSI bytes to
// UTF-16 at the call and to Mac Roman in the simulator's records.
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

struct PStr {
    // The text may have at most 255 bytes: the length is kept in one byte and the copy is not
    // checked. No terminator is added.
    explicit PStr(const std::string& s) {
        bytes[0] = UInt8(s.size());
        std::memcpy(bytes + 1, s.data(), s.size());
    }
    unsigned char bytes[256];
    operator const unsigned char*() const { return bytes; }
};

// The form "Ask": an accept button "bOK" and a text entry "vText".
std::vector<UInt8> AskForm() {
    std::vector<UInt8> atoms;
    auto object = [&](UInt8 kind, const std::string& name) {
        std::vector<UInt8> d = {kind, 0, 0, 10, 0, 10, 0, 30, 0, 110, UInt8(name.size())};
        d.insert(d.end(), name.begin(), name.end());
        // Only the last of the four size bytes is filled, so an object's data must stay below 256
        // bytes.
        atoms.insert(atoms.end(), {'O', 'B', 'J', ' ', 0, 0, 0, UInt8(d.size())});
        atoms.insert(atoms.end(), d.begin(), d.end());
        // Odd data gets a padding byte that its size does not count. The two names here give 11 +
        // 3 = 14 and 11 + 5 = 16 bytes, so neither needs one.
        if (d.size() & 1) atoms.push_back(0);
    };
    object(1, "bOK");
    object(3, "vText");
    // The size also covers the 4 letters "LAYO": two objects of 8 + 14 and 8 + 16 bytes make 46,
    // so 50 is written.
    std::vector<UInt8> form = {'F', 'O', 'R', 'M', 0, 0, 0, UInt8(atoms.size() + 4), 'L', 'A', 'Y', 'O'};
    form.insert(form.end(), atoms.begin(), atoms.end());
    return form;
}

class DialogV11Test : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = 0x1200;
        // These are statics shared by the whole program, so TearDown must put the old values back.
        fSavedVersion = FourD::fVersion;
        fSavedFile = FourD::fPackageResFile;
        FourD::fVersion = 0x1200;
        FourD::fCallBackAddress = &kvh_HostEntry;
        FourD::fCallBack11Address = &kvh_HostEntry11;
        // A writable array, because mkdtemp replaces the X's in place.
        char folder[] = "/tmp/kv_dialogs64_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
        FSSpec spec;
        TBFiles_PathToFSSpec((fFolder + "/plugin.rsrc").c_str(), &spec);
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVLT"), FOUR_CHAR_CODE("rsrc"), 0);
        fResFile = FSpOpenResFile(&spec, 3);
        ASSERT_GT(fResFile, 0);
        std::vector<UInt8> form = AskForm();
        Handle h = NewHandle(Size(form.size()));
        std::memcpy(*h, form.data(), form.size());
        // The resource file owns the handle from here on, so it is not disposed.
        AddResource(h, FOUR_CHAR_CODE("FO4D"), 128, PStr("Ask"));
        UpdateResFile(fResFile);
        FourD::fPackageResFile = fResFile;
    }
    void TearDown() override {
        // Has to be asked while the simulator is still there; a string left over means that a call
        // did not release it.
        EXPECT_EQ(0, fHost->LiveStrings()) << "every host string went back";
        CloseResFile(fResFile);
        std::system(("rm -rf " + fFolder).c_str());
        FourD::fCallBackAddress = nullptr;
        FourD::fCallBack11Address = nullptr;
        FourD::fVersion = fSavedVersion;
        FourD::fPackageResFile = fSavedFile;
        fHost.reset();
        TBControl_Reset();
    }
    kvh::DialogHost& Dialogs() { return kvh::Dialogs(*fHost); }

    std::unique_ptr<kvh::HostSim> fHost;
    SInt32 fSavedVersion = 0;
    SInt16 fSavedFile = 0;
    std::string fFolder;
    short fResFile = 0;
};

TEST_F(DialogV11Test, DialogsOpenAndKeepTheirVariablesOverTheVersion11Entry) {
    FourDDialog* context = FourDDialog::CreateFourDDialogContext();
    FourDDialog* d = FourDDialog::CreateFourDDialog(PStr("Ask"), PStr("Caf\xE9"), 1, 5, 0, nullptr, context);
    ASSERT_NE(nullptr, d);
    kvh::HostDialog* host = Dialogs().Last();
    EXPECT_EQ("Ask", host->form);
    EXPECT_EQ("Caf\x8E", host->title) << "the plug-in's ANSI text reaches the host as UTF-16";
    // The negative selector came once through the version-11 entry, and its positive twin not at
    // all through the old one.
    EXPECT_EQ(1, fHost->CountCalls(-201, true));
    EXPECT_EQ(0, fHost->CountCalls(201, false));
    EXPECT_NE(nullptr, FourD::GetWindowFromFourDDialog(d));

    d->SetLongVar("vLong", 12);
    EXPECT_EQ(12, d->GetLongVar("vLong"));
    d->SetNativeRealVar("vReal", 0.125);
    EXPECT_EQ(0.125, d->GetNativeRealVar("vReal"));
    d->SetStringVar("vName", PStr("na\xEFve"));
    unsigned char s[256];
    d->GetStringVar("vName", s);
    EXPECT_EQ("na\xEFve", P(s));
    // The simulator holds the letter as 0x95, its Mac Roman code, while the plug-in got its own
    // 0xEF back: both conversions ran.
    EXPECT_EQ("na\x95ve", host->variables["vName"].text);

    Handle empty = d->GetTextVar("vText");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, GetHandleSize(empty)) << "an empty text gives a handle of size 0";
    DisposeHandle(empty);
    d->SetTextVar("vText", "some text");
    Handle t = d->GetTextVar("vText");
    ASSERT_NE(nullptr, t);
    // The handle has no terminator, so its size marks the end of the text. The caller disposes
    // each handle it gets.
    EXPECT_EQ("some text", std::string(*t, *t + GetHandleSize(t)));
    DisposeHandle(t);

    d->NewArrayString("aNames");
    d->SetArrayElement("aNames", 1, "first");
    // One character past the limit of 255: the element keeps "first" and is neither cut nor
    // cleared.
    d->SetArrayElement("aNames", 1, std::string(256, 'x').c_str());
    char back[300];
    d->GetArrayElement("aNames", 1, back);
    EXPECT_STREQ("first", back) << "a string longer than 255 characters is not set";
    d->Close();
    EXPECT_EQ(0, Dialogs().OpenCount());
}

// Records what the modal loop calls: the number of filtered events and the name of the object hit
// last.
class AskDialog : public SXDialog {
public:
    AskDialog() : SXDialog("Ask", 0) {}
    int filtered = 0;
    std::string hit;
    void EventFilter(EventRecord*, char*, unsigned char, unsigned char) override { ++filtered; }
    void HandleItemHit(char* object, unsigned char*, unsigned char*) override { hit = object; }
};

TEST_F(DialogV11Test, AModalPassNeverCallsTheFilter) {
    Dialogs().Script({kvh::DialogStep::Click("bOK", {{"vText", "typed"}})});
    AskDialog dialog;
    ASSERT_TRUE(dialog.Open(nullptr, "Ask", 0));
    // A filter is passed on purpose, so the two zero counts below show that the modal pass left it
    // out.
    EXPECT_TRUE(dialog.EventLoop(&SXDialog::DefaultDialogFilter));
    EXPECT_EQ("bOK", dialog.hit) << "the last object comes back in UTF-16";
    EXPECT_EQ(0, dialog.filtered);
    EXPECT_EQ(0, Dialogs().Last()->filterCalls);
    dialog.Close();
}

} // namespace
