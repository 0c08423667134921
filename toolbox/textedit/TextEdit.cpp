// TextEdit: a record is a handle of a TERec whose text lives in a handle of its own.
#include <cstring>

#include "MacMemory.h"
#include "TextEdit.h"

TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
    TEHandle te = reinterpret_cast<TEHandle>(NewHandleClear(sizeof(TERec)));
    if (!te) return nullptr;
    Handle text = NewHandle(0);
    if (!text) {
        DisposeHandle(reinterpret_cast<Handle>(te));
        return nullptr;
    }
    if (destRect) (**te).destRect = *destRect;
    if (viewRect) (**te).viewRect = *viewRect;
    (**te).hText = text;
    return te;
}

void TEDispose(TEHandle hTE) {
    if (!hTE || !*hTE) return;
    if ((**hTE).hText) DisposeHandle((**hTE).hText);
    DisposeHandle(reinterpret_cast<Handle>(hTE));
}

void TESetText(const void* text, long length, TEHandle hTE) {
    if (!hTE || !*hTE || length < 0) return;
    // TextEdit keeps at most 32767 characters.
    if (length > 32767) length = 32767;
    Handle h = (**hTE).hText;
    SetHandleSize(h, length);
    if (MemError() != noErr) return;
    if (length > 0 && text) std::memcpy(*h, text, size_t(length));
    (**hTE).teLength = short(length);
    (**hTE).selStart = (**hTE).selEnd = short(length);
}

CharsHandle TEGetText(TEHandle hTE) {
    return hTE && *hTE ? (**hTE).hText : nullptr;
}
