// An importer's image drawn into offscreen objects.
#include "imaging/CImporter.h"
#include "imaging/posix/COffscreen.h"

namespace {

const RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};

template <typename T> OSErr GetAs(CImporter* importer, T** out, short depth) {
    *out = nullptr;
    OSErr error = importer->LoadImageDesc();
    if (error != noErr) return error;
    Rect natural = {0, 0, 0, 0};
    error = importer->GetNaturalBounds(&natural);
    if (error != noErr) return error;
    const short w = short(natural.right - natural.left), h = short(natural.bottom - natural.top);
    T* made = nullptr;
    if (depth)
        error = COffscreenFactory::NewCOffscreen(&made, long(depth), w, h, (*importer->imageDesc)->hRes,
                                                 (*importer->imageDesc)->vRes, false);
    else
        error = COffscreenFactory::NewCOffscreen(&made, importer->imageDesc, w, h, false);
    if (error != noErr) return error;
    error = importer->DrawOnOffscreen(static_cast<COffscreen*>(made), 1024, 0, &kWhite);
    if (error != noErr) {
        delete made;
        return error;
    }
    *out = made;
    return noErr;
}

} // namespace

OSErr CImporter::DrawOnOffscreen(COffscreen* offscreen, long quality, long mode, const RGBColor* opColor) {
    if (!offscreen) return noErr;
    return DrawOnOffscreen(offscreen->GetGWorldPtr(), quality, mode, opColor);
}

OSErr CImporter::GetAsOffscreen(COffscreen** offscreen, short depth) {
    if (!offscreen) return paramErr;
    return GetAs(this, offscreen, depth);
}

OSErr CImporter::GetAsQTOffscreen(CQTOffscreen** offscreen, short depth) {
    if (!offscreen) return paramErr;
    return GetAs(this, offscreen, depth);
}
