// The movie area's properties dialog of the form editor: the plug-in's form "KV_Area_Props" shows the
// area's properties record, and a confirmed dialog writes the record back into the area's container.
#pragma once

#include "AtomContainers.h"
#include "MacTypes.h"
#include "framework/dialogs/SXDialog.h"
#include "movie/area/KavimoProps.h"

#pragma pack(push, 2)
struct KavimoPropsDlogParams {
    Str31 name; // the area's name, at most 31 characters
    Rect rect;
    KavimoProps props;
};
#pragma pack(pop)
static_assert(sizeof(KavimoPropsDlogParams) == 152, "KavimoPropsDlogParams");

class SKavimoPropsDialog : public SXDialog {
public:
    SKavimoPropsDialog(const char* formName, KavimoPropsDlogParams* params);
    ~SKavimoPropsDialog() override;

    void HandleItemHit(char* object, unsigned char* done, unsigned char* cancelled) override;
    void PostLoadData() override;
    void UnloadData() override;

    // Selects the first pop-up entry whose value is `value` (the first entry when none is).
    void SetArrayIndexByLookup(const char* popup, const char* values, long value);

    const char* fTabName;
    const char* fAreaNameName;
    const char* fPlacementPopupName;
    const char* fPlacementValuesName;
    const char* fFrameName;
    const char* fControllerName;
    const char* fBadgeName;
    const char* fLoopName;
    const char* fPalindromeName;
    const char* fAllFramesName;
    const char* fSelectionName;
    const char* fKeysName;
    const char* fDragName;
    const char* fEditName;
    const char* fSpeakerPopupName;
    const char* fSpeakerValuesName;
    const char* fStepPopupName;
    const char* fStepValuesName;
    const char* fBackPopupName;
    const char* fBackValuesName;
    const char* fZoomPopupName;
    const char* fZoomValuesName;
    const char* fHotSpotPopupName;
    const char* fHotSpotValuesName;
    const char* fMovePopupName;
    const char* fMoveValuesName;
    const char* fHelpPopupName;
    const char* fHelpValuesName;
    const char* fHotNamesPopupName;
    const char* fHotNamesValuesName;
    const char* fCustomPopupName;
    const char* fCustomValuesName;
    const char* fHandlerName;
    const char* fEventNamesName;
    const char* fEventIDsName;
    const char* fEventValuesName;
    const char* fEventCheckName;
    const char* fOKName;
    const char* fEnterName;
    KavimoPropsDlogParams* fParams;

private:
    void LoadPopup(const char* popup, const char* values, short labelsID, short valuesID, long value);
    long PopupValue(const char* popup, const char* values, long fallback);
    void DeselectEvents();
    void ToggleEventRow(const char* list);
    void WarnOfMissingMethod();
};

// CKavimoArea::DoPropertiesDialog runs the dialog on a container: true when the designer confirmed it
// and the container was rewritten; false (the container untouched) when cancelled or when the form
// cannot be shown.
