// QuickTime VR instances over a movie's 'qtvr' track: one node per sample of the track, the current
// node, moving between nodes (the leaving procedure may refuse), the VR world and node information
// handed out as atom containers, and the procedures a client installs.
#include <map>
#include <memory>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/QTInternal.h"
#include "quicktime/controller/ControllerInternal.h"
#include "quicktime/vr/VRInternal.h"

namespace tb::vr {

namespace {

// Owns the VR instances in one map keyed by each object's own address, so a client's handle is a
// lookup key that Find turns into the object or null. QTVRGetQTVRInstance creates and registers an
// instance once its nodes are read, and ForgetController destroys those of a controller. The
// client calls in between start with Find and work on the object's node index, view settings and
// procedures. A leaving procedure may destroy the instance while QTVRGoToNodeID is running, so a
// pointer from Find must be fetched again after such a call.
std::map<QTVRInstance, std::unique_ptr<InstanceObject>>& Instances() {
    static std::map<QTVRInstance, std::unique_ptr<InstanceObject>> instances;
    return instances;
}

// The handle is the heap object's address, which stays the same when the unique_ptr moves into the
// map.
QTVRInstance HandleOf(InstanceObject* o) {
    return reinterpret_cast<QTVRInstance>(o);
}

// The result points into vr.nodes and lives no longer than the instance; null means no node has
// that id.
const qtf::VRNode* NodeByID(const InstanceObject& vr, UInt32 id) {
    for (const qtf::VRNode& n : vr.nodes)
        if (n.id == id) return &n;
    return nullptr;
}

// The nodes of the track's samples; false when a sample is not a node.
bool ReadNodes(qt::TrackObject& track, std::vector<qtf::VRNode>& nodes) {
    if (!track.media) return false;
    const uint32_t count = track.data.media.samples.sampleCount;
    for (uint32_t i = 0; i < count; ++i) {
        qtf::Bytes bytes;
        // One unreadable sample fails the whole track; nodes already appended go away with the
        // caller's unregistered instance.
        if (qt::ReadSample(*track.media, i, bytes) != noErr) return false;
        qtf::VRNode node;
        if (!qtf::ReadVRNode(bytes.data(), bytes.size(), node)) return false;
        nodes.push_back(std::move(node));
    }
    // An instance therefore has at least one node, which is what lets the calls below use
    // nodes[current] and nodes.front() without a check.
    return !nodes.empty();
}

// Copies the bytes into a new handle that the caller must dispose of; when allocation fails, *out
// is null and the Memory Manager's error is returned.
OSErr NewContainer(const qtf::Bytes& bytes, Handle* out) {
    *out = NewHandle(Size(bytes.size()));
    if (!*out) return MemError();
    BlockMoveData(bytes.data(), **out, Size(bytes.size()));
    return noErr;
}

} // namespace

// The handle is compared as a key and not dereferenced, so null or a handle no longer in the map
// gives null.
InstanceObject* Find(QTVRInstance qtvr) {
    auto& all = Instances();
    auto it = all.find(qtvr);
    return it == all.end() ? nullptr : it->second.get();
}

// A controller can have one instance per track; the first in the map's key order is returned.
QTVRInstance InstanceOf(MovieController mc) {
    for (auto& [handle, vr] : Instances())
        if (vr->controller == mc) return handle;
    return nullptr;
}

void ForgetController(MovieController mc) {
    auto& all = Instances();
    // erase hands back the following element, because the erased iterator can't be advanced.
    for (auto it = all.begin(); it != all.end();)
        it = it->second->controller == mc ? all.erase(it) : std::next(it);
}

} // namespace tb::vr

using namespace tb::vr;

OSErr QTVRGetQTVRInstance(QTVRInstance* qtvr, Track qtvrTrack, MovieController mc) {
    if (!qtvr) return paramErr;
    *qtvr = nullptr;
    tb::qt::TrackObject* track = tb::qt::FindTrack(qtvrTrack);
    tb::mc::ControllerObject* c = tb::mc::Find(mc);
    if (!track || !c) return paramErr;
    // The track must be of the VR media type and belong to the very movie this controller plays.
    if (track->data.media.mediaType != kQTVRQTVRType || c->movie != tb::qt::ToMovie(track->movie))
        return notAQTVRMovieErr;
    // Asking again for the same controller and track returns the existing instance, with its
    // current node, view and procedures kept.
    for (auto& [handle, vr] : Instances())
        if (vr->controller == mc && vr->track == qtvrTrack) {
            *qtvr = handle;
            return noErr;
        }
    // The instance is registered only after its nodes are read, so a failure leaves *qtvr null and
    // the map unchanged.
    auto vr = std::make_unique<InstanceObject>();
    if (!ReadNodes(*track, vr->nodes)) return notAQTVRMovieErr;
    vr->movie = c->movie;
    vr->track = qtvrTrack;
    vr->controller = mc;
    *qtvr = HandleOf(vr.get());
    // The key was taken from the raw pointer beforehand, since the move leaves vr empty.
    Instances()[*qtvr] = std::move(vr);
    return noErr;
}

OSErr QTVRSetAngularUnits(QTVRInstance qtvr, QTVRAngularUnits units) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    if (units != kQTVRDegrees && units != kQTVRRadians) return paramErr;
    // Stored angles stay in radians; the unit only governs conversion when a client sets or reads
    // one.
    vr->units = units;
    return noErr;
}

QTVRAngularUnits QTVRGetAngularUnits(QTVRInstance qtvr) {
    InstanceObject* vr = Find(qtvr);
    return vr ? vr->units : kQTVRDegrees;
}

OSErr QTVRGetVRWorld(QTVRInstance qtvr, Handle* VRWorld) {
    if (!VRWorld) return paramErr;
    *VRWorld = nullptr;
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    // Each call builds a fresh container, which belongs to the caller.
    return NewContainer(tb::qtf::BuildVRWorld(vr->nodes), VRWorld);
}

OSErr QTVRGetNodeInfo(QTVRInstance qtvr, UInt32 nodeID, Handle* nodeInfo) {
    if (!nodeInfo) return paramErr;
    *nodeInfo = nullptr;
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    // The current-node constant is swapped for a real id first, as NodeByID compares only with the
    // ids read from the samples.
    if (nodeID == kQTVRCurrentNode) nodeID = vr->nodes[vr->current].id;
    const tb::qtf::VRNode* node = NodeByID(*vr, nodeID);
    if (!node) return invalidNodeIDErr;
    return NewContainer(node->info, nodeInfo);
}

UInt32 QTVRGetCurrentNodeID(QTVRInstance qtvr) {
    InstanceObject* vr = Find(qtvr);
    return vr ? vr->nodes[vr->current].id : 0;
}

// Zero stands for both an unknown instance and an unknown node.
OSType QTVRGetNodeType(QTVRInstance qtvr, UInt32 nodeID) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return 0;
    if (nodeID == kQTVRCurrentNode) nodeID = vr->nodes[vr->current].id;
    const tb::qtf::VRNode* node = NodeByID(*vr, nodeID);
    return node ? node->type : 0;
}

// Leaving asks the leaving procedure first (it may cancel); the entering procedure hears the arrival.
OSErr QTVRGoToNodeID(QTVRInstance qtvr, UInt32 nodeID) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    const UInt32 from = vr->nodes[vr->current].id;
    // The special constants become real ids before the search. Going to the current node isn't cut
    // short: both procedures still run.
    if (nodeID == kQTVRCurrentNode) nodeID = from;
    if (nodeID == kQTVRDefaultNode) nodeID = vr->nodes.front().id;
    if (nodeID == kQTVRPreviousNode) {
        // With no node left yet there is nowhere to return to, and the call succeeds without
        // moving.
        if (!vr->previous) return noErr;
        nodeID = vr->previous;
    }
    // The node count marks "not found": with 3 nodes, valid indexes are 0 to 2 and 3 means no
    // match.
    size_t to = vr->nodes.size();
    for (size_t i = 0; i < vr->nodes.size(); ++i)
        if (vr->nodes[i].id == nodeID) to = i;
    if (to == vr->nodes.size()) return invalidNodeIDErr;
    // The target is already validated here, so the procedure isn't called for an id that doesn't
    // exist.
    if (vr->leaving) {
        Boolean cancel = false;
        const OSErr err = vr->leaving(qtvr, from, nodeID, &cancel, vr->leavingRefCon);
        if (!(vr = Find(qtvr))) return noErr; // the procedure disposed of the instance
        // An error or a cancel returns before any field changes, so the viewer stays on the node.
        if (err != noErr) return err;
        if (cancel) return noErr;
    }
    vr->previous = from;
    vr->current = to;
    // Both fields hold ids from the old node; kept, they could make Idle report leaving a spot
    // that isn't here, or a mouse-up trigger one.
    vr->lastHotSpot = 0;
    vr->pressedHotSpot = 0;
    // The move is complete before this call, so the procedure sees the new node, and an error it
    // returns doesn't undo the move.
    if (vr->entering) return vr->entering(qtvr, nodeID, vr->enteringRefCon);
    return noErr;
}

// A UPP here is the plain function pointer, as in the three functions below, so nothing is
// allocated.
QTVREnteringNodeUPP NewQTVREnteringNodeUPP(QTVREnteringNodeProcPtr userRoutine) {
    return userRoutine;
}
QTVRLeavingNodeUPP NewQTVRLeavingNodeUPP(QTVRLeavingNodeProcPtr userRoutine) {
    return userRoutine;
}
QTVRMouseOverHotSpotUPP NewQTVRMouseOverHotSpotUPP(QTVRMouseOverHotSpotProcPtr userRoutine) {
    return userRoutine;
}
QTVRInterceptUPP NewQTVRInterceptUPP(QTVRInterceptProcPtr userRoutine) {
    return userRoutine;
}

OSErr QTVRSetEnteringNodeProc(QTVRInstance qtvr, QTVREnteringNodeUPP enteringNodeProc, SInt32 refCon,
                              UInt32) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    // A null procedure turns the notification off, since QTVRGoToNodeID tests it before calling.
    vr->entering = enteringNodeProc;
    vr->enteringRefCon = refCon;
    return noErr;
}

OSErr QTVRSetLeavingNodeProc(QTVRInstance qtvr, QTVRLeavingNodeUPP leavingNodeProc, SInt32 refCon, UInt32) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    vr->leaving = leavingNodeProc;
    vr->leavingRefCon = refCon;
    return noErr;
}

OSErr QTVRSetMouseOverHotSpotProc(QTVRInstance qtvr, QTVRMouseOverHotSpotUPP mouseOverHotSpotProc,
                                  SInt32 refCon, UInt32) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    // While this is null, Idle returns at once and leaves lastHotSpot as it was.
    vr->overHotSpot = mouseOverHotSpotProc;
    vr->overHotSpotRefCon = refCon;
    return noErr;
}

// One procedure per selector; a null procedure removes it.
OSErr QTVRInstallInterceptProc(QTVRInstance qtvr, QTVRProcSelector selector, QTVRInterceptUPP interceptProc,
                               SInt32 refCon, UInt32) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    if (selector < kQTVRSetPanAngleSelector || selector > kQTVRTriggerHotSpotSelector) return paramErr;
    auto& list = vr->intercepts;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->selector == selector) {
            // Erasing invalidates the iterator, so the loop must stop; one match is enough because
            // each install removes its predecessor.
            list.erase(it);
            break;
        }
    if (interceptProc) list.push_back({selector, interceptProc, refCon});
    return noErr;
}

OSErr QTVRSetMouseDownTracking(QTVRInstance qtvr, Boolean enable) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    vr->mouseDownTracking = enable != 0;
    return noErr;
}

Boolean QTVRGetMouseDownTracking(QTVRInstance qtvr) {
    InstanceObject* vr = Find(qtvr);
    return vr && vr->mouseDownTracking;
}
