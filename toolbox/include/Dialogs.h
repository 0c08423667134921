// Dialog Manager of our platform layer: standard alerts, answered by the test's script.
#pragma once

#include "ToolboxBinding.h"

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
