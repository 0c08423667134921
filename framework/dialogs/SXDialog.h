// The base of the plug-in's modal dialogs: a host form shipped as the plug-in's 'FO4D' resource of the
// same name, re-styled for the platform, opened through the host, run in a modal loop and closed. A
// subclass fills the form's variables, reacts to object hits and reads the answers back.
#pragma once

#include "MacTypes.h"
#include "MacWindows.h"
#include "framework/dialogs/FourDDialog.h"

class SXDialog {
public:
    typedef long (*AtomCallback)(unsigned long type, char* data, unsigned long length, void* refcon);

    SXDialog(char const* formName, short kind, long option, short styleSet);
    SXDialog(char const* formName, short styleSet);
    virtual ~SXDialog();
    SXDialog(const SXDialog&) = delete;
    SXDialog& operator=(const SXDialog&) = delete;

    virtual void Close();
    virtual void HandleItemHit(char*, unsigned char*, unsigned char*) {}
    virtual void EventFilter(EventRecord*, char*, unsigned char, unsigned char) {}
    virtual void PreLoadData() {}
    virtual void PostLoadData() {}
    virtual void UnloadData() {}

    bool Open(Rect* rect, char const* title, unsigned char flag);
    bool Open(Rect* rect, unsigned char* title, unsigned char flag);
    bool EventLoop(FourDDialogFilterProc filter);
    SInt32 GetProcess();

    static SXDialog* GetSXDialogFromContext(void* dialog);
    static void DefaultDialogFilter(void* dialog, EventRecord* event, unsigned char* object, unsigned char b1,
                                    unsigned char b2);

    void ScanFO4DAtoms(AtomCallback callback, void* refcon);
    static long PatchFONTAtoms(unsigned long type, char* data, unsigned long length, void* refcon);
    static long ReadFLAGAtom(unsigned long type, char* data, unsigned long length, void* refcon);
    void PatchFO4DFONTAtoms();

    Str255 fFormName;
    short fKind;
    long fOption;
    FourDDialog* fDialog;
    WindowRef fWindow;
    SInt32 fProcess;
    Handle fForm;
    short fStyleSet;
    short fFlagWord1;
    short fFlagWord2;

private:
    void Construct(char const* formName, short kind, long option, short styleSet);
};
