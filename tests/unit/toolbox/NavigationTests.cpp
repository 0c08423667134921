// Navigation Services and Apple event descriptors: scripted open and save dialogs, the filter
// procedure called for each item of the folder shown, and the set-location and set-selection controls.
#include <cstring>
#include <vector>

#include "FilesTests.h"
#include "Dialogs.h"
#include "MacMemory.h"
#include "Navigation.h"

using filestest::NameOf;

namespace {

// Passed as NavGetFile's last argument and handed back to LoggingFilter as ud, so it must outlive
// that call. asked and modes grow together, one entry for each call of the filter, and hide names
// the one item to be kept out of the list.
struct FilterLog {
    std::vector<std::string> asked;
    std::vector<NavFilterModes> modes;
    std::string hide;
};

// Answering false keeps the item out of the dialog's list, true lets it in. Each question is
// logged before the answer, so hidden items are counted in asked as well.
Boolean LoggingFilter(AEDesc* item, void* info, void* ud, NavFilterModes mode) {
    auto* log = static_cast<FilterLog*>(ud);
    FSSpec spec;
    EXPECT_EQ(typeFSS, item->descriptorType);
    // The spec is copied out of the handle at once, so no pointer into a block that may move is
    // kept. The fixed size relies on the descriptor being typeFSS, checked just above.
    std::memcpy(&spec, *item->dataHandle, sizeof spec);
    EXPECT_NE(nullptr, info);
    log->asked.push_back(NameOf(spec));
    log->modes.push_back(mode);
    return NameOf(spec) != log->hide;
}

// location and selection must be filled in before the dialog runs, because StartEvents reads them
// at kNavCBStart. messages keeps each message in order of arrival, which lets a test check the
// first and the last.
struct StartControl {
    FSSpec location;
    FSSpec selection;
    std::vector<NavEventCallbackMessage> messages;
};

// Logs every message, then acts on kNavCBStart alone, where it sets the folder first and the
// selected file second.
void StartEvents(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud) {
    auto* control = static_cast<StartControl*>(ud);
    control->messages.push_back(message);
    if (message != kNavCBStart) return;
    AEDesc where;
    // ASSERT_EQ in a void function only returns from that function, so a failure here skips the
    // controls but the dialog and the test go on.
    ASSERT_EQ(noErr, AECreateDesc(typeFSS, &control->location, sizeof(FSSpec), &where));
    EXPECT_EQ(noErr, NavCustomControl(cb->context, kNavCtlSetLocation, &where));
    AEDisposeDesc(&where);
    AEDescList list;
    ASSERT_EQ(noErr, AECreateList(nullptr, 0, false, &list));
    // Index 0 appends to the list. The selection control takes a list even for a single file,
    // where the location control above takes a plain descriptor.
    ASSERT_EQ(noErr, AEPutPtr(&list, 0, typeFSS, &control->selection, sizeof(FSSpec)));
    EXPECT_EQ(noErr, NavCustomControl(cb->context, kNavCtlSetSelection, &list));
    AEDisposeDesc(&list);
}

// A save dialog's client: asks for a 200 by 40 area, adds a button and a text, renames the file.
struct CustomClient {
    // The rectangle as it came with each kNavCBCustomize, stored before the client alters it, so
    // the offers can be compared round by round.
    std::vector<Rect> offered;
    // Starts at -1, which no dialog item has, so a control that never wrote it would show up in
    // the test.
    DialogItemIndex first = -1;
    std::string nameAtStart;
    std::vector<DialogItemIndex> clicked;
    Rect buttonBox = {0, 0, 0, 0};
    // Starts as noErr, so the paramErr expected at the end of the test can only come from
    // OpenDialogAdds having run.
    OSErr openDialogAdd = noErr;
};

// Makes a fresh handle on each call, and the caller disposes of it. The bytes are static and are
// copied into it.
Handle TwoItems() {
    static const UInt8 ditl[] = {0x00, 0x01, 0, 0, 0, 0, 0, 4,  0, 0, 0, 24, 0, 80,  4,    2,
                                 'G',  'o',  0, 0, 0, 0, 0, 30, 0, 0, 0, 50, 0, 190, 0x88, 0};
    Handle h = nullptr;
    PtrToHand(ditl, &h, sizeof ditl);
    return h;
}

// Plays the client through the dialog's life: it sizes the area on kNavCBCustomize, adds its items
// and renames the file on kNavCBStart, and changes both items on a mouse click. Findings go into
// the CustomClient for the test to check afterwards.
void CustomEvents(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud) {
    auto* client = static_cast<CustomClient*>(ud);
    // The window may be null, and then there is no dialog to ask for. Only the start and click
    // branches use the dialog.
    DialogRef dialog = cb->window ? GetDialogFromWindow(cb->window) : nullptr;
    if (message == kNavCBCustomize) {
        client->offered.push_back(cb->customRect);
        // Only right and bottom move, so the corner that was offered stays put. An offer of 100 by
        // 20 becomes 200 by 40; when that size is offered back, the same sums leave it unchanged.
        cb->customRect.right = SInt16(cb->customRect.left + 200);
        cb->customRect.bottom = SInt16(cb->customRect.top + 40);
    } else if (message == kNavCBStart) {
        Handle items = TwoItems();
        EXPECT_EQ(noErr, NavCustomControl(cb->context, kNavCtlAddControlList, items));
        // The client frees its handle straight away, though the items are still used by the click
        // branch and by the test's later checks.
        DisposeHandle(items);
        // Dialog item numbers count the dialog's own items too, so the client's are reached as an
        // offset from first: with 2, the button is item 3 and the text is item 4.
        EXPECT_EQ(noErr, NavCustomControl(cb->context, kNavCtlGetFirstControlID, &client->first));
        Str255 name;
        EXPECT_EQ(noErr, NavCustomControl(cb->context, kNavCtlGetEditFileName, name));
        // A Pascal string: the length is in byte 0 and the characters start at byte 1, with no
        // terminator to rely on.
        client->nameAtStart.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        // The length byte stands in a literal of its own, because a hex escape takes in every hex
        // digit after it and would swallow the d of doc.
        UInt8 renamed[] = "\x07"
                          "doc.bin";
        EXPECT_EQ(noErr, NavCustomControl(cb->context, kNavCtlSetEditFileName, renamed));
        // Characters 0 up to but not including 3, which is the "doc" of the new name.
        ControlEditTextSelectionRec range = {0, 3};
        EXPECT_EQ(noErr, NavCustomControl(cb->context, kNavCtlSelectEditFileName, &range));
        DialogItemType type;
        Handle item;
        GetDialogItem(dialog, DialogItemIndex(client->first + 1), &type, &item, &client->buttonBox);
    } else if (message == kNavCBEvent && cb->eventData.eventDataParms.event &&
               cb->eventData.eventDataParms.event->what == mouseDown) {
        // itemHit is numbered across the whole dialog, so a click scripted on the client's item 1
        // arrives here as 3.
        client->clicked.push_back(cb->eventData.itemHit);
        ControlRef button = nullptr;
        GetDialogItemAsControl(dialog, cb->eventData.itemHit, &button);
        // Makes the button inactive, which the test later sees as button.active being false.
        HiliteControl(button, kControlInactivePart);
        DialogItemType type;
        Handle text;
        Rect box;
        GetDialogItem(dialog, DialogItemIndex(client->first + 2), &type, &text, &box);
        SetDialogItemText(text, reinterpret_cast<ConstStr255Param>("\x07"
                                                                   "clicked"));
    }
}

// Tries to add items at the start of a dialog and keeps the result instead of checking it here,
// since the test expects a refusal.
void OpenDialogAdds(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud) {
    if (message != kNavCBStart) return;
    Handle items = TwoItems();
    static_cast<CustomClient*>(ud)->openDialogAdd =
        NavCustomControl(cb->context, kNavCtlAddControlList, items);
    DisposeHandle(items);
}

// Collects the names the dialog listed, in its order. The index runs from 1 to the count, and an
// entry whose name can't be read is left out.
std::vector<std::string> Listed() {
    std::vector<std::string> names;
    char name[256];
    for (long i = 1; i <= TBNav_ListedCount(); ++i)
        if (TBNav_ListedName(i, name, sizeof name)) names.push_back(name);
    return names;
}

} // namespace

class NavigationTest : public filestest::TestVolume {};

TEST_F(NavigationTest, OpenDialogAsksTheFilterAboutEachItemAndListsWhatItShows) {
    WriteFile("a.mov", "x");
    WriteFile("b.txt", "y");
    MakeFolder("sub");
    // The script calls come before NavGetFile because the dialog runs from start to finish inside
    // that call.
    TBNav_ScriptFolder(fRoot.c_str());
    TBNav_ScriptChoose(PathOf("a.mov").c_str());
    FilterLog log;
    log.hide = "b.txt";
    NavReplyRecord reply;
    NavDialogOptions options;
    ASSERT_EQ(noErr, NavGetDefaultDialogOptions(&options));
    options.dialogOptionFlags = 0x43;
    ASSERT_EQ(noErr, NavGetFile(nullptr, &reply, &options, nullptr, nullptr, LoggingFilter, nullptr, &log));
    // Three questions for two files and a folder: the filter is asked about folders as well, and
    // about b.txt although it ends up hidden.
    EXPECT_EQ(3u, log.asked.size());
    for (NavFilterModes mode : log.modes)
        EXPECT_EQ(kNavFilteringBrowserList, mode);
    std::vector<std::string> listed = Listed();
    EXPECT_EQ(2u, listed.size());
    EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), "b.txt"));
    ASSERT_TRUE(reply.validRecord);
    long count = 0;
    ASSERT_EQ(noErr, AECountItems(&reply.selection, &count));
    ASSERT_EQ(1, count);
    FSSpec chosen;
    Size actual = 0;
    // The keyword and the actual type are not wanted, so null is passed for both; the size is
    // asked for to show that a whole FSSpec came back.
    ASSERT_EQ(noErr,
              AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, nullptr, &chosen, sizeof chosen, &actual));
    EXPECT_EQ(Size(sizeof chosen), actual);
    EXPECT_EQ("a.mov", NameOf(chosen));
    NavDialogOptions seen;
    ASSERT_TRUE(TBNav_LastOptions(&seen));
    EXPECT_EQ(0x43u, UInt32(seen.dialogOptionFlags));
    // The reply holds the selection list, so it is disposed of only after the spec has been copied
    // out.
    EXPECT_EQ(noErr, NavDisposeReply(&reply));
}

TEST_F(NavigationTest, SeveralFilesOnlyWhenTheOptionsAllowThem) {
    WriteFile("a.mov", "x");
    WriteFile("b.mov", "y");
    // The two values differ in bit 0x80 alone. Both files are scripted in each round, so with the
    // bit clear one comes back, and with it set both do.
    for (UInt32 flags : {0x43u, 0xC3u}) {
        TBNav_ScriptChoose(PathOf("a.mov").c_str());
        TBNav_ScriptChoose(PathOf("b.mov").c_str());
        NavDialogOptions options;
        NavGetDefaultDialogOptions(&options);
        options.dialogOptionFlags = flags;
        NavReplyRecord reply;
        ASSERT_EQ(noErr, NavGetFile(nullptr, &reply, &options, nullptr, nullptr, nullptr, nullptr, nullptr));
        long count = 0;
        AECountItems(&reply.selection, &count);
        EXPECT_EQ(flags == 0xC3u ? 2 : 1, count) << flags;
        NavDisposeReply(&reply);
    }
}

TEST_F(NavigationTest, CancelGivesAnInvalidReplyAndEndsTheEventProcedure) {
    TBNav_ScriptCancel();
    StartControl control{};
    control.location = SpecOf("");
    WriteFile("c.mov", "x");
    control.selection = SpecOf("c.mov");
    NavReplyRecord reply;
    EXPECT_EQ(userCanceledErr,
              NavGetFile(nullptr, &reply, nullptr, StartEvents, nullptr, nullptr, nullptr, &control));
    EXPECT_FALSE(reply.validRecord);
    ASSERT_FALSE(control.messages.empty());
    // Start comes first and terminate last even when the user cancels, so a client can do its
    // clean-up on kNavCBTerminate.
    EXPECT_EQ(kNavCBStart, control.messages.front());
    EXPECT_EQ(kNavCBTerminate, control.messages.back());
    char path[1024];
    ASSERT_TRUE(TBNav_LastSelection(path, sizeof path));
    EXPECT_EQ(PathOf("c.mov"), std::string(path));
    ASSERT_TRUE(TBNav_LastLocation(path, sizeof path));
    EXPECT_EQ(fRoot, std::string(path));
    EXPECT_EQ(1u, Listed().size()) << "the folder set at the start is the one listed";
    // No script at all: the dialog is cancelled too.
    EXPECT_EQ(userCanceledErr,
              NavGetFile(nullptr, &reply, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // One count for each NavGetFile call of this test, cancelled or not.
    EXPECT_EQ(2, TBNav_DialogCount());
}

TEST_F(NavigationTest, SaveDialogAnswersTheFileToCreate) {
    // new.mov is never written to the volume: the save dialog answers where a file is to go, not
    // one that exists.
    TBNav_ScriptChoose(PathOf("new.mov").c_str());
    NavReplyRecord reply;
    ASSERT_EQ(noErr, NavPutFile(nullptr, &reply, nullptr, nullptr, FOUR_CHAR_CODE("MooV"),
                                FOUR_CHAR_CODE("TVOD"), nullptr));
    ASSERT_TRUE(reply.validRecord);
    FSSpec spec;
    ASSERT_EQ(noErr,
              AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, nullptr, &spec, sizeof spec, nullptr));
    EXPECT_EQ("new.mov", NameOf(spec));
    NavDisposeReply(&reply);
}

TEST_F(NavigationTest, SaveDialogSizesTheCustomAreaAndShowsTheItemsItsClientAdds) {
    CustomClient client;
    NavDialogOptions options;
    NavGetDefaultDialogOptions(&options);
    // Eight bytes are the length byte and the seven characters of doc.txt; the literal's closing
    // zero is left behind.
    std::memcpy(options.savedFileName,
                "\x07"
                "doc.txt",
                8);
    TBNav_ScriptCustomArea(100, 20);
    // Custom clicks count the client's own items from 1, so this is the button.
    TBNav_ScriptCustomClick(1, 0);
    TBNav_ScriptCustomClick(9, 0); // no such item: not sent
    TBNav_ScriptChoose(PathOf("").c_str());
    NavReplyRecord reply;
    ASSERT_EQ(noErr, NavPutFile(nullptr, &reply, &options, CustomEvents, 0, 0, &client));
    FSSpec spec;
    ASSERT_EQ(noErr,
              AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, nullptr, &spec, sizeof spec, nullptr));
    // The edit field held doc.txt at the start and the client changed it to doc.bin, so the
    // renamed form must come back.
    EXPECT_EQ("doc.bin", NameOf(spec)) << "a folder chosen saves under the dialog's name";
    NavDisposeReply(&reply);

    ASSERT_EQ(2u, client.offered.size()) << "offered the script's area, then what the client asked";
    EXPECT_EQ(100, client.offered[0].right - client.offered[0].left);
    EXPECT_EQ(200, client.offered[1].right - client.offered[1].left);
    Rect area;
    long rounds = 0;
    ASSERT_TRUE(TBNav_LastCustomArea(&area, &rounds));
    EXPECT_EQ(40, area.bottom - area.top);
    // The first round grows the area from 100 to 200 wide; the second gets the same answer as its
    // offer, and that ends the bargaining.
    EXPECT_EQ(2, rounds);
    EXPECT_EQ(2, client.first) << "the dialog's own items come first";
    EXPECT_EQ(area.top + 4, client.buttonBox.top) << "items are laid out in the custom area";
    EXPECT_EQ(area.left, client.buttonBox.left);
    EXPECT_EQ("doc.txt", client.nameAtStart);
    EXPECT_EQ((std::vector<DialogItemIndex>{3}), client.clicked);
    char name[64];
    short start = -1, end = -1;
    ASSERT_TRUE(TBNav_LastEditName(name, sizeof name, &start, &end));
    EXPECT_STREQ("doc.bin", name);
    EXPECT_EQ(0, start);
    EXPECT_EQ(3, end);
    TBNavCustomItem button, text;
    ASSERT_TRUE(TBNav_LastCustomItem(1, &button));
    ASSERT_TRUE(TBNav_LastCustomItem(2, &text));
    // The refused lookup is given text again, so the check on text.text below also needs a failed
    // call to leave its output alone.
    EXPECT_FALSE(TBNav_LastCustomItem(3, &text));
    EXPECT_STREQ("Go", button.text);
    EXPECT_FALSE(button.active);
    EXPECT_STREQ("clicked", text.text);
    EXPECT_EQ(0, TBDialogs_LiveDialogs()) << "the dialog's window goes with it";

    // An open dialog has no custom area to add items to.
    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr,
              NavGetFile(nullptr, &reply, nullptr, OpenDialogAdds, nullptr, nullptr, nullptr, &client));
    EXPECT_EQ(paramErr, client.openDialogAdd);
}

TEST_F(NavigationTest, DescriptorsCoerceOnlyToTheirOwnTypeAndBadListsAreRefused) {
    FSSpec spec = SpecOf("");
    AEDesc desc, coerced;
    ASSERT_EQ(noErr, AECreateDesc(typeFSS, &spec, sizeof spec, &desc));
    ASSERT_EQ(noErr, AECoerceDesc(&desc, typeFSS, &coerced));
    // Coercing to the same type still makes a copy with a handle of its own, so both descriptors
    // need disposing.
    EXPECT_NE(desc.dataHandle, coerced.dataHandle);
    EXPECT_EQ(0, std::memcmp(*coerced.dataHandle, &spec, sizeof spec));
    AEDesc other;
    EXPECT_EQ(errAECoercionFail, AECoerceDesc(&desc, FOUR_CHAR_CODE("alis"), &other));
    // A failed coercion leaves a null handle, which is why other is missing from the disposal loop
    // below.
    EXPECT_EQ(nullptr, other.dataHandle);
    // Starts at 5 so that the 0 afterwards proves the failed call wrote it.
    long count = 5;
    EXPECT_EQ(errAEWrongDataType, AECountItems(&desc, &count)) << "not a list";
    EXPECT_EQ(0, count);
    // A list whose item claims more bytes than the list holds.
    AEDescList list;
    AECreateList(nullptr, 0, false, &list);
    AEPutPtr(&list, 0, typeFSS, &spec, sizeof spec);
    EXPECT_EQ(errAEBadListItem, AEGetNthPtr(&list, 2, typeFSS, nullptr, nullptr, nullptr, 0, nullptr));
    // Cuts the block short while the item inside still claims a full FSSpec. The count then
    // refuses the whole list, not just that item.
    SetHandleSize(list.dataHandle, 20);
    EXPECT_EQ(errAEWrongDataType, AECountItems(&list, &count));
    for (AEDesc* d : {&desc, &coerced, &list})
        AEDisposeDesc(d);
    EventRecord event{};
    event.what = 23;
    AEProcessAppleEvent(&event);
    EXPECT_EQ(1, TBAE_ProcessedEvents());
}
