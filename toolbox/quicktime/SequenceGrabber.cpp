// The sequence grabber over simulated capture devices: a camera that shows moving colour bars of its
// size and a silent microphone, both set by the test controls. Previewing draws a frame into every
// video channel's bounds at each idle; recording counts frames (nothing is written).
#include <algorithm>
#include <set>
#include <vector>

#include "MacMemory.h"
#include "SequenceGrabber.h"
#include "ToolboxControl.h"
#include "internal/ComponentRegistry.h"

// Grabbers and their channels are both component instances, and the calls turn a handle into its
// state through the component registry, answering badComponentInstance when that fails. A client
// initialises the grabber, gives it a port, adds channels and sets their bounds, starts a preview
// or a recording, and then calls SGIdle repeatedly to advance the frame and draw. Closing the
// grabber closes the channels and deletes the outputs it still holds. The simulated devices are
// one static record shared by all grabbers, which the test controls change and read.
struct SGOutputRecord {
    long whereFlags;
};

namespace {

struct GrabberState;

// The open procedure makes one of these for each channel instance and the close procedure deletes
// it.
struct ChannelState {
    GrabberState* owner = nullptr;
    OSType type = 0;
    // Empty until SGSetChannelBounds is called, so a new video channel draws nothing.
    Rect bounds{0, 0, 0, 0};
    long refCon = 0;
    long usage = seqGrabPreview | seqGrabRecord;
    Boolean screenBuffer = true;
};

// State of one grabber. previewing and recording are never both true, because each start call
// clears the other flag.
struct GrabberState {
    bool initialized = false;
    // Null until SGSetGWorld; SGStartPreview refuses to run without it, and DrawChannels does
    // nothing.
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    std::vector<SGChannel> channels;
    // Owned by the grabber: records not yet given to SGDisposeOutput are deleted when it closes.
    std::set<SGOutput> outputs;
    bool previewing = false;
    bool recording = false;
    Byte paused = 0;
    // Advances at each successful unpaused idle while running. Neither starting nor stopping
    // resets it, so the bars go on from where they were.
    long frame = 0;
};

struct Devices {
    short width = 640, height = 480;
    bool microphone = true;
    OSErr idleError = noErr;
    // Counted over all grabbers, as is liveChannels.
    long idles = 0;
    long liveChannels = 0;
};

Devices& TheDevices() {
    static Devices devices;
    return devices;
}

// Null when the registry finds no such grabber instance, so callers test the answer before using
// it.
GrabberState* Grabber(SeqGrabComponent s) {
    return static_cast<GrabberState*>(tb::InstanceState(s, SeqGrabComponentType, 0x64666C74)); // 'dflt'
}

// The registry lookup wants an exact subtype, so both kinds of channel are tried in turn. Null
// means the handle is neither.
ChannelState* Channel(SGChannel c) {
    for (OSType type : {OSType(SeqGrabVideoChannelType), OSType(SeqGrabSoundChannelType)})
        if (auto* state = static_cast<ChannelState*>(tb::InstanceState(c, SeqGrabChannelType, type)))
            return state;
    return nullptr;
}

bool IsVideo(const ChannelState* c) {
    return c->type == SeqGrabVideoChannelType;
}

// Eight vertical bars whose colours turn with the frame number.
void DrawFrame(const Rect& bounds, long frame) {
    static const RGBColor kBars[8] = {
        {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0}, {0, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0},
        {0xFFFF, 0, 0xFFFF},      {0xFFFF, 0, 0},      {0, 0, 0xFFFF},      {0, 0, 0}};
    RGBColor saved;
    // The port belongs to the client, so its foreground colour is put back after the last bar.
    GetForeColor(&saved);
    const int width = bounds.right - bounds.left;
    for (int i = 0; i < 8; ++i) {
        Rect bar = bounds;
        // Both edges come from the full width, so rounding leaves no gap between bars or at the
        // right. A width of 100 gives edges at 0, 12, 25, 37, 50, 62, 75, 87 and 100.
        bar.left = short(bounds.left + width * i / 8);
        bar.right = short(bounds.left + width * (i + 1) / 8);
        // The pattern moves one bar to the left per frame and repeats after eight: the yellow of
        // bar 1 in frame 0 is in bar 0 in frame 1.
        RGBForeColor(&kBars[(i + frame) % 8]);
        PaintRect(&bar);
    }
    RGBForeColor(&saved);
}

// Shared by previewing and recording. Without a port it returns before the current world is
// touched; otherwise the caller's world is restored after the loop.
void DrawChannels(GrabberState& g) {
    if (!g.port) return;
    CGrafPtr savedPort;
    GDHandle savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(g.port, g.device);
    for (SGChannel c : g.channels) {
        ChannelState* channel = Channel(c);
        if (channel && IsVideo(channel) && !EmptyRect(&channel->bounds)) DrawFrame(channel->bounds, g.frame);
    }
    SetGWorld(savedPort, savedDevice);
}

// Closes each channel and keeps the live count in step. The list is cleared so that no closed
// handle stays in it.
void DisposeChannels(GrabberState& g) {
    for (SGChannel c : g.channels) {
        CloseComponent(c);
        --TheDevices().liveChannels;
    }
    g.channels.clear();
}

ComponentResult Result(OSErr error) {
    return ComponentResult(error);
}

} // namespace

namespace tb {

void RegisterSequenceGrabber() {
    ComponentClass grabber;
    grabber.description = {SeqGrabComponentType, 0x64666C74, FOUR_CHAR_CODE("appl"), 0, 0};
    grabber.name = "Sequence Grabber";
    grabber.info = "Previews and records from capture devices";
    grabber.open = []() -> void* { return new GrabberState(); };
    grabber.close = [](void* state) {
        auto* g = static_cast<GrabberState*>(state);
        // Channels go first, since each one's state points back to this grabber.
        DisposeChannels(*g);
        for (SGOutput o : g->outputs)
            delete o;
        delete g;
    };
    RegisterComponent(grabber);
    for (OSType type : {OSType(SeqGrabVideoChannelType), OSType(SeqGrabSoundChannelType)}) {
        ComponentClass channel;
        channel.description = {SeqGrabChannelType, type, FOUR_CHAR_CODE("appl"), 0, 0};
        channel.name = type == SeqGrabVideoChannelType ? "Video" : "Sound";
        // The type is captured by value because the procedure runs long after the loop has ended.
        channel.open = [type]() -> void* {
            auto* c = new ChannelState();
            c->type = type;
            return c;
        };
        channel.close = [](void* state) { delete static_cast<ChannelState*>(state); };
        RegisterComponent(channel);
    }
}

// Brings back the 640 by 480 camera, the microphone, no idle error and zero counts. Grabbers that
// are open keep their own state.
void ResetSequenceGrabber() {
    TheDevices() = Devices();
}

} // namespace tb

// Sets the flag that SGSetGWorld, SGNewChannel and the start calls check. Calling it again changes
// nothing.
ComponentResult SGInitialize(SeqGrabComponent s) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    g->initialized = true;
    return noErr;
}

ComponentResult SGSetGWorld(SeqGrabComponent s, CGrafPtr gp, GDHandle gd) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (!g->initialized) return Result(grabModeErr);
    // A null port stands for the current one; its device is taken with it, replacing the gd passed
    // in.
    if (!gp) GetGWorld(&gp, &gd);
    g->port = gp;
    g->device = gd;
    return noErr;
}

ComponentResult SGGetGWorld(SeqGrabComponent s, CGrafPtr* gp, GDHandle* gd) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (gp) *gp = g->port;
    if (gd) *gd = g->device;
    return noErr;
}

ComponentResult SGNewChannel(SeqGrabComponent s, OSType channelType, SGChannel* ref) {
    // Cleared before any check, so a failed call leaves the caller with null rather than an old
    // handle.
    if (ref) *ref = nullptr;
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (!ref) return Result(paramErr);
    // Channels can be added only while the grabber is initialised and stopped.
    if (!g->initialized || g->previewing || g->recording) return Result(grabModeErr);
    const Devices& d = TheDevices();
    // Video needs a camera with both sides positive, sound needs the microphone. Other types pass
    // this test and are left to the component lookup below.
    if (channelType == SeqGrabVideoChannelType   ? (d.width <= 0 || d.height <= 0)
        : channelType == SeqGrabSoundChannelType ? !d.microphone
                                                 : false)
        return Result(noDeviceForChannel);
    SGChannel c = OpenDefaultComponent(SeqGrabChannelType, channelType);
    if (!c) return Result(couldntGetRequiredComponent);
    Channel(c)->owner = g;
    g->channels.push_back(c);
    ++TheDevices().liveChannels;
    *ref = c;
    return noErr;
}

ComponentResult SGDisposeChannel(SeqGrabComponent s, SGChannel c) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    // Only a channel in this grabber's own list is closed. One that belongs to another grabber, or
    // was already disposed, gives badSGChannel and leaves the live count alone.
    auto it = std::find(g->channels.begin(), g->channels.end(), c);
    if (it == g->channels.end()) return Result(badSGChannel);
    g->channels.erase(it);
    CloseComponent(c);
    --TheDevices().liveChannels;
    return noErr;
}

// Declares the local `channel` from a parameter that must be named c. It expands to two
// statements, so it belongs at the top of a function body and not under an if without braces.
#define CHANNEL_OR_FAIL()                                                                                    \
    ChannelState* channel = Channel(c);                                                                      \
    if (!channel) return badComponentInstance

ComponentResult SGSetChannelRefCon(SGChannel c, long refCon) {
    CHANNEL_OR_FAIL();
    channel->refCon = refCon;
    return noErr;
}

ComponentResult SGGetChannelRefCon(SGChannel c, long* refCon) {
    CHANNEL_OR_FAIL();
    if (refCon) *refCon = channel->refCon;
    return noErr;
}

ComponentResult SGSetChannelUsage(SGChannel c, long usage) {
    CHANNEL_OR_FAIL();
    channel->usage = usage;
    return noErr;
}

ComponentResult SGGetChannelUsage(SGChannel c, long* usage) {
    CHANNEL_OR_FAIL();
    if (usage) *usage = channel->usage;
    return noErr;
}

ComponentResult SGGetUseScreenBuffer(SGChannel c, Boolean* useScreenBuffer) {
    CHANNEL_OR_FAIL();
    if (!IsVideo(channel)) return Result(paramErr);
    if (useScreenBuffer) *useScreenBuffer = channel->screenBuffer;
    return noErr;
}

ComponentResult SGSetUseScreenBuffer(SGChannel c, Boolean useScreenBuffer) {
    CHANNEL_OR_FAIL();
    if (!IsVideo(channel)) return Result(paramErr);
    channel->screenBuffer = useScreenBuffer;
    return noErr;
}

// Read from the device at each call, so a camera size changed by the test control shows at once in
// channels already open.
ComponentResult SGGetSrcVideoBounds(SGChannel c, Rect* r) {
    CHANNEL_OR_FAIL();
    if (!IsVideo(channel) || !r) return Result(paramErr);
    SetRect(r, 0, 0, TheDevices().width, TheDevices().height);
    return noErr;
}

ComponentResult SGSetChannelBounds(SGChannel c, const Rect* bounds) {
    CHANNEL_OR_FAIL();
    if (!bounds) return Result(paramErr);
    if (!IsVideo(channel)) return noErr; // sound has no place on the screen
    channel->bounds = *bounds;
    // A preview never grows a frame beyond twice the camera's size.
    const Devices& d = TheDevices();
    // With a 640 wide camera, bounds from 100 to 2000 are 1900 wide, over the limit of 1280, so
    // right becomes 1380. The top left corner stays put. The limit uses the camera's size at this
    // moment.
    if (channel->bounds.right - channel->bounds.left > 2 * d.width)
        channel->bounds.right = short(channel->bounds.left + 2 * d.width);
    if (channel->bounds.bottom - channel->bounds.top > 2 * d.height)
        channel->bounds.bottom = short(channel->bounds.top + 2 * d.height);
    return noErr;
}

// Gives the bounds after limiting, which can be smaller than those set; a sound channel answers
// its empty initial rectangle.
ComponentResult SGGetChannelBounds(SGChannel c, Rect* bounds) {
    CHANNEL_OR_FAIL();
    if (!bounds) return Result(paramErr);
    *bounds = channel->bounds;
    return noErr;
}

ComponentResult SGStartPreview(SeqGrabComponent s) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (!g->initialized || !g->port) return Result(grabModeErr);
    g->recording = false;
    g->previewing = true;
    // The current frame shows at once, without waiting for an idle and without being counted.
    DrawChannels(*g);
    return noErr;
}

ComponentResult SGStartRecord(SeqGrabComponent s) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    // Recording needs a channel but no port; with a port set, idles draw while recording too.
    if (!g->initialized || g->channels.empty()) return Result(grabModeErr);
    g->previewing = false;
    g->recording = true;
    return noErr;
}

ComponentResult SGIdle(SeqGrabComponent s) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (!g->previewing && !g->recording) return noErr;
    // The test error is reported before the pause is looked at, so a paused grabber fails as well,
    // but a stopped one does not. A failed idle advances neither counter.
    if (TheDevices().idleError) return Result(TheDevices().idleError);
    if (g->paused) return noErr;
    ++g->frame;
    ++TheDevices().idles;
    DrawChannels(*g);
    return noErr;
}

// Channels, port, frame number and pause setting all survive a stop.
ComponentResult SGStop(SeqGrabComponent s) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    g->previewing = false;
    g->recording = false;
    return noErr;
}

// Any nonzero value holds the frame counter and the drawing at idle; the start calls do not clear
// it.
ComponentResult SGPause(SeqGrabComponent s, Byte pause) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    g->paused = pause;
    return noErr;
}

ComponentResult SGGetPause(SeqGrabComponent s, Byte* paused) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (paused) *paused = g->paused;
    return noErr;
}

ComponentResult SGGetMode(SeqGrabComponent s, Boolean* previewMode, Boolean* recordMode) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (previewMode) *previewMode = g->previewing;
    if (recordMode) *recordMode = g->recording;
    return noErr;
}

ComponentResult SGSetDataRef(SeqGrabComponent s, Handle, OSType, long) {
    return Grabber(s) ? ComponentResult(noErr) : badComponentInstance;
}

ComponentResult SGNewOutput(SeqGrabComponent s, Handle, OSType, long whereFlags, SGOutput* sgOut) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (!sgOut) return Result(paramErr);
    *sgOut = new SGOutputRecord{whereFlags};
    g->outputs.insert(*sgOut);
    return noErr;
}

ComponentResult SGDisposeOutput(SeqGrabComponent s, SGOutput sgOut) {
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    // Erasing first proves that the record is this grabber's. Null, foreign or already disposed
    // outputs give paramErr and are not deleted.
    if (!g->outputs.erase(sgOut)) return Result(paramErr);
    delete sgOut;
    return noErr;
}

// Works whether or not the grabber is running, and needs no port of its own, only one video
// channel.
ComponentResult SGGrabPict(SeqGrabComponent s, PicHandle* p, const Rect* bounds, short, long) {
    if (p) *p = nullptr;
    GrabberState* g = Grabber(s);
    if (!g) return badComponentInstance;
    if (!p || !bounds || EmptyRect(bounds)) return Result(paramErr);
    const bool hasVideo = std::any_of(g->channels.begin(), g->channels.end(), [](SGChannel c) {
        ChannelState* channel = Channel(c);
        return channel && IsVideo(channel);
    });
    if (!hasVideo) return Result(noDeviceForChannel);
    // Rect fields run top, left, bottom, right. Bounds of 50, 50, 150, 250 become 0, 0, 100, 200,
    // so the picture starts at the origin.
    Rect frame = {0, 0, short(bounds->bottom - bounds->top), short(bounds->right - bounds->left)};
    PicHandle picture = OpenPicture(&frame);
    if (!picture) return Result(memFullErr);
    // Drawing between OpenPicture and ClosePicture is recorded into the picture. The frame number
    // does not advance.
    DrawFrame(frame, g->frame);
    ClosePicture();
    *p = picture;
    return noErr;
}

// ---- test controls

void TBSG_SetVideoSource(short width, short height) {
    // A zero or negative side takes the camera away: new video channels then fail with
    // noDeviceForChannel.
    TheDevices().width = width;
    TheDevices().height = height;
}

void TBSG_SetSoundSource(Boolean present) {
    TheDevices().microphone = present;
}

void TBSG_FailIdle(OSErr error) {
    TheDevices().idleError = error;
}

long TBSG_IdleCount() {
    return TheDevices().idles;
}

// Goes up in SGNewChannel and down whenever a channel is closed singly or with its grabber, so a
// test can find channels left open.
long TBSG_LiveChannels() {
    return TheDevices().liveChannels;
}
