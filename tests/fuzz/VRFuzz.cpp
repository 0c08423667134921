// The QuickTime VR readers: a movie from the input's bytes (a handle data reference), its first VR
// track's instance, and every reader over the world, its nodes and their hot spots.
#include <cstdint>

#include "MacMemory.h"
#include "MovieController.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeVR.h"
#include "ToolboxControl.h"
#include "movie/VRReaders.h"
#include "movie/VRUtils.h"
#include "tests/fuzz/MovieSupport.h"

namespace {

// Null is let through because the name and comment readers' results are passed straight in. The
// handles come from QuickTime's heap, so they go back through the QTML call.
void Dispose(Handle h) {
    if (h) QTMLDisposeHandle(h);
}

void WalkHotSpot(QTVRInstance vr, UInt32 node, UInt32 spot) {
    QTVRHotSpotInfoAtom info;
    VRUtils_GetHotSpotAtomData(vr, node, spot, &info);
    QTVRLinkHotSpotAtom link;
    VRUtils_GetHotSpotLinkData(vr, node, spot, &link);
    Dispose(VRUtils_GetHotSpotName(vr, node, spot));
    Dispose(VRUtils_GetHotSpotComment(vr, node, spot));
    OSType type = 0;
    // The handles start empty for the readers to fill. An allocation can fail, so a reader is
    // skipped unless every handle it needs exists.
    Handle name = QTMLNewHandle(0), comment = QTMLNewHandle(0), url = QTMLNewHandle(0);
    if (name && comment) VRUtils_GetHotSpotInfo(vr, node, spot, &type, name, comment);
    if (url) VRUtils_GetHotSpotURLLink(vr, node, spot, url);
    Dispose(name), Dispose(comment), Dispose(url);
    UInt32 linked = 0;
    VRUtils_GetHotSpotNodeLink(vr, node, spot, &linked);
    VRUtils_GetHotSpotType(vr, node, spot, &type);
}

void WalkNode(QTVRInstance vr, UInt32 node) {
    QTVRNodeHeaderAtom header;
    VRUtils_GetNodeHeaderAtomData(vr, node, &header);
    OSType type = 0;
    VRUtils_GetNodeType(vr, node, &type);
    Dispose(VRUtils_GetNodeName(vr, node));
    Dispose(VRUtils_GetNodeComment(vr, node));
    Handle name = QTMLNewHandle(0), comment = QTMLNewHandle(0);
    if (name && comment) VRUtils_GetNodeInfo(vr, node, &type, name, comment);
    Dispose(name), Dispose(comment);
    Handle ids = QTMLNewHandle(0);
    if (!ids) return;
    // The count call is given the list that the lookups by index then read, so it has to come
    // first.
    const UInt32 spots = VRUtils_GetHotSpotCount(vr, node, ids);
    // The cap bounds the time one input can take: a node that claims 5000 hot spots gets 16 walks.
    for (UInt32 i = 0; i < spots && i < 16; ++i) {
        const SInt32 spot = VRUtils_GetHotSpotIDByIndex(vr, ids, i);
        if (spot != -1) WalkHotSpot(vr, node, UInt32(spot));
    }
    // One past the end: with 3 spots the valid indices are 0 to 2, and this asks for 3. With no
    // spots it asks an empty list for index 0.
    VRUtils_GetHotSpotIDByIndex(vr, ids, spots);
    QTMLDisposeHandle(ids);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Runs once before the first input, so handles the start-up makes are already in the count
    // each input begins with.
    fuzz::EnterMoviesOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = TBMem_LiveHandles();
    {
        // The inner block ends the movie's life before the handles are counted again; otherwise
        // what it still holds would look like a loss.
        fuzz::HandleMovie movie(data, size);
        Movie m = movie.Get();
        Track track = m ? VRUtils_GetFirstVRTrack(m) : nullptr;
        const Rect r = {0, 0, 120, 160};
        MovieController controller = track ? NewMovieController(m, &r, mcTopLeftMovie) : nullptr;
        QTVRInstance vr = nullptr;
        if (controller && QTVRGetQTVRInstance(&vr, track, controller) == noErr && vr) {
            QTVRWorldHeaderAtom world;
            VRUtils_GetVRWorldHeaderAtomData(vr, &world);
            VRUtils_GetDefaultNodeID(vr);
            VRUtils_GetSceneFlags(vr);
            Dispose(VRUtils_GetSceneName(vr));
            Handle ids = QTMLNewHandle(0);
            if (ids) {
                const UInt32 nodes = VRUtils_GetNodeCount(vr, ids);
                for (UInt32 i = 0; i < nodes && i < 16; ++i) {
                    // The hot spot lookup serves for nodes too: it is given the ID list that the
                    // node count was called with.
                    const SInt32 node = VRUtils_GetHotSpotIDByIndex(vr, ids, i);
                    if (node != -1) WalkNode(vr, UInt32(node));
                }
                QTMLDisposeHandle(ids);
            }
            // Node 0 is walked whatever the world lists, so the node readers run even when the
            // count is zero.
            WalkNode(vr, 0);
        }
        // The controller goes before its movie, which is released at the end of the block.
        if (controller) DisposeMovieController(controller);
    }
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
