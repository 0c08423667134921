// The open-URL dialog: the plug-in's form "KV_Open_URL", in which the user types the address of a
// movie. It answers the typed URL as a text handle, or nothing when the user cancels.
#pragma once

#include "MacTypes.h"
#include "framework/dialogs/SXDialog.h"

class SGetURLDialog : public SXDialog {
public:
    explicit SGetURLDialog(const char* formName);
    ~SGetURLDialog() override;

    void HandleItemHit(char* object, unsigned char* done, unsigned char* cancelled) override;
    void PostLoadData() override {}
    void UnloadData() override {}

    // The URL of the last accepted click; the caller takes it over.
    Handle TakeURL();

    const char* fHistoryName;
    const char* fEntryName;
    const char* fOKName;
    Handle fURL;
};

// Runs the dialog: true when the user confirmed a non-empty URL, which is then in *url (the caller
// disposes it); false otherwise, *url null.
Boolean GetURLDialog(Handle* url);
