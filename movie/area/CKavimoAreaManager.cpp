// The movie-area manager, its design-mode placeholder and the properties the form editor edits.
#include "movie/area/CKavimoAreaManager.h"

#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickDraw.h"
#include "framework/FourDPlug.h"
#include "framework/utils/StringUtils.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/area/AreaPlaceholder.h"
#include "movie/area/CKavimoArea.h"

// Null before InitKavimoArea and after DeinitKavimoArea. GetAreaFromMovie and LiveArea test it and
// answer null in that time.
CKavimoAreaManager* gKavimoAreaManager = nullptr;
MCActionFilterWithRefConUPP gKavimoAreaActionFilter = nullptr;
QTVREnteringNodeUPP gEnterNodeProc = nullptr;
QTVRLeavingNodeUPP gLeaveNodeProc = nullptr;
QTVRInterceptUPP gInterceptProc = nullptr;
QTVRMouseOverHotSpotUPP gMouseOverHotSpotProc = nullptr;

namespace {

// Both property calls return this when they replaced or released the block, and 0 when they did
// nothing.
constexpr long kPropertiesChanged = 0x600;

} // namespace

CKavimoAreaManager::CKavimoAreaManager() {}

CKavimoAreaManager::~CKavimoAreaManager() {}

CXArea* CKavimoAreaManager::CreateArea() {
    return new CKavimoArea;
}

void CKavimoAreaManager::DoDrawStructure(Rect* rect, unsigned char* name, long) {
    DrawAreaPlaceholder(rect, name, "KMovie plug-in area");
}

// The dialog edits a copy of the stored properties, and the record is rewritten only when the
// dialog is confirmed. On cancel the pointer and size in the record stay as they were.
long CKavimoAreaManager::DoAdvancedProperties(InitXStruct* init, unsigned char* name, Rect* rect) {
    if (!init) return 0;
    QTAtomContainer container = nullptr;
    void* data = reinterpret_cast<void*>(uintptr_t(init->fProperties));
    // The size is tested before the contents, so a block too short to be a container is not
    // examined. Missing or unfit data starts the dialog from the default properties.
    if (data && init->fPropertiesSize >= kMinPropertiesContainerSize &&
        IsPropertiesContainerBlock(data, init->fPropertiesSize)) {
        Handle h = nullptr;
        // An atom container is a handle, while the stored properties are a plain block, so the
        // bytes are copied into a new handle here and back into a block below.
        if (QTMLPtrToHand(data, &h, init->fPropertiesSize) == noErr) container = QTAtomContainer(h);
    } else {
        CKavimoArea::GetDefaultPropertiesContainer(&container);
    }
    if (!container) return 0;
    long answer = 0;
    if (CKavimoArea::DoPropertiesDialog(container, name, rect)) {
        // The size stays 0 until the new block exists. If NewPtr fails, the record holds a null
        // pointer with size 0, and the answer is 0.
        init->fPropertiesSize = 0;
        Size size = QTMLGetHandleSize(Handle(container));
        Ptr block = NewPtr(size);
        init->fProperties = UInt32(uintptr_t(block));
        if (block) {
            std::memcpy(block, *container, size_t(size));
            init->fPropertiesSize = SInt32(size);
            answer = kPropertiesChanged;
        }
    }
    QTDisposeAtomContainer(container);
    return answer;
}

long CKavimoAreaManager::DisposeAdvancedProperties(void* data) {
    // No length comes with the pointer, so the test uses the smallest valid size. A block that
    // fails it is left alone.
    if (!data || !IsPropertiesContainerBlock(data, kMinPropertiesContainerSize)) return 0;
    DisposePtr(Ptr(data));
    return kPropertiesChanged;
}

CKavimoArea* CKavimoAreaManager::GetAreaFromMovie(CMovie* movie) {
    // The movie is checked before its fOwnerArea is read, because the pointer may be to a movie
    // that is already gone. The area found there is then checked in turn.
    if (!movie || !CMovieFactory::IsAMovie(movie)) return nullptr;
    CKavimoArea* area = movie->fOwnerArea;
    if (!area || !gKavimoAreaManager || !gKavimoAreaManager->IsAnArea(area)) return nullptr;
    return area;
}

CKavimoArea* CKavimoAreaManager::LiveArea(long reference) {
    if (!reference || !gKavimoAreaManager) return nullptr;
    // The number is made from a CKavimoArea pointer and read back as a CXArea pointer, which works
    // only while CXArea is the first base class. The cast down relies on CreateArea making no
    // other kind of area.
    CXArea* area = reinterpret_cast<CXArea*>(uintptr_t(reference));
    return gKavimoAreaManager->IsAnArea(area) ? static_cast<CKavimoArea*>(area) : nullptr;
}

// This has to run before the first area sets up a controller, since the procedures are null until
// then.
void InitKavimoArea() {
    gKavimoAreaManager = new CKavimoAreaManager;
    gKavimoAreaActionFilter = CKavimoArea::ActionFilter;
    gEnterNodeProc = CKavimoArea::VREnterNode;
    gLeaveNodeProc = CKavimoArea::VRLeaveNode;
    gInterceptProc = CKavimoArea::VRIntercept;
    gMouseOverHotSpotProc = CKavimoArea::VRMouseOverHotSpot;
}

void DeinitKavimoArea() {
    if (gKavimoAreaManager) {
        // The global is cleared only after the delete, so it still points to the manager while the
        // destructor runs. A second call finds null and skips the delete.
        delete gKavimoAreaManager;
        gKavimoAreaManager = nullptr;
    }
    gKavimoAreaActionFilter = nullptr;
    gEnterNodeProc = nullptr;
    gLeaveNodeProc = nullptr;
    gInterceptProc = nullptr;
    gMouseOverHotSpotProc = nullptr;
}
