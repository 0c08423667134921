// Host dialogs, the dialog base and areas inside dialogs, over the host simulator (and a fake host
// where the blocks themselves are checked): the call blocks, variables and arrays, the list loaders,
// form re-styling and flags, the modal loop and a plug-in area living in a dialog.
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
#include "framework/CXAreaManager.h"
#include "framework/FourD.h"
#include "framework/dialogs/SXDialog.h"
#include "tests/support/Links.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

using Bytes = std::vector<UInt8>;

// Appends the low 16 bits with the high byte first, whatever the byte order of the machine. A
// style of -1 becomes FF FF.
void Put16(Bytes& b, int v) {
    b.push_back(UInt8(v >> 8));
    b.push_back(UInt8(v));
}
// Writes the high half first, to match Put16. Negative values are passed through UInt32, so -2 is
// stored as FF FF FF FE.
void Put32(Bytes& b, UInt32 v) {
    Put16(b, int(v >> 16));
    Put16(b, int(v & 0xFFFF));
}
// An atom is a four-character type, a 32-bit size and the data. The size leaves out the pad byte:
// three data bytes are announced as 3 but take up four.
void PutAtom(Bytes& b, const char* type, const Bytes& data) {
    b.insert(b.end(), type, type + 4);
    Put32(b, UInt32(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0xEE); // the pad byte
}
// Builds the ten data bytes of a FONT atom. The style follows four zero bytes, at offset 8.
Bytes Font(int font, int size, int style) {
    Bytes d;
    Put16(d, font);
    Put16(d, size);
    Put32(d, 0);
    Put16(d, style);
    return d;
}
// The rectangle is stored as top, left, bottom, right, 20 high and 100 wide. The name follows as a
// Pascal string, so it can have at most 255 characters.
Bytes Object(int kind, const std::string& name, int top = 10) {
    Bytes d = {UInt8(kind), 0};
    Put16(d, top);
    Put16(d, 10);
    Put16(d, top + 20);
    Put16(d, 110);
    d.push_back(UInt8(name.size()));
    d.insert(d.end(), name.begin(), name.end());
    return d;
}
// The length after FORM counts the four bytes of LAYO and the atoms, but not the eight bytes of
// FORM and the length itself.
Bytes Form(const std::vector<std::pair<const char*, Bytes>>& atoms) {
    Bytes body;
    for (auto& a : atoms)
        PutAtom(body, a.first, a.second);
    Bytes form = {'F', 'O', 'R', 'M'};
    Put32(form, UInt32(body.size() + 4));
    form.insert(form.end(), {'L', 'A', 'Y', 'O'});
    form.insert(form.end(), body.begin(), body.end());
    return form;
}

// Takes the length from the first byte, so the text needs no terminator and may contain zero
// bytes.
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// A Pascal string for passing literals to calls. The text may have at most 255 characters, and
// bytes past it are left unset. A temporary lasts only until the end of the full expression, so a
// callee must not keep the pointer.
struct PStr {
    explicit PStr(const std::string& s) {
        bytes[0] = UInt8(s.size());
        std::memcpy(bytes + 1, s.data(), s.size());
    }
    unsigned char bytes[256];
    operator unsigned char*() { return bytes; }
    operator const unsigned char*() const { return bytes; }
};

// A dialog of the tests: it records the calls of its virtual operations.
class TestDialog : public SXDialog {
public:
    explicit TestDialog(const char* form, short styleSet = 0) : SXDialog(form, styleSet) {}
    // Holds the calls in the order they came, so that one comparison checks both which operations
    // ran and their sequence.
    std::vector<std::string> log;
    // fDialog has to exist already when this runs. The value set here is looked up after Open, to
    // show that loading the form does not reset it.
    void PreLoadData() override {
        log.push_back("Pre");
        fDialog->SetLongVar("vCount", 7);
    }
    void PostLoadData() override { log.push_back("Post"); }
    void UnloadData() override { log.push_back("Unload"); }
    // The flags are logged as they stand on entry. An empty object name leaves two spaces, as in
    // "Hit  done cancelled".
    void HandleItemHit(char* object, unsigned char* done, unsigned char* cancelled) override {
        log.push_back(std::string("Hit ") + object + (*done ? " done" : "") +
                      (*cancelled ? " cancelled" : ""));
    }
    void EventFilter(EventRecord* event, char* object, unsigned char, unsigned char) override {
        log.push_back("Filter " + std::string(object) + " " + std::to_string(event->what));
    }
};

// Gives each test its own host simulator and a temporary plug-in resource file with the form
// "Plain". The FourD statics are shared by the whole process, so the ones saved in SetUp are put
// back in TearDown.
class DialogHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = 0x0810;
        // The values must be saved before the lines below overwrite them. The callback addresses
        // are not among them: they are null after a test.
        fSaved = {FourD::fVersion, FourD::fPackageResFile, FourD::fMacLowMem};
        FourD::fVersion = 0x0810;
        FourD::fCallBackAddress = &kvh_HostEntry;
        FourD::fCallBack11Address = nullptr;
        // The low-memory block as start-up gets it (the Windows builds find the window list there).
        ParameterBlock lowMem{};
        kvh_HostEntry(159, &lowMem);
        FourD::fMacLowMem = lowMem.error == noErr ? lowMem.handle : nullptr;
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a literal.
        char folder[] = "/tmp/kv_dialogs_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
        FSSpec spec;
        TBFiles_PathToFSSpec((fFolder + "/plugin.rsrc").c_str(), &spec);
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVLT"), FOUR_CHAR_CODE("rsrc"), 0);
        // The file is opened for writing as well, because the tests add their resources to it
        // while it is open.
        fResFile = FSpOpenResFile(&spec, 3);
        ASSERT_GT(fResFile, 0);
        FourD::fPackageResFile = fResFile;
        // AddForm needs the open file in fResFile, so this comes last. The objects lie 30 apart,
        // with the area's top at 100, the value the area test expects.
        AddForm("Plain", Form({{"OBJ ", Object(1, "bOK")},
                               {"OBJ ", Object(2, "bCancel", 40)},
                               {"OBJ ", Object(3, "vText", 70)},
                               {"OBJ ", Object(4, "zArea", 100)}}));
    }
    // The resource file is closed before its folder is removed, and FourD stops pointing at the
    // host entry before the simulator is destroyed.
    void TearDown() override {
        CloseResFile(fResFile);
        testsupport::RemoveTree(fFolder);
        FourD::fCallBackAddress = nullptr;
        FourD::fVersion = fSaved.version;
        FourD::fPackageResFile = fSaved.resFile;
        FourD::fMacLowMem = fSaved.lowMem;
        fHost.reset();
        TBControl_Reset();
    }

    // AddResource adds to the current resource file, so the plug-in's file is made current for the
    // call and the former one is restored afterwards. The handle then belongs to the resource file
    // and must not be disposed of here.
    void AddResourceBytes(ResType type, short id, const std::string& name, const Bytes& bytes) {
        SInt16 saved = CurResFile();
        UseResFile(fResFile);
        Handle h = NewHandle(Size(bytes.size()));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        AddResource(h, type, id, PStr(name));
        ASSERT_EQ(noErr, ResError());
        UpdateResFile(fResFile);
        UseResFile(saved);
    }
    // IDs are handed out upwards from 128 in the order of the calls. "Plain" takes the first, and
    // dialogs find their forms by name.
    void AddForm(const std::string& name, const Bytes& form) {
        AddResourceBytes(FOUR_CHAR_CODE("FO4D"), fNextFormID++, name, form);
    }
    kvh::DialogHost& Dialogs() { return kvh::Dialogs(*fHost); }
    long Calls(SInt32 selector) { return fHost->CountCalls(selector, false); }

    // An open dialog on the form "Plain" and its host record.
    FourDDialog* OpenPlain(kvh::HostDialog** record = nullptr) {
        // The context has to be made first, because the create call takes it as an argument. The
        // caller closes the returned dialog; the record is the one the host added last.
        FourDDialog* context = FourDDialog::CreateFourDDialogContext();
        FourDDialog* d =
            FourDDialog::CreateFourDDialog(PStr("Plain"), PStr("Title"), 1, 5, 0, nullptr, context);
        if (record) *record = Dialogs().Last();
        return d;
    }

    std::unique_ptr<kvh::HostSim> fHost;
    struct {
        SInt32 version;
        SInt16 resFile;
        void* lowMem;
    } fSaved{};
    std::string fFolder;
    short fResFile = 0;
    short fNextFormID = 128;
};

// Checks the parameter blocks field by field with a fake host that records each call. There is no
// real dialog, so the methods under test may only pass their pointer on.
TEST(DialogBlockTest, CallsFillTheirBlocksAsTheHostExpects) {
    FakeHost host{0x0810};
    SInt16 fileDuringCreate = -1;
    // The current resource file is sampled during the call, since afterwards it could have been
    // switched back already.
    host.onClassic = [&](SInt32 selector, ParameterBlock&) {
        if (selector == 201) fileDuringCreate = CurResFile();
        return 0;
    };
    SInt16 savedFile = FourD::fPackageResFile;
    FourD::fPackageResFile = 0; // the system file stands in for the plug-in's
    // This address is just a recognisable number to look for in the blocks; reading through it
    // would crash.
    FourDDialog* d = reinterpret_cast<FourDDialog*>(0x1234);
    Rect r = {1, 2, 3, 4};
    FourDDialog::CreateFourDDialog(PStr("Form"), PStr("Window"), 3, 9, 2, &r, d);
    const ParameterBlock& c = host.Last().classic;
    EXPECT_EQ(201, host.Last().selector);
    // Both texts were passed as Pascal strings, yet the form name arrives as a C string and the
    // window title as a Pascal string.
    EXPECT_STREQ("Form", reinterpret_cast<const char*>(c.name));
    EXPECT_EQ("Window", P(c.string));
    EXPECT_EQ(3, Field(c.shortValue));
    EXPECT_EQ(9, Field(c.param3));
    EXPECT_EQ(2, Field(c.flag));
    // The field has 32 bits, so a 64-bit address is expected cut to its low half, in the same way
    // as the handler address below.
    EXPECT_EQ(SInt32(intptr_t(&r)), Field(c.param2));
    EXPECT_EQ(0x1234, Field(c.param4));
    EXPECT_EQ(0x36353635, Field(c.longValue));
    EXPECT_EQ(0, fileDuringCreate);

    d->ModalDialog(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(SInt32(FOUR_CHAR_CODE("MACH")), Field(host.Last().classic.param3));
    EXPECT_EQ(0x1234, Field(host.Last().classic.param1));
    // Cancel and Validate are told apart by param2: 1 for cancelling, 0 for confirming.
    d->Cancel();
    EXPECT_EQ(-425, host.Last().selector);
    EXPECT_EQ(static_cast<void*>(d), Field(host.Last().classic.handle));
    EXPECT_EQ(1, Field(host.Last().classic.param2));
    d->Validate();
    EXPECT_EQ(0, Field(host.Last().classic.param2));
    int data = 0;
    d->SetAreaHandler("zArea", reinterpret_cast<void*>(&FourDDialogAreaHandler), &data);
    const ParameterBlock& h = host.Last().classic;
    EXPECT_EQ(221, host.Last().selector);
    EXPECT_STREQ("zArea", reinterpret_cast<const char*>(h.string));
    EXPECT_EQ(static_cast<void*>(&data), Field(h.handle));
    EXPECT_EQ(6642, Field(h.param2));
    EXPECT_EQ(SInt32(intptr_t(&FourDDialogAreaHandler)), Field(h.param4));
    // The handler's address travels twice, in param4 and in longValue.
    EXPECT_EQ(Field(h.param4), Field(h.longValue));
    std::string longName(200, 'n');
    d->Redraw(longName.c_str());
    // Of the 200 characters 81 are kept, and a terminator has to follow them for strlen to stop
    // there.
    EXPECT_EQ(81u, std::strlen(reinterpret_cast<const char*>(host.Last().classic.string)))
        << "a name longer than the field is cut";
    FourD::fPackageResFile = savedFile;
}

TEST(DialogBlockTest, MissingTextsAndPicturesGoAsEmptyOnes) {
    FakeHost host{0x0810};
    long textSize = -1;
    Bytes picture;
    // The handles are inspected inside the callback because those made for a call are released
    // once it returns.
    host.onClassic = [&](SInt32 selector, ParameterBlock& b) {
        Handle h = static_cast<Handle>(b.handle);
        if (selector == 308 && h) textSize = GetHandleSize(h);
        if (selector == 213 && h) picture.assign(*h, *h + GetHandleSize(h));
        return 0;
    };
    long live = TBMem_LiveHandles();
    FourDDialog* d = reinterpret_cast<FourDDialog*>(0x10);
    // textSize starts at -1, so 0 proves that the host received a real but empty handle and not a
    // null one.
    d->SetTextVar("vText", static_cast<Handle>(nullptr));
    EXPECT_EQ(0, textSize);
    d->SetPictureVar("vPict", nullptr);
    ASSERT_GE(picture.size(), 16u);
    // A null picture is replaced by a small block of at least 16 bytes, and the last six of them
    // must be zero.
    EXPECT_EQ(Bytes(6, 0), Bytes(picture.end() - 6, picture.end()));
    EXPECT_EQ(live, TBMem_LiveHandles()) << "the handles made for the calls are released";
    d->SetNumVarMinMax("vNum", 1.5, 9.5);
    // The text and picture calls came first as numbers 0 and 1, so the range takes two calls: 2
    // for the minimum and 3 for the maximum.
    ASSERT_EQ(2u, host.Count() - 2);
    double min, max;
    // The block keeps the real as raw bytes, so it is copied into a double instead of being read
    // through a cast pointer.
    std::memcpy(&min, host.At(2).classic.real.bytes, 8);
    std::memcpy(&max, host.At(3).classic.real.bytes, 8);
    EXPECT_EQ(252, host.At(2).selector);
    EXPECT_EQ(253, host.At(3).selector);
    EXPECT_EQ(1.5, min);
    EXPECT_EQ(9.5, max);
    EXPECT_EQ(1, Field(host.At(3).classic.param2));
}

// Writes each kind of variable through the dialog and reads it back, so that a mismatch between
// setter and getter shows up.
TEST_F(DialogHostTest, VariablesTravelBothWays) {
    FourDDialog* d = OpenPlain();
    ASSERT_NE(nullptr, d);
    d->SetLongVar("vLong", -5);
    EXPECT_EQ(-5, d->GetLongVar("vLong"));
    d->SetNativeRealVar("vReal", 2.25);
    EXPECT_EQ(2.25, d->GetNativeRealVar("vReal"));
    // The text is a printf-style format with its arguments, which are merged before the string
    // reaches the host.
    d->SetStringVar("vString", "%d items of %s", 3, "x");
    unsigned char s[256];
    d->GetStringVar("vString", s);
    EXPECT_EQ("3 items of x", P(s));
    d->SetTextVar("vText", "typed");
    Handle t = d->GetTextVar("vText");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("typed", std::string(*t, *t + GetHandleSize(t)));
    // GetTextVar hands over a handle that the caller has to dispose of.
    DisposeHandle(t);
    DateBlock date = {19, 12, 2026}, back{};
    d->SetDateVar("vDate", &date);
    d->GetDateVar("vDate", &back);
    EXPECT_EQ(2026, back.fYear);
    d->SetTimeVar("vTime", 3600);
    EXPECT_EQ(3600, d->GetTimeVar("vTime"));
    d->SetBooleanVar("vFlag", true);
    EXPECT_TRUE(d->GetBooleanVar("vFlag"));
    EXPECT_FALSE(d->GetBooleanVar("vMissing")) << "an error answers false";
    d->Close();
}

TEST_F(DialogHostTest, LongStringElementsGoThroughATextHandle) {
    FourDDialog* d = OpenPlain();
    d->NewArrayString("aNames");
    long live = TBMem_LiveHandles();
    // 255 is the longest text that one length byte can count. It goes out as a string by selector
    // 229, and one character more switches to a text handle and selector 332.
    std::string s255(255, 'a'), s256(256, 'b');
    d->SetArrayElement("aNames", 1, s255.c_str());
    EXPECT_EQ(1, Calls(229));
    EXPECT_EQ(0, Calls(332));
    d->SetArrayElement("aNames", 2, s256.c_str());
    EXPECT_EQ(1, Calls(332));
    // The handle made for the long text has to be released once the host has taken it.
    EXPECT_EQ(live, TBMem_LiveHandles());
    char back[300];
    d->GetArrayElement("aNames", 1, back);
    EXPECT_EQ(s255, back);
    d->Close();
}

TEST_F(DialogHostTest, FindInArraySearchesFromElementZeroToTheLast) {
    FourDDialog* d = OpenPlain();
    d->NewArrayLong("aLongs");
    // Element 0 is left unset and reads as 0, which is why the search for 0 below finds it.
    for (long i = 1; i <= 3; ++i)
        d->SetArrayElement("aLongs", i, i * 10);
    fHost->ClearCalls();
    EXPECT_EQ(3, d->FindInArray("aLongs", 30L));
    EXPECT_EQ(0, d->FindInArray("aLongs", 0L)) << "element 0 is searched too";
    EXPECT_EQ(-1, d->FindInArray("aLongs", 40L));
    // Each element compared costs one host call: 30 is found at element 3 after four, 0 at once
    // after one, and 40 is missed after four.
    EXPECT_EQ(4 + 1 + 4, Calls(219));
    d->NewArrayString("aNames");
    d->SetArrayElement("aNames", 1, static_cast<const unsigned char*>(PStr("one")));
    d->SetArrayElement("aNames", 2, static_cast<const unsigned char*>(PStr("two")));
    EXPECT_EQ(2, d->FindInArray("aNames", static_cast<const unsigned char*>(PStr("two"))));
    // Strings have to match as a whole; the beginning of "two" is not enough.
    EXPECT_EQ(-1, d->FindInArray("aNames", static_cast<const unsigned char*>(PStr("tw"))));
    d->Close();
}

TEST_F(DialogHostTest, KVPLListsFillBothArraysAndStopAtADamagedEntry) {
    // A string list: a 16-bit count of 1, then the Pascal string "Label".
    Bytes strings = {0, 1, 5, 'L', 'a', 'b', 'e', 'l'};
    AddResourceBytes(FOUR_CHAR_CODE("STR#"), 11570, "", strings);
    Bytes list;
    // The list starts with a 16-bit count. Each entry is a 32-bit value followed by its label as a
    // Pascal string.
    Put16(list, 3);
    Put32(list, 7);
    // The label is the eight characters ":11570,1", which refer to string 1 of list 11570, the one
    // added above.
    list.insert(list.end(), {8, ':', '1', '1', '5', '7', '0', ',', '1'});
    Put32(list, UInt32(-2));
    list.insert(list.end(), {3, 't', 'w', 'o'});
    Put32(list, 9);
    // The length byte promises ten characters but three remain, so the entry is dropped although
    // the count includes it.
    list.insert(list.end(), {10, 'c', 'u', 't'}); // the label runs past the end
    AddResourceBytes(FOUR_CHAR_CODE("KVPL"), 300, "", list);
    Bytes empty;
    Put16(empty, 0);
    AddResourceBytes(FOUR_CHAR_CODE("KVPL"), 301, "", empty);

    kvh::HostDialog* host = nullptr;
    FourDDialog* d = OpenPlain(&host);
    d->LoadLongAndStringArraysFromKVPLResource("aValues", "aLabels", 300);
    // The three elements are the unused element 0 and the two intact entries.
    ASSERT_EQ(3u, host->arrays["aValues"].elements.size());
    EXPECT_EQ(7, host->arrays["aValues"].elements[1].longint);
    EXPECT_EQ(-2, host->arrays["aValues"].elements[2].longint);
    EXPECT_EQ("Label", host->arrays["aLabels"].elements[1].text) << "resource references are resolved";
    EXPECT_EQ("two", host->arrays["aLabels"].elements[2].text);

    d->LoadLongAndStringArraysFromKVPLResource("aNone", "", 301);
    EXPECT_EQ(0, d->GetArraySize("aNone"));
    EXPECT_EQ(0u, host->arrays.count("")) << "an unnamed array is not declared";
    // Resource 302 does not exist and is treated like an empty list.
    d->LoadLongAndStringArraysFromKVPLResource("aMissing", "aMissingLabels", 302);
    EXPECT_EQ(0, d->GetArraySize("aMissingLabels"));
    d->Close();
}

TEST_F(DialogHostTest, StringListsLoadAsNumbersOrStrings) {
    // The two Pascal strings "42" and "-7", so the same list can be loaded as numbers and as text.
    Bytes strings = {0, 2, 2, '4', '2', 2, '-', '7'};
    AddResourceBytes(FOUR_CHAR_CODE("STR#"), 400, "", strings);
    kvh::HostDialog* host = nullptr;
    FourDDialog* d = OpenPlain(&host);
    d->LoadLongArrayFromResource("aNums", 400);
    d->LoadStringArrayFromResource("aTexts", 400);
    d->LoadTextArrayFromResource("aHost", 400);
    EXPECT_EQ(42, host->arrays["aNums"].elements[1].longint);
    EXPECT_EQ(-7, host->arrays["aNums"].elements[2].longint);
    EXPECT_EQ("-7", host->arrays["aTexts"].elements[2].text);
    EXPECT_EQ("42", host->arrays["aHost"].elements[1].text) << "the plug-in's file is current for the host";
    d->Close();
}

TEST_F(DialogHostTest, FormsAreReStyledAndTheirFlagsRead) {
    // A style set with style 4: Helvetica 14 on this platform.
    Bytes styles(4 + 376, 0);
    SInt16 one = 1, id = 4;
    // The count and the style's id are copied in the machine's own byte order, unlike the
    // big-endian numbers of the form.
    std::memcpy(&styles[0], &one, 2);
    std::memcpy(&styles[4 + 32], &id, 2);
#if defined(KV_TARGET_WIN)
    const size_t platformStyle = 4 + 172;
#else
    const size_t platformStyle = 4 + 240;
#endif
    const char helvetica[] = "\x09Helvetica";
    // Copies ten bytes: the length byte 9 and the nine letters, without the C terminator.
    std::memcpy(&styles[platformStyle], helvetica, 10);
    styles[platformStyle + 66] = 14;
    AddResourceBytes(FOUR_CHAR_CODE("Stlx"), 900, "", styles);
    Bytes flag(17, 0);
    // The flag words are big-endian: bytes 13 and 14 give 0x1234, bytes 15 and 16 give 5.
    flag[13] = 0x12;
    flag[14] = 0x34;
    flag[16] = 0x05;
    Bytes odd = {1, 2, 3}; // an odd atom: the next one starts after its pad byte
    AddForm("Styled", Form({{"FONT", Font(3, 12, -1)},
                            {"XTRA", odd},
                            {"FONT", Font(3, 12, 4)},
                            {"FONT", Font(3, 10, 8)},
                            {"FLAG", flag}}));
    // With style set 900, style 4 is found and becomes Helvetica 14, font 21. Style 8 is not in
    // the set, so its font and size stay and only the style turns to -1. A font already at -1 is
    // left alone, and set 0 changes nothing.
    struct Case {
        short styleSet;
        std::vector<std::vector<int>> fonts; // font, size, style as the host read them
    } cases[] = {
        {900, {{3, 12, -1}, {21, 14, -1}, {3, 10, -1}}},
        {0, {{3, 12, -1}, {3, 12, 4}, {3, 10, 8}}},
    };
    for (const Case& c : cases) {
        TestDialog dialog("Styled", c.styleSet);
        // The flags are available before Open, since the constructor already scans the form.
        EXPECT_EQ(0x1234, dialog.fFlagWord1);
        EXPECT_EQ(5, dialog.fFlagWord2);
        ASSERT_TRUE(dialog.Open(nullptr, static_cast<const char*>(nullptr), 0));
        kvh::HostDialog* host = Dialogs().Last();
        ASSERT_EQ(3u, host->fonts.size());
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(c.fonts[i][0], host->fonts[i].font) << c.styleSet << " font " << i;
            EXPECT_EQ(c.fonts[i][1], host->fonts[i].size) << c.styleSet << " font " << i;
            EXPECT_EQ(c.fonts[i][2], host->fonts[i].style) << c.styleSet << " font " << i;
        }
        EXPECT_EQ("Styled", host->title) << "no title: the form's name";
        dialog.Close();
        EXPECT_EQ(nullptr, dialog.fForm);
    }
}

TEST_F(DialogHostTest, AFormThatIsNotAFormIsNotScanned) {
    // The flag bytes are all 1, so a scan of this form would give a nonzero flag word.
    Bytes bad = Form({{"FLAG", Bytes(17, 1)}});
    // Byte 4 is the high byte of the length after FORM, so the form claims over two billion bytes.
    bad[4] = 0x7F; // a length beyond the resource
    AddForm("Damaged", bad);
    TestDialog dialog("Damaged");
    EXPECT_EQ(0, dialog.fFlagWord1);
    // A form that is not found leaves fForm null without failing the constructor; the failure is
    // reported by Open.
    TestDialog missing("Nowhere");
    EXPECT_EQ(nullptr, missing.fForm);
    fHost->ClearCalls();
    EXPECT_FALSE(missing.Open(nullptr, "Title", 0)) << "the host has no such form";
    EXPECT_EQ(nullptr, missing.fDialog);
    EXPECT_FALSE(missing.EventLoop(nullptr));
    EXPECT_EQ(0, Calls(203)) << "no modal pass without a dialog";
}

TEST_F(DialogHostTest, TheModalLoopRunsUntilTheUserConfirmsOrCancels) {
    struct Case {
        // The user's actions in order. A click may first put text into variables, as typing would.
        std::vector<kvh::DialogStep> steps;
        bool confirmed;
        // Each click passes the event filter before its hit is handled. UnloadData runs only after
        // confirming, so the cancelled cases have no "Unload". Without steps the loop still ends
        // as cancelled, with an empty object name and no filter call.
        std::vector<std::string> log;
    } cases[] = {
        {{kvh::DialogStep::Click("vText", {{"vText", "abc"}}), kvh::DialogStep::Click("bOK")},
         true,
         {"Pre", "Post", "Filter vText 1", "Hit vText", "Filter bOK 1", "Hit bOK done", "Unload"}},
        {{kvh::DialogStep::Click("bCancel")},
         false,
         {"Pre", "Post", "Filter bCancel 1", "Hit bCancel done cancelled"}},
        {{}, false, {"Pre", "Post", "Hit  done cancelled"}},
    };
    for (const Case& c : cases) {
        // The script has to be in place before EventLoop, which takes its steps from the host.
        Dialogs().Script(c.steps);
        TestDialog dialog("Plain");
        ASSERT_TRUE(dialog.Open(nullptr, "Ask", 0));
        kvh::HostDialog* host = Dialogs().Last();
        EXPECT_EQ(7, host->variables["vCount"].longint) << "variables set before the form loads stay";
        // The host's dialog leads back to the C++ object; a null context, checked at the end,
        // leads to none.
        EXPECT_EQ(&dialog, SXDialog::GetSXDialogFromContext(dialog.fDialog));
        EXPECT_EQ(1, dialog.GetProcess());
        EXPECT_EQ(c.confirmed, dialog.EventLoop(nullptr));
        EXPECT_EQ(c.log, dialog.log);
        dialog.Close();
        // The host's record outlives the closed dialog, so its state can still be read here.
        EXPECT_FALSE(host->open);
    }
    EXPECT_EQ(0, Dialogs().OpenCount());
    EXPECT_EQ(nullptr, SXDialog::GetSXDialogFromContext(nullptr));
}

// An area kind for a dialog: it records the events it sees.
class DialogArea : public CXArea {
public:
    // The members are static because the area has been deleted by the time the test looks at them.
    static inline int sDeleted = 0;
    static inline UInt16 sLastEvent = 0xFFFF;
    ~DialogArea() override { ++sDeleted; }
    // The true returned here is what SendAreaEvent reports back to the test.
    bool DoMouseDown(EventRecord*) override {
        sLastEvent = 1;
        return true;
    }
};
class DialogAreaManager : public CXAreaManager {
public:
    // The new area is not deleted by the test; it goes when its dialog closes.
    CXArea* CreateArea() override { return new DialogArea; }
};

TEST_F(DialogHostTest, APluginAreaLivesInItsDialogObject) {
    DialogAreaManager manager;
    kvh::HostDialog* host = nullptr;
    FourDDialog* d = OpenPlain(&host);
    // The counter keeps its value between runs in one process, so it is reset before the area is
    // made.
    DialogArea::sDeleted = 0;
    CXArea* area = d->SetupPluginArea("zArea", &manager, 6);
    ASSERT_NE(nullptr, area);
    EXPECT_TRUE(area->fInited) << "the null event ran the first-event set-up";
#if defined(KV_TARGET_WIN32)
    EXPECT_EQ(reinterpret_cast<WindowRef>(GetWindowPort(host->window)), area->fWindow);
#else
    EXPECT_EQ(host->window, area->fWindow);
#endif
    EXPECT_EQ(d, area->fDialog);
    // The last argument of SetupPluginArea arrives as fTable, while fPage stays 0.
    EXPECT_EQ(6, area->fParams.fTable);
    EXPECT_EQ(0, area->fParams.fPage);
    EXPECT_EQ(100, area->fAreaRect.top);
    EXPECT_EQ(1u, manager.CountAreas());
    EventRecord click{};
    click.what = 1;
    EXPECT_TRUE(Dialogs().SendAreaEvent(*host, "zArea", click));
    EXPECT_EQ(1, DialogArea::sLastEvent);
    // Without a manager there is nothing to create an area, so the answer is null.
    EXPECT_EQ(nullptr, d->SetupPluginArea("zArea", nullptr, 0));
    d->Close();
    EXPECT_EQ(1, DialogArea::sDeleted) << "closing the dialog closes its area";
    EXPECT_EQ(0u, manager.CountAreas());
}

// The set-up has to give up cleanly when there is no window: no handle stays allocated and no area
// is left with the manager.
TEST_F(DialogHostTest, AnAreaNeedsTheDialogsWindow) {
    DialogAreaManager manager;
    FourDDialog* context = FourDDialog::CreateFourDDialogContext();
    long live = TBMem_LiveHandles();
    EXPECT_EQ(nullptr, context->SetupPluginArea("zArea", &manager, 0)) << "a context has no window";
    EXPECT_EQ(live, TBMem_LiveHandles());
    EXPECT_EQ(0u, manager.CountAreas());
    // A context has to be closed by its maker even if no dialog was created from it.
    context->Close();
}

} // namespace
