// The open-URL dialog: an OK click reads the entry's text; an empty text beeps and keeps the dialog.
#include "movie/dialogs/OpenURLDialog.h"

#include <cstring>

#include "Dialogs.h"
#include "MacMemory.h"
#include "framework/FourD.h"

namespace {

const short kDialogStyleSet = 27000;
const short kDialogTitles = 24101;
const short kURLTitleItem = 2;
const char kURLFormName[] = "KV_Open_URL";

} // namespace

SGetURLDialog::SGetURLDialog(const char* formName)
    : SXDialog(formName, kDialogStyleSet), fHistoryName("__kv_url_hist"), fEntryName("__kv_url_e"),
      fOKName("__kv_url_ok"), fURL(nullptr) {}

SGetURLDialog::~SGetURLDialog() {
    // A text read by a refused click and never handed over goes with the dialog.
    if (fURL) DisposeHandle(fURL);
}

void SGetURLDialog::HandleItemHit(char* object, unsigned char* done, unsigned char*) {
    if (!object || std::strcmp(object, fOKName) != 0 || !fDialog) return;
    if (fURL) DisposeHandle(fURL);
    fURL = fDialog->GetTextVar(fEntryName);
    if (!fURL || GetHandleSize(fURL) == 0) {
        SysBeep(50);
        if (done) *done = 0;
    }
}

Handle SGetURLDialog::TakeURL() {
    Handle url = fURL;
    fURL = nullptr;
    return url;
}

Boolean GetURLDialog(Handle* url) {
    *url = nullptr;
    SGetURLDialog dialog(kURLFormName);
    bool confirmed = false;
    if (dialog.fDialog) {
        unsigned char title[256];
        FourD::GetPluginSprIndString(title, kDialogTitles, kURLTitleItem);
        if (dialog.Open(nullptr, title, 0)) {
            confirmed = dialog.EventLoop(nullptr);
            if (confirmed) *url = dialog.TakeURL();
            dialog.Close();
        }
    }
    // A confirmed dialog always holds a non-empty URL; anything else hands nothing over.
    if (confirmed && (!*url || GetHandleSize(*url) == 0)) {
        if (*url) DisposeHandle(*url);
        *url = nullptr;
        confirmed = false;
    }
    return confirmed;
}
