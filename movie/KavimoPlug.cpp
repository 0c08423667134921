// Start-up and shut-down order of the product.
#include "movie/KavimoPlug.h"

#include "framework/FourD.h"
#include "imaging/QTCatalogues.h"

#if !defined(KV_TARGET_WIN64)
#include "imaging/CImporter.h"
#include "movie/CMovie.h"
#include "imaging/ProgressDialogs.h"
#include "movie/area/CKavimoAreaManager.h"
#endif
#if defined(KV_TARGET_WIN32)
#include "platform/win/WinEntry.h"
#endif

#if defined(KV_TARGET_MAC)
#include "platform/mac/MacThreading.h"
#include "platform/mac/MacUtils.h"
#elif defined(KV_TARGET_WIN32)
#include "platform/win32qt/Win32Bridges.h"
#endif

// Brings the plug-in up in two stages and takes it down again. Init does the early work around the
// base class start, and BigInit later starts progress windows, QuickTime utilities, importers,
// movies and the movie area, in that order. Deinit stops the last four in reverse, and only if
// BigInit was completed. Win64 builds leave all of these out.
void KavimoPlug::Init(PackInitBlock* block) {
#if defined(KV_TARGET_MAC)
    InitXUtils();
#endif
    KPlug::Init(block);
#if defined(KV_TARGET_MAC)
    CheckHostThreadingModel();
#endif
}

void KavimoPlug::BigInit() {
    KPlug::BigInit();
#if defined(KV_TARGET_MAC)
    InstallStackSpacePatch();
#endif
#if defined(KV_TARGET_MAC)
    ProgressInit(FourD::fPackageResFile);
#elif defined(KV_TARGET_WIN32)
    ProgressInit(gPluginInstance, FourD::fProcessWindow);
#endif
#if !defined(KV_TARGET_WIN64)
    QTUtils_Init();
    CImporterFactory::InitFactory();
    CMovie::InitCMovie();
    InitKavimoArea();
#endif
}

void KavimoPlug::Deinit() {
#if !defined(KV_TARGET_WIN64)
    // The movies that remain are destroyed before QuickTime stops.
    if (fBigInitDone) {
        // The area goes first and the QuickTime utilities last, so each subsystem stops while
        // those started before it are still running.
        DeinitKavimoArea();
        CMovie::DeinitCMovie();
        CImporterFactory::DeinitFactory();
        QTUtils_Deinit();
    }
#endif
#if !defined(KV_TARGET_WIN64)
    DeinitXUtils();
#endif
    KPlug::Deinit();
    FourDPlug::DeinitDebugLog();
#if defined(KV_TARGET_MAC)
    RemoveStackSpacePatch();
#endif
}
