// Progress windows built from the plug-in's dialogs: the movie progress window driven through a
// ProgressState (opened, updated, polled for a cancel and closed by the movie progress procedure), and
// on the Mac the self-contained CProgressDialog with a progress-bar control and Carbon-event cancel.
#pragma once

#include "Dialogs.h"

enum { kMovieProgressDialogID = 11567, kProgressDialogID = 11568 };

// The movie progress window: NULL dialog while closed; fraction done as Fixed (0x10000 the whole task).
struct ProgressState {
    DialogRef fDialog;
    Fixed fFraction;
};

// Moves the rectangle on the main screen keeping its size (the alert position puts it a fifth down).
void CenterRectOnScreen(Rect* r, Boolean horizontally, Boolean vertically, Boolean alertPosition);

void OpenProgressDialog(ProgressState* state);
void UpdateProgress(ProgressState* state, Fixed fraction, ConstStr255Param text);
void DrawProgressBar(ProgressState* state);
void CheckProgressDialogEvents(ProgressState* state, Boolean* cancelled);
void CloseProgressDialog(ProgressState* state);

// The resource file that holds CProgressDialog's window.
extern SInt16 gResFileRef;
void ProgressInit(SInt16 resFile);
#if defined(KV_TARGET_WIN32)
// The 32-bit Windows start: the plug-in's module and the host's main window.
extern void* gProgressModule;
extern void* gProgressHostWindow;
void ProgressInit(void* module, void* hostWindow);
#endif

#if !defined(KV_TARGET_WIN)
class CProgressDialog {
public:
    CProgressDialog();
    virtual ~CProgressDialog();
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // fraction: Fixed, -1 for an indeterminate bar.
    virtual void Update(long fraction, ConstStr255Param text);
    virtual Boolean Canceled();

    void SetTitle(const char* title);
    void SetTitle(ConstStr255Param title);
    Boolean NeedsUpdate();
    void OpenDialog();

    static OSStatus EventHandlerProc(EventHandlerCallRef call, EventRef event, void* userData);

private:
    void UpdateMac(long fraction, ConstStr255Param text);
    Boolean CanceledMac();
    void OpenDialogMac();

    Str255 fTitle;
    UInt32 fOpenDelay;
    UInt32 fStartTick;
    UInt32 fLastUpdateTick;
    UInt32 fLastCancelPollTick;
    Boolean fCanceled;
    DialogRef fDialog;
    EventHandlerUPP fEventHandlerProc;
    EventHandlerRef fEventHandler;
};
#endif
