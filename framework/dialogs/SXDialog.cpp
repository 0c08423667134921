// The dialog base: the form resource loaded and re-styled, the host dialog opened on it, the modal
// passes, and the filter that hands the host's events to the dialog object.
#include <cstring>

#include "MacMemory.h"
#include "Resources.h"
#include "framework/FourD.h"
#include "framework/dialogs/SXDialog.h"
#include "framework/utils/StringUtils.h"

namespace {

// Carries a dialog from form resource to closed window. Construction creates a host context, loads
// the form and edits its style atoms in memory; Open replaces the context with the real dialog and
// ties it to this object; EventLoop then repeats modal passes until the dialog is done. The static
// filter recovers the object from the dialog's user data, so it works only after Open has stored
// it. Close releases both the dialog and the form.
const ResType kFormType = FOUR_CHAR_CODE("FO4D");
const UInt32 kFORM = FOUR_CHAR_CODE("FORM");
const UInt32 kLAYO = FOUR_CHAR_CODE("LAYO");
const UInt32 kFONT = FOUR_CHAR_CODE("FONT");
const UInt32 kFLAG = FOUR_CHAR_CODE("FLAG");
const unsigned long kFontAtomUsed = 10; // font, size, four bytes, style id
const unsigned long kFlagAtomUsed = 17; // the two flag words end at byte 16
const long kFilterNameMax = 126;

UInt32 Read32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}
// The result is signed, so bytes FF FF read as -1; the style check in PatchFONTAtoms depends on
// this.
SInt16 Read16(const UInt8* p) {
    return SInt16((UInt16(p[0]) << 8) | p[1]);
}
void Write16(UInt8* p, SInt16 v) {
    p[0] = UInt8(UInt16(v) >> 8);
    p[1] = UInt8(v);
}

} // namespace

SXDialog::SXDialog(char const* formName, short kind, long option, short styleSet) {
    Construct(formName, kind, option, styleSet);
}

SXDialog::SXDialog(char const* formName, short styleSet) {
    Construct(formName, 1, 5, styleSet);
}

// Shared by both constructors. If the form is not found, fForm is null, the scans return at once
// and the flag words stay zero.
void SXDialog::Construct(char const* formName, short kind, long option, short styleSet) {
    CopyC2PStrN(formName ? formName : "", fFormName, 255);
    fKind = kind;
    fOption = option;
    fStyleSet = styleSet;
    fDialog = FourDDialog::CreateFourDDialogContext();
    fWindow = nullptr;
    fProcess = 0;
    fForm = FourD::GetPluginResourceByName(kFormType, fFormName);
    fFlagWord1 = fFlagWord2 = 0;
    if (fStyleSet > 0) ScanFO4DAtoms(PatchFONTAtoms, this);
    ScanFO4DAtoms(ReadFLAGAtom, this);
}

SXDialog::~SXDialog() {
    // The base behaviour: a subclass's Close has already run in its own destructor, if it has one.
    SXDialog::Close();
}

// Clearing each pointer after release lets the destructor call this again without closing anything
// twice.
void SXDialog::Close() {
    if (fDialog) {
        fDialog->Close();
        fDialog = nullptr;
    }
    fWindow = nullptr;
    if (fForm) {
        ReleaseResource(fForm);
        fForm = nullptr;
    }
}

bool SXDialog::Open(Rect* rect, char const* title, unsigned char flag) {
    unsigned char p[256];
    if (title) CopyC2PStrN(title, p, 255);
    return Open(rect, title ? p : nullptr, flag);
}

// Until this point fDialog holds only the context, so PreLoadData runs against that. Creation then
// overwrites it, and on failure it becomes null, which makes a later EventLoop return false.
bool SXDialog::Open(Rect* rect, unsigned char* title, unsigned char flag) {
    const unsigned char* windowTitle = title ? title : fFormName;
    if (fDialog) PreLoadData();
    FourDDialog* dialog =
        FourDDialog::CreateFourDDialog(fFormName, windowTitle, fKind, fOption, flag, rect, fDialog);
    fDialog = dialog;
    if (!dialog) return false;
    // Set before PostLoadData so that filter calls triggered from there can already find this
    // object.
    FourDDialog_SetUserData(dialog, this);
    fWindow = FourD::GetWindowFromFourDDialog(dialog);
    fProcess = FourD::CurrentProcess();
    PostLoadData();
    return true;
}

// Returns true only when the dialog ends without being cancelled; a dialog that never opened also
// gives false.
bool SXDialog::EventLoop(FourDDialogFilterProc filter) {
    if (!fDialog) return false;
    unsigned char done = 0, cancelled = 0;
    while (!done) {
        char object[256] = {0};
        fDialog->ModalDialog(filter ? filter : DefaultDialogFilter, object, &done, &cancelled);
        // Receives both flags by address, so a subclass can end the loop or keep it going by
        // clearing `done`. Data is unloaded only after this decision, and only if the dialog was
        // not cancelled.
        HandleItemHit(object, &done, &cancelled);
        if (done && !cancelled) UnloadData();
    }
    return !cancelled;
}

SInt32 SXDialog::GetProcess() {
    return fWindow ? FourD::GetWindowProcess(fWindow) : 0;
}

SXDialog* SXDialog::GetSXDialogFromContext(void* dialog) {
    return dialog ? static_cast<SXDialog*>(FourDDialog_GetUserData(static_cast<FourDDialog*>(dialog)))
                  : nullptr;
}

// Events whose dialog has no object attached are ignored. A name of 200 characters is cut to 126,
// and a missing one is passed on as an empty string.
void SXDialog::DefaultDialogFilter(void* dialog, EventRecord* event, unsigned char* object, unsigned char b1,
                                   unsigned char b2) {
    SXDialog* self = GetSXDialogFromContext(dialog);
    if (!self) return;
    char name[kFilterNameMax + 1] = {0};
    if (object) {
        long n = object[0] > kFilterNameMax ? kFilterNameMax : object[0];
        std::memcpy(name, object + 1, size_t(n));
        name[n] = 0;
    }
    self->EventFilter(event, name, b1, b2);
}

// Walks the form's atoms in place until the callback returns nonzero. The handle's earlier lock
// state is restored at the end, since the caller may have had it locked already.
void SXDialog::ScanFO4DAtoms(AtomCallback callback, void* refcon) {
    if (!fForm) return;
    SInt8 state = HGetState(fForm);
    HLock(fForm);
    UInt8* data = reinterpret_cast<UInt8*>(*fForm);
    unsigned long size = static_cast<unsigned long>(GetHandleSize(fForm));
    if (size >= 12 && Read32(data) == kFORM && Read32(data + 8) == kLAYO) {
        // The stored length does not count the first eight bytes: a value of 100 puts the end at
        // 108. Atoms start at 12, after the LAYO tag.
        unsigned long end = Read32(data + 4) + 8;
        if (end <= size) {
            unsigned long pos = 12;
            // An atom is handed over only when its header and its data lie inside the form.
            while (pos + 8 <= end) {
                UInt32 type = Read32(data + pos);
                unsigned long length = Read32(data + pos + 4);
                unsigned long start = pos + 8;
                // Compares against the space left instead of adding, so a huge length cannot wrap
                // around; the loop condition guarantees that start is not beyond end.
                if (length > end - start) break;
                if (callback(type, reinterpret_cast<char*>(data + start), length, refcon)) break;
                // Atoms begin on even offsets: data at 20 with length 5 is followed by a pad byte,
                // and the next header is at 26.
                pos = start + length + (length & 1);
            }
        }
    }
    HSetState(fForm, state);
}

// Replaces font and size with those of the style set and returns 0, so the scan reaches every FONT
// atom.
long SXDialog::PatchFONTAtoms(unsigned long type, char* data, unsigned long length, void* refcon) {
    if (type != kFONT || length < kFontAtomUsed) return 0;
    SXDialog* self = static_cast<SXDialog*>(refcon);
    UInt8* p = reinterpret_cast<UInt8*>(data);
    SInt16 styleID = Read16(p + 8);
    if (styleID < 0) return 0;
    short font = 0, size = 0;
    if (FourD::GetPlatformStyleByID(self->fStyleSet, styleID, &font, &size, nullptr) == noErr && size > 0) {
        Write16(p, font);
        Write16(p + 2, size);
    }
    // Marks the atom as handled even if no style was found, so a later PatchFO4DFONTAtoms skips
    // it.
    Write16(p + 8, -1);
    return 0;
}

// If the form has several FLAG atoms, the last one long enough wins, because the scan is not
// stopped.
long SXDialog::ReadFLAGAtom(unsigned long type, char* data, unsigned long length, void* refcon) {
    if (type != kFLAG || length < kFlagAtomUsed) return 0;
    SXDialog* self = static_cast<SXDialog*>(refcon);
    const UInt8* p = reinterpret_cast<const UInt8*>(data);
    self->fFlagWord1 = Read16(p + 13);
    self->fFlagWord2 = Read16(p + 15);
    return 0;
}

void SXDialog::PatchFO4DFONTAtoms() {
    if (fStyleSet > 0) ScanFO4DAtoms(PatchFONTAtoms, this);
}
