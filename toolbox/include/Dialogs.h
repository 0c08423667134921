// Dialog Manager of our platform layer: standard alerts, answered by the test's script, and dialogs
// built from DLOG and DITL resources (windows whose items are controls, texts and user items).
#pragma once

#include "Controls.h"

struct OpaqueDialogPtr;
typedef OpaqueDialogPtr* DialogRef;
typedef DialogRef DialogPtr;
typedef SInt16 DialogItemIndex;
typedef SInt16 DialogItemType;
typedef Boolean (*ModalFilterProcPtr)(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;
typedef void (*UserItemProcPtr)(DialogRef theDialog, DialogItemIndex itemNo);
typedef UserItemProcPtr UserItemUPP;

// Item types of a DITL entry; itemDisable may be added to any of them.
enum : DialogItemType {
    userItem = 0,
    ctrlItem = 4,
    btnCtrl = 0,
    chkCtrl = 1,
    radCtrl = 2,
    resCtrl = 3,
    statText = 8,
    editText = 16,
    iconItem = 32,
    picItem = 64,
    itemDisable = 128,
    kButtonDialogItem = ctrlItem + btnCtrl,
    kCheckBoxDialogItem = ctrlItem + chkCtrl,
    kRadioButtonDialogItem = ctrlItem + radCtrl,
    kResourceControlDialogItem = ctrlItem + resCtrl,
    kStaticTextDialogItem = statText,
    kEditTextDialogItem = editText,
    kUserDialogItem = userItem,
};
enum { kStdOkItemIndex = 1, kStdCancelItemIndex = 2, ok = 1, cancel = 2 };
// DLOG positioning words (after the title).
enum : UInt16 {
    kWindowNoPosition = 0x0000,
    kWindowAlertPositionOnMainScreen = 0x300A,
    kWindowCenterOnMainScreen = 0x280A,
    kWindowStaggerMainScreen = 0x380A,
};

enum { kAlertStopAlert = 0, kAlertNoteAlert = 1, kAlertCautionAlert = 2, kAlertPlainAlert = 3 };
enum { kAlertStdAlertOKButton = 1, kAlertStdAlertCancelButton = 2, kAlertStdAlertOtherButton = 3 };
enum { kWindowDefaultPosition = 0 };

#pragma pack(push, 2)
struct AlertStdAlertParamRec {
    Boolean movable;
    Boolean helpButton;
    void* filterProc;
    ConstStringPtr defaultText;
    ConstStringPtr cancelText;
    ConstStringPtr otherText;
    SInt16 defaultButton;
    SInt16 cancelButton;
    UInt16 position;
};
#pragma pack(pop)

#define TB_FUNCTION TB_DECLARE
#include "lists/Dialogs.inc"
#undef TB_FUNCTION
