// The area properties dialog: pop-ups stand for property values through parallel value lists, the
// event list is a list of names with a "+" mark and a hidden 0/1 value per row.
#include "movie/dialogs/KavimoPropsDialog.h"

#include <cstring>

#include "framework/FourD.h"
#include "movie/area/CKavimoArea.h"

namespace {

// Edits an area's property record through a form. DoPropertiesDialog unpacks the container into a
// local record, runs the form on it and packs it back once the user confirms. PostLoadData copies
// the record into form variables and UnloadData copies them back, so a change to one usually needs
// the matching change in the other. Pop-ups and event rows are parallel arrays joined by a 1-based
// index: the value at index i belongs to the label at index i. Clicks handled by HandleItemHit
// change form variables, not the record.
const short kDialogStyleSet = 27000;
const short kDialogTitles = 24101;
const short kPropsTitleItem = 1;
const char kPropsFormName[] = "KV_Area_Props";

const short kTabLabels = 11570;
const short kPlacementLabels = 11571;
const short kPlacementValues = 11572;
const short kPartLabels = 11573;
const short kPartValues = 11574;
const short kCustomLabels = 11575;
const short kCustomValues = 11576;
const short kEventNames = 11577;
const short kEventCodes = 11578;

// Both marks are Pascal strings, whose first byte is the length: this one holds a single
// character, and kNoMark is empty.
const unsigned char kMark[] = {1, '+'};
const unsigned char kNoMark[] = {0};

// Copies a Pascal string, cut to 31 characters, so the target needs 32 bytes. A source of length
// 40 arrives with length byte 31 and its first 31 characters; a null source gives an empty string.
void CopyName(unsigned char* to, const unsigned char* from) {
    UInt8 n = from ? from[0] : 0;
    if (n > 31) n = 31;
    to[0] = n;
    if (n) std::memcpy(to + 1, from + 1, n);
}

} // namespace

// The name members point at string literals and need no freeing. The record is kept by pointer,
// not copied, so it must outlive the dialog's use of it.
SKavimoPropsDialog::SKavimoPropsDialog(const char* formName, KavimoPropsDlogParams* params)
    : SXDialog(formName, kDialogStyleSet), fTabName("__kv_prop_tab"), fAreaNameName("__kv_prop_var_s"),
      fPlacementPopupName("__kv_prop_placement_p"), fPlacementValuesName("__kv_prop_placement_vals"),
      fFrameName("__kv_prop_frame_c"), fControllerName("__kv_prop_controller_c"),
      fBadgeName("__kv_prop_badge_c"), fLoopName("__kv_prop_loop_c"), fPalindromeName("__kv_prop_palin_c"),
      fAllFramesName("__kv_prop_all_frames_c"), fSelectionName("__kv_prop_selection_c"),
      fKeysName("__kv_prop_keys_c"), fDragName("__kv_prop_drag_c"), fEditName("__kv_prop_edit_c"),
      fSpeakerPopupName("__kv_prop_speaker_p"), fSpeakerValuesName("__kv_prop_speaker_val"),
      fStepPopupName("__kv_prop_step_p"), fStepValuesName("__kv_prop_step_val"),
      fBackPopupName("__kv_prop_back_p"), fBackValuesName("__kv_prop_back_val"),
      fZoomPopupName("__kv_prop_zoom_p"), fZoomValuesName("__kv_prop_zoom_val"),
      fHotSpotPopupName("__kv_prop_hotspot_p"), fHotSpotValuesName("__kv_prop_hotspot_val"),
      fMovePopupName("__kv_prop_move_p"), fMoveValuesName("__kv_prop_move_val"),
      fHelpPopupName("__kv_prop_help_p"), fHelpValuesName("__kv_prop_help_val"),
      fHotNamesPopupName("__kv_prop_hotnames_p"), fHotNamesValuesName("__kv_prop_hotnames_val"),
      fCustomPopupName("__kv_prop_custom_p"), fCustomValuesName("__kv_prop_custom_val"),
      fHandlerName("__kv_prop_handler"), fEventNamesName("__kv_prop_evt_names"),
      fEventIDsName("__kv_prop_evt_ids"), fEventValuesName("__kv_prop_evt_vals"),
      fEventCheckName("__kv_prop_evt_check"), fOKName("__kv_prop_ok"), fEnterName("__kv_prop_enter"),
      fParams(params) {}

SKavimoPropsDialog::~SKavimoPropsDialog() {}

void SKavimoPropsDialog::SetArrayIndexByLookup(const char* popup, const char* values, long value) {
    if (!fDialog) return;
    long count = fDialog->GetArraySize(values);
    long index = 0;
    // The !index test ends the scan at the first match: with values 4, 7, 7 and a wanted value of
    // 7, index becomes 2.
    for (long i = 1; i <= count && !index; ++i) {
        long element = 0;
        fDialog->GetArrayElement(values, i, &element);
        if (element == value) index = i;
    }
    // An unmatched value selects entry 1, or 0 when the pop-up is empty. If the selection stays at
    // entry 1, PopupValue later answers that entry's value, not the unmatched one.
    if (!index) index = fDialog->GetArraySize(popup) > 0 ? 1 : 0;
    fDialog->SetLongVar(popup, index);
}

// Both arrays must be loaded before the lookup, which searches the values and measures the labels.
// The two resources must list their entries in the same order.
void SKavimoPropsDialog::LoadPopup(const char* popup, const char* values, short labelsID, short valuesID,
                                   long value) {
    fDialog->LoadTextArrayFromResource(popup, labelsID);
    fDialog->LoadLongArrayFromResource(values, valuesID);
    SetArrayIndexByLookup(popup, values, value);
}

// Reverses SetArrayIndexByLookup by turning the selected index back into a value. With values 0,
// 2, 3, index 2 gives 2, while index 0 or 4 gives the fallback.
long SKavimoPropsDialog::PopupValue(const char* popup, const char* values, long fallback) {
    // A selection outside the value list (no entry chosen) keeps what the record had.
    long index = fDialog->GetLongVar(popup);
    if (index < 1 || index > fDialog->GetArraySize(values)) return fallback;
    long value = fallback;
    fDialog->GetArrayElement(values, index, &value);
    return value;
}

// The names and the marks are separate arrays, each with its own selected row, so both are reset;
// 0 means no row.
void SKavimoPropsDialog::DeselectEvents() {
    fDialog->SetLongVar(fEventNamesName, 0);
    fDialog->SetLongVar(fEventCheckName, 0);
}

void SKavimoPropsDialog::PostLoadData() {
    if (!fDialog || !fParams) return;
    const KavimoProps& p = fParams->props;
    // Paired with EndUpdateVars at the end. The null checks come first so that an early return
    // cannot leave the pair open.
    fDialog->BeginUpdateVars();
    fDialog->LoadTextArrayFromResource(fTabName, kTabLabels);
    fDialog->SetLongVar(fTabName, 1);
    fDialog->SetStringVar(fAreaNameName, fParams->name);
    LoadPopup(fPlacementPopupName, fPlacementValuesName, kPlacementLabels, kPlacementValues, p.placement);
    fDialog->SetLongVar(fFrameName, p.frame == 1 ? 1 : 0);
    fDialog->SetLongVar(fControllerName, p.controllerVisible);
    fDialog->SetLongVar(fBadgeName, p.badge);
    // One looping value is spread over two check boxes: 0 clears both, 1 sets loop alone and 2
    // sets both. UnloadData joins them again.
    fDialog->SetLongVar(fLoopName, p.looping != 0 ? 1 : 0);
    fDialog->SetLongVar(fPalindromeName, p.looping == 2 ? 1 : 0);
    fDialog->SetLongVar(fAllFramesName, p.playAllFrames);
    fDialog->SetLongVar(fSelectionName, p.playSelection);
    fDialog->SetLongVar(fKeysName, p.keys);
    fDialog->SetLongVar(fDragName, p.drag);
    fDialog->SetLongVar(fEditName, p.editing);
    LoadPopup(fSpeakerPopupName, fSpeakerValuesName, kPartLabels, kPartValues, p.speakerButton);
    LoadPopup(fStepPopupName, fStepValuesName, kPartLabels, kPartValues, p.stepButtons);
    LoadPopup(fBackPopupName, fBackValuesName, kPartLabels, kPartValues, p.vrBackButton);
    LoadPopup(fZoomPopupName, fZoomValuesName, kPartLabels, kPartValues, p.vrZoomButtons);
    LoadPopup(fHotSpotPopupName, fHotSpotValuesName, kPartLabels, kPartValues, p.vrHotSpotButton);
    LoadPopup(fMovePopupName, fMoveValuesName, kPartLabels, kPartValues, p.vrTranslateButton);
    LoadPopup(fHelpPopupName, fHelpValuesName, kPartLabels, kPartValues, p.vrHelpText);
    LoadPopup(fHotNamesPopupName, fHotNamesValuesName, kPartLabels, kPartValues, p.vrHotSpotNames);
    LoadPopup(fCustomPopupName, fCustomValuesName, kCustomLabels, kCustomValues, p.customButton);
    fDialog->SetStringVar(fHandlerName, p.eventMethod);

    fDialog->LoadTextArrayFromResource(fEventNamesName, kEventNames);
    fDialog->LoadLongArrayFromResource(fEventIDsName, kEventCodes);
    // These two arrays are created here, not loaded from resources, because their contents are
    // worked out from the event mask below.
    fDialog->NewArrayLong(fEventValuesName);
    fDialog->NewArrayText(fEventCheckName);
    long rows = fDialog->GetArraySize(fEventIDsName);
    for (long row = 1; row <= rows; ++row) {
        long code = -1;
        fDialog->GetArrayElement(fEventIDsName, row, &code);
        // The code is a bit number in the mask: a mask of 5 turns on codes 0 and 2. The range test
        // must come before the shift, since shifting a 32-bit value by a negative count or by 32
        // or more is undefined.
        bool on = code >= 0 && code < 32 && (UInt32(p.eventMask) >> code) & 1;
        // The 0/1 value is what UnloadData reads; the mark is for display, so the two must be
        // written together.
        fDialog->SetArrayElement(fEventValuesName, row, long(on ? 1 : 0));
        fDialog->SetArrayElement(fEventCheckName, row, on ? kMark : kNoMark);
    }
    DeselectEvents();
    long tabs = fDialog->GetArraySize(fTabName);
    // Array indexes start at 1, so the size is also the index of the last tab label, the one
    // removed here.
    if (tabs > 0) fDialog->DeleteArrayElements(fTabName, tabs, 1);
    // These two controls are disabled but still filled above, because UnloadData reads them back
    // into the record like the others.
    fDialog->SetVarEnabled(fEditName, false);
    fDialog->SetVarEnabled(fCustomPopupName, false);
    fDialog->EndUpdateVars();
}

// Shows a warning and nothing more: it returns no verdict, so a missing method does not stop the
// click from being accepted.
void SKavimoPropsDialog::WarnOfMissingMethod() {
    unsigned char method[256];
    method[0] = 0;
    fDialog->GetStringVar(fHandlerName, method);
    if (method[0] > 31) method[0] = 31; // the name the record will hold
    // An empty name means that no handler is wanted, and a nonzero ID means that the method was
    // found; neither needs a warning.
    if (!method[0] || FourD::GetMethodID(method) != 0) return;
    // Room for 31 characters and the terminating zero that %s needs. The cut to 31 above is what
    // keeps the copy within bounds.
    char name[32];
    std::memcpy(name, method + 1, method[0]);
    name[method[0]] = 0;
    FourD::AlertV6("Warning: Event handler method \"%s\" does not exist.", name);
}

// Takes the row from whichever of the two lists was clicked, then flips the value and its mark
// together.
void SKavimoPropsDialog::ToggleEventRow(const char* list) {
    long row = fDialog->GetLongVar(list);
    fDialog->BeginUpdateVars();
    // A click that selects no row gives 0, which skips the change but still clears the selection
    // below.
    if (row >= 1 && row <= fDialog->GetArraySize(fEventValuesName)) {
        long value = 0;
        fDialog->GetArrayElement(fEventValuesName, row, &value);
        value = value ? 0 : 1;
        fDialog->SetArrayElement(fEventValuesName, row, value);
        fDialog->SetArrayElement(fEventCheckName, row, value ? kMark : kNoMark);
    }
    // This must follow the reading of row, because it sets the clicked list's selection to 0.
    DeselectEvents();
    fDialog->EndUpdateVars();
}

// Objects are recognised by comparing variable names as text. The two flag parameters are unnamed
// and never written, so this handler itself neither closes the form nor keeps it open.
void SKavimoPropsDialog::HandleItemHit(char* object, unsigned char*, unsigned char*) {
    if (!object || !fDialog) return;
    if (!std::strcmp(object, fOKName) || !std::strcmp(object, fEnterName))
        WarnOfMissingMethod();
    else if (!std::strcmp(object, fEventCheckName) || !std::strcmp(object, fEventNamesName))
        ToggleEventRow(object);
}

// Writes the form back over the record. The area name is shown by PostLoadData but not read here,
// so params.name keeps its earlier text.
void SKavimoPropsDialog::UnloadData() {
    if (!fDialog || !fParams) return;
    KavimoProps& p = fParams->props;
    p.placement = SInt32(PopupValue(fPlacementPopupName, fPlacementValuesName, p.placement));
    p.frame = fDialog->GetLongVar(fFrameName) == 1 ? 1 : 0;
    p.controllerVisible = SInt32(fDialog->GetLongVar(fControllerName));
    p.badge = SInt32(fDialog->GetLongVar(fBadgeName));
    p.playAllFrames = SInt32(fDialog->GetLongVar(fAllFramesName));
    p.playSelection = SInt32(fDialog->GetLongVar(fSelectionName));
    p.keys = SInt32(fDialog->GetLongVar(fKeysName));
    p.drag = SInt32(fDialog->GetLongVar(fDragName));
    p.editing = SInt32(fDialog->GetLongVar(fEditName));
    bool loop = fDialog->GetLongVar(fLoopName) != 0, palindrome = fDialog->GetLongVar(fPalindromeName) != 0;
    // Palindrome counts only together with loop: both set give 2, loop alone gives 1, and
    // palindrome alone gives 0.
    p.looping = loop ? (palindrome ? 2 : 1) : 0;
    p.speakerButton = SInt32(PopupValue(fSpeakerPopupName, fSpeakerValuesName, p.speakerButton));
    p.stepButtons = SInt32(PopupValue(fStepPopupName, fStepValuesName, p.stepButtons));
    p.vrBackButton = SInt32(PopupValue(fBackPopupName, fBackValuesName, p.vrBackButton));
    p.vrZoomButtons = SInt32(PopupValue(fZoomPopupName, fZoomValuesName, p.vrZoomButtons));
    p.vrHotSpotButton = SInt32(PopupValue(fHotSpotPopupName, fHotSpotValuesName, p.vrHotSpotButton));
    p.vrTranslateButton = SInt32(PopupValue(fMovePopupName, fMoveValuesName, p.vrTranslateButton));
    p.vrHelpText = SInt32(PopupValue(fHelpPopupName, fHelpValuesName, p.vrHelpText));
    p.vrHotSpotNames = SInt32(PopupValue(fHotNamesPopupName, fHotNamesValuesName, p.vrHotSpotNames));
    p.customButton = SInt32(PopupValue(fCustomPopupName, fCustomValuesName, p.customButton));
    unsigned char method[256];
    method[0] = 0;
    fDialog->GetStringVar(fHandlerName, method);
    CopyName(p.eventMethod, method);
    // The mask is rebuilt from zero, so a bit whose code has no row in the list is dropped. Rows
    // switched on for codes 0 and 2 give 1 | 4 = 5.
    UInt32 mask = 0;
    long rows = fDialog->GetArraySize(fEventValuesName);
    for (long row = 1; row <= rows; ++row) {
        // Both are reset for each row, so nothing carries over from the row before; a code left at
        // -1 fails the range test.
        long value = 0, code = -1;
        fDialog->GetArrayElement(fEventValuesName, row, &value);
        fDialog->GetArrayElement(fEventIDsName, row, &code);
        if (value && code >= 0 && code < 32) mask |= UInt32(1) << code;
    }
    p.eventMask = SInt32(mask);
}

// The name and rectangle may be null and are copied into the local record. They are inputs only:
// the properties are what goes back, and they go into the container.
Boolean CKavimoArea::DoPropertiesDialog(QTAtomContainer container, unsigned char* name, Rect* rect) {
    if (!container) return false;
    // The record inside sits at a multiple of 4: the property readers take its fields as longs.
    alignas(4) KavimoPropsDlogParams params;
    // Clearing first gives every field a known start, including the rectangle when rect is null.
    std::memset(&params, 0, sizeof params);
    CopyName(params.name, name);
    if (rect) params.rect = *rect;
    CKavimoAreaProps::UnpackPropertiesFromContainer(container, &params.props);
    SKavimoPropsDialog dialog(kPropsFormName, &params);
    bool confirmed = false;
    if (dialog.fDialog) {
        unsigned char title[256];
        FourD::GetPluginSprIndString(title, kDialogTitles, kPropsTitleItem);
        if (dialog.Open(nullptr, title, 0)) {
            confirmed = dialog.EventLoop(nullptr);
            dialog.Close();
            // Packing relies on UnloadData having already moved the form's values into params. On
            // any other path the container is not written.
            if (confirmed) CKavimoAreaProps::PackPropertiesIntoContainer(&params.props, container);
        }
    }
    return confirmed;
}
