// The Windows builds read no JPEG, PNG, GIF or TIFF: their importers and exporters say so.
#include <gtest/gtest.h>

#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"

// Opens an importer, then an exporter, for the codec formats and expects cantFindHandler from the
// call that does the work. Opening the component and handing over the importer's data must still
// succeed, so the refusal comes only when bounds or an export are asked for.
TEST(StillFormatsWinTest, CodecFormatsAnswerThatTheyCannotBeHandled) {
    TBControl_Reset();
    const UInt8 jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16};
    // The same few bytes go to every importer, so the expected answer cannot depend on data that
    // matches the subtype.
    for (OSType subtype : {OSType(0x4A504547), OSType(0x504E4766), OSType(0x47494666), OSType(0x54494646)}) {
        ComponentInstance gi = OpenDefaultComponent(GraphicsImporterComponentType, subtype);
        ASSERT_NE(nullptr, gi);
        Handle data = QTMLNewHandle(sizeof jpegStart);
        std::memcpy(*data, jpegStart, sizeof jpegStart);
        ASSERT_EQ(noErr, GraphicsImportSetDataHandle(gi, data));
        Rect r;
        EXPECT_EQ(cantFindHandler, GraphicsImportGetNaturalBounds(gi, &r));
        CloseComponent(gi);
        QTMLDisposeHandle(data);
    }
    Rect r = {0, 0, 4, 4};
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, QTMLNewGWorld(&world, 32, &r, nullptr, nullptr, 0));
    // GIF is tried as an importer only; this list leaves it out.
    for (OSType subtype : {OSType(0x4A504547), OSType(0x504E4766), OSType(0x54494646)}) {
        ComponentInstance ge = OpenDefaultComponent(GraphicsExporterComponentType, subtype);
        ASSERT_NE(nullptr, ge);
        GraphicsExportSetInputGWorld(ge, world);
        Handle out = QTMLNewHandle(0);
        Handle ref = QTMLNewHandle(sizeof(Handle));
        // The reference's data is the output handle itself, so these are two handles and each is
        // disposed of separately.
        std::memcpy(*ref, &out, sizeof out);
        GraphicsExportSetOutputDataReference(ge, ref, 0x686E646C); // 'hndl'
        EXPECT_EQ(cantFindHandler, GraphicsExportDoExport(ge, nullptr));
        CloseComponent(ge);
        QTMLDisposeHandle(ref);
        QTMLDisposeHandle(out);
    }
    QTMLDisposeGWorld(world);
    TBControl_Reset();
}
