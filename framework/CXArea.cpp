// The plug-in area base: the first-event set-up, the per-event dispatch and its answers, field
// binding, invalidation, and the page state of areas shown inside host dialogs.
#include <cstring>

#include "Events.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "TextUtils.h"
#include "framework/utils/WindowInval.h"
#include "framework/CXArea.h"
#include "framework/FourD.h"
#include "framework/dialogs/FourDDialog.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/StringUtils.h"

namespace {

// Event codes that HandleEvent looks for in event->what. Codes 31 to 34 have no names of their own
// and are reached as kUndo + 1 to kUndo + 4.
enum : UInt16 {
    kNullEvent = 0,
    kMouseDown = 1,
    kKeyDown = 3,
    kAutoKey = 5,
    kUpdate = 6,
    kCursor = 18,
    kSelectRequest = 20,
    kSelect = 21,
    kDeselect = 22,
    kScroll = 25,
    kPrintFrame = 27,
    kPrintSize = 28,
    kPrintBand = 29,
    kUndo = 30,
    kSelectAll = 35,
    kScrollWheel = 39,
    kInstallMenus = 40,
    kDeInstallMenus = 41,
    kMenuCommand = 42,
    kSetupMenus = 43,
    kDataToField = 70,
    kPageChange = 71,
    kCanAcceptDrag = 80,
    kDrop = 82,
    kIgnored84 = 84,
    kMenuIcon = 604,
};

const unsigned char kStandaloneAreaName[] = "\x08__zone__";
const short kHostTitleList = 163;
const short kStandaloneTitleItem = 2;
const short kDoubleClickSlop = 4;

// Host table and field names have at most 31 characters.
void CopyStr31(const unsigned char* src, unsigned char* dst) {
    // A 40-character name is cut to its first 31, so the length byte and text never exceed the 32
    // bytes of a Str31.
    UInt8 n = src[0] > 31 ? 31 : src[0];
    dst[0] = n;
    std::memcpy(dst + 1, src + 1, n);
}

} // namespace

// Two fields start at -1 on purpose: fCompositing to mean that the window has not been asked yet,
// and fLastRecord so that a first record number such as 0 counts as a change and is loaded.
CXArea::CXArea()
    : fInited(false), fPort(nullptr), fWindow(nullptr),
#if defined(KV_TARGET_WIN32)
      fHWND(nullptr),
#endif
      fDialog(nullptr), fAreaRect{0, 0, 0, 0}, fParams(), fBackRGB{0xFFFF, 0xFFFF, 0xFFFF}, fForeRGB{0, 0, 0},
      fBoundTable(0), fBoundField(0), fBoundFieldType(0), fTableName{0}, fFieldName{0}, fLastRecord(-1),
      fStandalone(false), fSelected(false), fVisible(false), fHandled(false), fLastClick{0, 0},
      fLastClickTime(0), fProcess(0), fNesting(0), fCompositing(-1), fPendingInvalidations(0) {
    std::memset(&fParams, 0, sizeof fParams);
}

// The port and window are borrowed, so they are forgotten here and not disposed of.
CXArea::~CXArea() {
    fPort = nullptr;
    fWindow = nullptr;
}

void CXArea::GetAreaName(unsigned char* name) const {
    CopyPStr(fParams.fName, name);
}

// Takes over the creation record but keeps the fPort already in fParams. The copy is shallow:
// fProperties still points at the caller's memory. Clearing fInited makes the next HandleEvent run
// FirstEvent, where the port and window are found.
void CXArea::InitArea(AreaParams* params) {
    GrafPtr keep = fParams.fPort;
    fParams = *params;
    fParams.fPort = keep;
    fInited = false;
    if (fParams.fTable > 0) {
        unsigned char tableName[256], fieldName[256];
        short field = 0, type = -1;
        CheckDatabaseFieldForArea(fParams.fTable, fParams.fName, tableName, fieldName, &field, &type);
        if (field > 0) {
            fBoundTable = fParams.fTable;
            fBoundField = field;
            fBoundFieldType = type;
            CopyStr31(tableName, fTableName);
            CopyStr31(fieldName, fFieldName);
        }
    }
    fProcess = FourD::CurrentProcess();
}

// Builds the full field name and looks it up: table "People" and area "Notes" give
// "[People]Notes_", and fieldName becomes "Notes_". The field and type are written only after both
// lookups succeed. The table name may already be filled in when the field is still 0, so callers
// must test the field.
void CheckDatabaseFieldForArea(short table, unsigned char* areaName, unsigned char* tableName,
                               unsigned char* fieldName, short* field, short* type) {
    tableName[0] = 0;
    fieldName[0] = 0;
    *field = 0;
    *type = -1;
    if (table <= 0 || FourD::GetFileName(table, tableName) != noErr) return;
    unsigned char full[256];
    full[0] = 0;
    CatPStr(reinterpret_cast<const unsigned char*>("\x01["), full);
    CatPStr(tableName, full);
    CatPStr(reinterpret_cast<const unsigned char*>("\x01]"), full);
    CatPStr(areaName, full);
    CatPStr(reinterpret_cast<const unsigned char*>("\x01_"), full);
    short foundTable = 0, foundField = 0, foundType = -1;
    if (FourD::GetFileFieldNum(full, &foundTable, &foundField) != noErr) return;
    if (FourD::GetFieldType(table, foundField, &foundType) != noErr) return;
    *field = foundField;
    *type = foundType;
    CopyPStr(areaName, fieldName);
    CatPStr(reinterpret_cast<const unsigned char*>("\x01_"), fieldName);
}

// Loads only when the record has changed: after record 7, another 7 returns early and 8 loads.
// Record -3 is loaded on every call, since its number alone cannot show a change.
void CXArea::HandleDataFromField() {
    if (fBoundField < 1) return;
    long record = -1;
    FourD::RecordNumber(short(fBoundTable), &record);
    if (record == fLastRecord && record != -3) return;
    // Stored before the load, so that an override of LoadDataFromField gets the new number from
    // GetRecordNum.
    fLastRecord = SInt32(record);
    LoadDataFromField();
}

void CXArea::HandleDataToField() {
    if (fBoundField > 0) UnloadDataToField();
}

void CXArea::InitAreaPort(GrafPtr port, Rect* rect) {
    fPort = port;
#if defined(KV_TARGET_WIN32)
    // The host's ports are its windows on Windows.
    fWindow = reinterpret_cast<WindowRef>(port);
    // While printing, no native window is looked up and fHWND keeps its earlier value.
    if (!fParams.fPrinting && port) fHWND = FourD::MacPortToHWND(port);
#else
    fWindow = port ? GetWindowFromPort(port) : nullptr;
#endif
    fDialog = fWindow ? FourD::GetFourDDialogFromWindow(fWindow) : nullptr;
    SetupAreaRect(rect);
    // From version 11 the area is recognised by its name in process 1; before that, by sitting in
    // an external window of process 1. EqualString is told to ignore case but to respect
    // diacritical marks.
    bool test = FourD::IsVersion11OrLater()
                    ? fParams.fProcess == 1 && EqualString(fParams.fName, kStandaloneAreaName, false, true)
                    : InExternalWindow() && fParams.fProcess == 1;
    if (!test || !fWindow) return;
    unsigned char prefix[256] = {0}, title[256] = {0};
    GetIndString(prefix, kHostTitleList, kStandaloneTitleItem);
    GetWTitle(fWindow, title);
    // Cutting the title to the prefix's length turns the comparison into a "starts with" test:
    // with a 4-character prefix, only the first 4 characters of a longer title count. A shorter
    // title cannot match and leaves fStandalone alone.
    if (title[0] >= prefix[0]) {
        title[0] = prefix[0];
        fStandalone = EqualString(title, prefix, false, true);
    }
}

// Repaints from the idle event in a compositing window while invalidations are pending. The base
// DoDraw resets the count; an override that leaves it above zero is drawn again at each idle
// event.
void CXArea::DoIdle() {
    if (IsCompositingMode() && fPendingInvalidations > 0) {
        SPortSetter port(fPort);
        DoDraw();
    }
}

void CXArea::DoCursor(Point*) {
    InitCursor();
}

// A null rect means the whole area. Nothing is recorded for a hidden area or one without a port.
void CXArea::DoInvalAreaRect(Rect* rect) {
    if (!fPort || !fVisible) return;
    Rect r = rect ? *rect : fAreaRect;
    // Negative insets enlarge the rectangle by one pixel on each side: 10..50 becomes 9..51.
    InsetRect(&r, -1, -1);
    {
        SPortSetter port(fPort);
        if (fWindow) InvalidateWindowRect(fWindow, &r);
    }
    ++fPendingInvalidations;
}

// The creation flag counts only for an area on a host form; external and standalone windows turn
// dragging off whatever the flag says. IsDroppable follows the same rule.
bool CXArea::IsDraggable() {
    return fParams.fDraggable && !InExternalWindow() && !InStandaloneWindow();
}

bool CXArea::IsDroppable() {
    return fParams.fDroppable && !InExternalWindow() && !InStandaloneWindow();
}

// Compares the event with the previous click, so it must be called from within DoMouseDown, before
// HandleEvent overwrites fLastClick. From (100, 50), a click at (104, 47) is near enough, while
// one at (105, 50) is not. The unsigned time difference stays right when the tick counter wraps.
bool CXArea::IsDoubleClick(EventRecord* event) {
    int dh = event->where.h - fLastClick.h;
    int dv = event->where.v - fLastClick.v;
    if (dh < 0) dh = -dh;
    if (dv < 0) dv = -dv;
    return dh <= kDoubleClickSlop && dv <= kDoubleClickSlop &&
           UInt32(event->when - fLastClickTime) <= GetDblTime();
}

void CXArea::SetupAreaRect(Rect* rect) {
    if (rect && !EqualRect(rect, &fAreaRect)) fAreaRect = *rect;
}

// Only answers whether selection is possible; fSelected changes later, with the kSelect event.
void CXArea::TestArea(EventRecord* event) {
    event->message = CanBeSelected() ? UInt32(kAreaAnswerCanSelect) : 0;
}

bool CXArea::IsCompositingMode() {
#if defined(KV_TARGET_WIN32)
    return false;
#else
    // The answer is cached after the first successful query. Without a window, or when the query
    // fails, it is false for this call only and the window is asked again next time.
    if (fCompositing >= 0) return fCompositing != 0;
    WindowAttributes attributes = 0;
    if (!fWindow || GetWindowAttributes(fWindow, &attributes) != noErr) return false;
    fCompositing = (attributes & kWindowCompositingAttribute) ? 1 : 0;
    return fCompositing != 0;
#endif
}

// Moves the area to another page of its dialog; without a dialog the call does nothing, and even
// fPage is kept. Page 0 shows on every page. The switch hooks run only when visibility really
// changes, so repeating the same page is harmless.
void CXArea::_SetAreaPage(long page) {
    if (!fDialog) return;
    fParams.fPage = SInt16(page);
    if (page == 0 || page == fDialog->CurrentPage()) {
        if (!fVisible) {
            fVisible = true;
            DoSwitchPageIn();
        }
    } else if (fVisible) {
        fVisible = false;
        DoSwitchPageOut();
    }
}

// One-time set-up, run before the first event is dispatched. The port, rectangle and field data
// are ready before the page hook, so overrides of DoSwitchPageIn can use them. On a form, an area
// of page 3 starts hidden, while one of page 0 or 1 starts visible.
void CXArea::FirstEvent(Rect* rect) {
    GrafPtr current = nullptr;
    GetPort(&current);
    if (InExternalWindow() || InStandaloneWindow())
        fVisible = true;
    else
        fVisible = fParams.fPage > 0 ? fParams.fPage == 1 : true;
    InitAreaPort(current, rect);
    HandleDataFromField();
    if (fVisible)
        DoSwitchPageIn();
    else
        DoSwitchPageOut();
    fInited = true;
}

// fHandled, which an override may set during the event, outranks the returned result. A plain true
// leaves the message as the host sent it; a plain false writes kAreaAnswerNotHandled.
void CXArea::AnswerInput(EventRecord* event, bool result) {
    if (fHandled)
        event->message = kAreaAnswerHandled;
    else if (!result)
        event->message = kAreaAnswerNotHandled;
}

void CXArea::HandleEvent(EventRecord* event, Rect* rect) {
    if (!fInited) FirstEvent(rect);
    // Cleared for each event so that an earlier answer cannot leak into this one.
    fHandled = false;
    ++fNesting;
    switch (event->what) {
    case kNullEvent:
        DoIdle();
        break;
    case kMouseDown: {
        // The click is recorded only after DoMouseDown returns, because IsDoubleClick needs the
        // previous click there.
        bool r = DoMouseDown(event);
        fLastClick = event->where;
        fLastClickTime = event->when;
        AnswerInput(event, r);
        break;
    }
    case kKeyDown:
    case kAutoKey:
        AnswerInput(event, DoKeyEvent(event));
        break;
    case kScrollWheel:
        // The wheel delta is the signed low word of the message: 0xFFFD becomes -3.
        AnswerInput(
            event, DoScrollWheelEvent(event->where, long(SInt16(event->message & 0xFFFF)), event->modifiers));
        break;
    case kUpdate: {
        SetupAreaRect(rect);
        RGBColor rgb;
        // A colour that cannot be converted leaves the previous RGB value in use.
        if (FourD::GetRGBColor(fParams.fBackColor, &rgb) == noErr) fBackRGB = rgb;
        if (FourD::GetRGBColor(fParams.fForeColor, &rgb) == noErr) fForeRGB = rgb;
        if (event->when == 2) HandleDataFromField();
        if (fParams.fPrinting)
            DoPrint();
        else
            DoDraw();
        break;
    }
    case kCursor:
        DoCursor(&event->where);
        break;
    case kSelectRequest:
        TestArea(event);
        break;
    case kSelect:
        // Set before the hook, so DoSelect already sees the area as selected.
        fSelected = true;
        DoSelect();
        event->message = 0;
        break;
    case kDeselect:
        // An area may refuse to lose the selection; it then stays selected and the hook is
        // skipped.
        if (CanDeSelect()) {
            fSelected = false;
            DoDeSelect();
            event->message = 0;
        } else {
            event->message = kAreaAnswerKeepSelection;
        }
        break;
    case kScroll:
        SetupAreaRect(rect);
        DoScroll(rect);
        break;
    case kPrintFrame:
        // Brings the field data up to date first, so the frame decision is made for the current
        // record.
        HandleDataFromField();
        event->message = PrintVariableFrame() ? UInt32(kAreaAnswerPrintFrame) : 0;
        break;
    case kPrintSize:
        SetupAreaRect(rect);
        event->message = UInt32(GetPrintSize());
        break;
    case kPrintBand:
        PrintBand(rect);
        break;
    case kUndo:
        DoUndo();
        break;
    case kUndo + 1:
        DoCut();
        break;
    case kUndo + 2:
        DoCopy();
        break;
    case kUndo + 3:
        DoPaste();
        break;
    case kUndo + 4:
        DoClear();
        break;
    case kSelectAll:
        DoSelectAll();
        break;
    case kInstallMenus:
        InstallMenus();
        break;
    case kDeInstallMenus:
        DeInstallMenus();
        break;
    case kMenuCommand:
        // The menu is in the high word and the item in the low word: 0x00810002 gives menu 129,
        // item 2.
        DoMenuCommand(short(SInt32(event->message) >> 16), short(event->message & 0xFFFF));
        break;
    case kSetupMenus:
        DoSetupMenus(reinterpret_cast<MenuRef>(uintptr_t(event->message)));
        break;
    case kDataToField:
        HandleDataToField();
        break;
    case kPageChange:
        // An area of page 0 belongs to no single page, so it keeps its visibility. For an area of
        // page 2, a `when` of 2 shows it and 3 hides it. Unlike _SetAreaPage, this runs the hook
        // even if visibility stays the same, so overrides must bear repeated calls.
        if (fParams.fPage == 0) break;
        if (SInt32(event->when) == fParams.fPage) {
            fVisible = true;
            DoSwitchPageIn();
        } else {
            fVisible = false;
            DoSwitchPageOut();
        }
        break;
    case kCanAcceptDrag:
        // The answer goes into modifiers and is inverted: 0 accepts the drag, 1 refuses it.
        event->modifiers =
            CanAcceptDrag(reinterpret_cast<PA_DragAndDropInfo*>(uintptr_t(event->message))) ? 0 : 1;
        break;
    case kDrop:
        DoDrop(reinterpret_cast<PA_DragAndDropInfo*>(uintptr_t(event->message)));
        break;
    case kIgnored84:
    case kMenuIcon:
        break;
    default:
        event->message = kAreaAnswerNotHandled;
        break;
    }
    --fNesting;
}
