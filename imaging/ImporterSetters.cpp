// The importer's scoped setters.
#include "imaging/ImporterSetters.h"

#include "QuickTime.h"

namespace {

// Each setter reads part of the graphics importer's state into its members, installs the caller's
// values, and writes the recorded ones back in its destructor. The setters hold the CImporter
// object, not its component instance, so Live is asked anew at each use: if the instance is gone
// by the end of the scope, nothing is written back. The object itself must outlive the setter.
// Setters on one importer have to end in the reverse of the order they were made, which nested
// scopes give.
bool Live(const CImporter* importer) {
    return importer && importer->importer;
}

} // namespace

SImporterGeometrySetter::SImporterGeometrySetter(CImporter* importer, const Rect* bounds, const Rect* source)
    : fImporter(importer) {
    if (!Live(fImporter)) return;
    // Both rectangles are read before either is set, so the record cannot pick up a side effect of
    // the first change.
    GraphicsImportGetBoundsRect(fImporter->importer, &fBounds);
    GraphicsImportGetSourceRect(fImporter->importer, &fSource);
    GraphicsImportSetBoundsRect(fImporter->importer, bounds);
    GraphicsImportSetSourceRect(fImporter->importer, source);
}

SImporterGeometrySetter::~SImporterGeometrySetter() {
    if (!Live(fImporter)) return;
    GraphicsImportSetBoundsRect(fImporter->importer, &fBounds);
    GraphicsImportSetSourceRect(fImporter->importer, &fSource);
}

SImporterQualitySetter::SImporterQualitySetter(CImporter* importer, UInt32 quality)
    : fImporter(importer), fQuality(importer ? 0 : 512) {
    if (!Live(fImporter)) return;
    GraphicsImportGetQuality(fImporter->importer, &fQuality);
    GraphicsImportSetQuality(fImporter->importer, quality);
}

SImporterQualitySetter::~SImporterQualitySetter() {
    if (Live(fImporter)) GraphicsImportSetQuality(fImporter->importer, fQuality);
}

void SImporterGraphicsModeSetter::Record() {
    if (Live(fImporter)) GraphicsImportGetGraphicsMode(fImporter->importer, &fMode, &fColor);
}

SImporterGraphicsModeSetter::SImporterGraphicsModeSetter(CImporter* importer, long mode,
                                                         const RGBColor* opColor)
    : fImporter(importer) {
    Record();
    if (Live(fImporter)) GraphicsImportSetGraphicsMode(fImporter->importer, mode, opColor);
}

SImporterGraphicsModeSetter::SImporterGraphicsModeSetter(CImporter* importer, long mode)
    : fImporter(importer) {
    // Record has to run first: the next line passes fColor back as the operation colour, and it
    // holds the importer's current one only after this call.
    Record();
    if (Live(fImporter)) GraphicsImportSetGraphicsMode(fImporter->importer, mode, &fColor);
}

SImporterGraphicsModeSetter::~SImporterGraphicsModeSetter() {
    if (Live(fImporter)) GraphicsImportSetGraphicsMode(fImporter->importer, fMode, &fColor);
}

SImporterGWorldSetter::SImporterGWorldSetter(CImporter* importer, CGrafPtr world, GDHandle device)
    : fImporter(importer) {
    if (!Live(fImporter)) return;
    GraphicsImportGetGWorld(fImporter->importer, &fWorld, &fDevice);
    GraphicsImportSetGWorld(fImporter->importer, world, device);
}

SImporterGWorldSetter::~SImporterGWorldSetter() {
    if (Live(fImporter)) GraphicsImportSetGWorld(fImporter->importer, fWorld, fDevice);
}
