// Text media, data handlers and the few calls that place a track's drawing: text samples with their
// 'text' descriptions, the handle data handler, track worlds, the display clip and RectMatrix.
#include <cstring>

#include "MacMemory.h"
#include "quicktime/MatrixMath.h"
#include "quicktime/QTInternal.h"
#include "internal/ByteOrder.h"
#include "internal/ComponentRegistry.h"

using namespace tb::qt;

namespace {

// Text samples are written and read here in one big-endian layout: TextMediaAddTextSample builds
// the description and the counted text, and SampleAtTime takes them apart again, so the two must
// change together. SetTrackGWorld and SetMovieDisplayClipRgn only store where drawing goes.
// DrawTrackWorlds later uses that to draw the current sample of the tracks that have a world.
constexpr OSType kDataHandlerType = FOUR_CHAR_CODE("dhlr");
constexpr size_t kTextDescriptionSize = 60; // through the empty font name

// A media handler names its media's id plus 4 (as the media calls give it out).
MediaObject* MediaOfHandler(MediaHandler mh) {
    // Media ids are multiples of 8, so a handler's low three bits must be 4. An id of 0x1000 gives
    // the handler 0x1004; a plain media id or null fails the test.
    const uintptr_t v = reinterpret_cast<uintptr_t>(mh);
    const auto it = State().media.find(v - 4);
    return (v & 7) == 4 && it != State().media.end() ? it->second : nullptr;
}

// One decoded sample: the text with the style, colours and box from its description.
struct TextSample {
    long displayFlags = 0;
    short justification = 0;
    RGBColor back = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBColor fore = {0, 0, 0};
    Rect box = {0, 0, 0, 0};
    short font = 0, size = 0;
    Style face = 0;
    std::string text;
};

// Callers may ignore the answer and test the reader once after the last field, as SampleAtTime
// does.
bool ReadColor(tb::BEReader& r, RGBColor& c) {
    c.red = r.U16();
    c.green = r.U16();
    c.blue = r.U16();
    return r.ok();
}

bool ReadRect(tb::BEReader& r, Rect& b) {
    b.top = r.S16();
    b.left = r.S16();
    b.bottom = r.S16();
    b.right = r.S16();
    return r.ok();
}

// The sample of the track's text media at the movie's current time.
bool SampleAtTime(TrackObject& t, TextSample& out) {
    MediaObject* md = t.media.get();
    if (!md || md->Data().mediaType != TextMediaType) return false;
    int64_t mediaTime = 0;
    EditSpan edit;
    // Fails in an empty edit and outside the track's edits, so nothing is drawn there.
    if (!TrackToMediaTime(t, GetMovieTime(ToMovie(t.movie), nullptr), mediaTime, edit)) return false;
    // Both start empty for GetMediaSample to fill, and are disposed below whether or not it
    // succeeds.
    Handle data = NewHandle(0);
    Handle desc = NewHandle(0);
    bool ok = data && desc &&
              GetMediaSample(ToMedia(md), data, 0, nullptr, TimeValue(mediaTime), nullptr, nullptr,
                             reinterpret_cast<SampleDescriptionHandle>(desc), nullptr, 1, nullptr,
                             nullptr) == noErr;
    if (ok) {
        tb::BEReader d(*desc, size_t(GetHandleSize(desc)));
        // Passes the size, type, reserved bytes and data reference index: 4 + 4 + 6 + 2 bytes.
        d.Skip(16);
        out.displayFlags = d.S32();
        d.Skip(4); // textJustification is a long in the description
        out.justification = short(tb::ReadBE32(reinterpret_cast<const UInt8*>(*desc) + 20));
        ReadColor(d, out.back);
        ReadRect(d, out.box);
        d.Skip(4 + 2 + 2); // scrpStartChar, scrpHeight, scrpAscent
        out.font = d.S16();
        // The style sits in the high byte of its 16-bit field: 0x0100 is read as face 1.
        out.face = Style(d.U16() >> 8);
        out.size = d.S16();
        ReadColor(d, out.fore);
        tb::BEReader s(*data, size_t(GetHandleSize(data)));
        // The text is stored after a 16-bit length. Anything behind the counted characters is
        // ignored, and a length beyond the data fails the sample.
        UInt16 n = s.U16();
        const UInt8* chars = s.Bytes(n);
        ok = d.ok() && chars;
        if (ok) out.text.assign(reinterpret_cast<const char*>(chars), n);
    }
    if (data) DisposeHandle(data);
    if (desc) DisposeHandle(desc);
    return ok;
}

// The tests that can give up all come before the port is switched, so once drawing starts the
// restoring lines at the end are reached.
void DrawText(TrackObject& t) {
    TextSample sample;
    if (!t.world || !IsValidPort(t.world) || !SampleAtTime(t, sample)) return;
    if (sample.displayFlags & dfDontDisplay) return;
    MatrixRecord matrix;
    GetTrackMatrix(ToTrack(&t), &matrix);
    Rect box = sample.box;
    // Takes the box from the track's coordinates to the movie's, where the display clip is also
    // held.
    TransformRect(&matrix, &box, nullptr);
    if (t.movie->displayClipped && !SectRect(&box, &t.movie->displayClip, &box)) return;
    CGrafPtr savedPort;
    GDHandle savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(t.world, t.device);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    // Keyed text leaves what is behind it in place; other text first fills its box with the
    // background colour.
    if (!(sample.displayFlags & dfKeyedText)) {
        RGBBackColor(&sample.back);
        EraseRect(&box);
    }
    RGBForeColor(&sample.fore);
    TextFont(sample.font);
    TextSize(sample.size);
    TextFace(sample.face);
    // The pen is set on the baseline, one font size below the top: size 18 in a box at 100 gives
    // 118. Size 0 counts as 12.
    MoveTo(box.left, short(box.top + (sample.size ? sample.size : 12)));
    ::DrawText(sample.text.data(), 0, short(sample.text.size()));
    RGBForeColor(&fore);
    RGBBackColor(&back);
    SetGWorld(savedPort, savedDevice);
}

} // namespace

namespace tb::qt {
void DrawTrackWorlds(MovieObject& m) {
    for (auto& t : m.tracks)
        if (t->world) DrawText(*t);
}
} // namespace tb::qt

namespace tb {
void RegisterDataHandlers() {
    for (OSType subtype : {HandleDataHandlerSubType, AliasDataHandlerSubType, URLDataHandlerSubType}) {
        ComponentClass handler;
        handler.description = {kDataHandlerType, subtype, FOUR_CHAR_CODE("appl"), 0, 0};
        handler.name = "Data Handler";
        handler.info = "Reads and writes media data";
        // The handler has no state of its own; the int is a placeholder that close frees.
        handler.open = []() -> void* { return new int(0); };
        handler.close = [](void* state) { delete static_cast<int*>(state); };
        RegisterComponent(handler);
    }
}
} // namespace tb

Component GetDataHandler(Handle, OSType dataHandlerSubType, long) {
    ComponentDescription want = {kDataHandlerType, dataHandlerSubType, 0, 0, 0};
    // Zero is a wildcard to FindNextComponent and would match a handler of any subtype, so it is
    // refused here.
    return dataHandlerSubType ? FindNextComponent(nullptr, &want) : nullptr;
}

OSErr SetMediaDataHandler(Media theMedia, short index, DataHandler dataHandler) {
    if (!FindMedia(theMedia)) return Fail<OSErr>(invalidMedia, invalidMedia);
    // Only index 1 is accepted, the same data reference index that text descriptions carry.
    if (index != 1 || !dataHandler) return Fail<OSErr>(paramErr, paramErr);
    SetError(noErr);
    return noErr;
}

ComponentResult TextMediaAddTextSample(MediaHandler mh, Ptr text, unsigned long size, short fontNumber,
                                       short fontSize, Style textFace, RGBColor* textColor,
                                       RGBColor* backColor, short textJustification, Rect* textBox,
                                       long displayFlags, TimeValue, short, short, RGBColor*,
                                       TimeValue duration, TimeValue* sampleTime) {
    MediaObject* md = MediaOfHandler(mh);
    if (!md || md->Data().mediaType != TextMediaType) return Fail<OSErr>(invalidMedia, invalidMedia);
    // The size must fit both the 16-bit length stored in the sample and the short that the drawing
    // call takes. Null text is accepted when the size is 0.
    if ((!text && size) || size > 0x7FFF || duration < 0) return Fail<OSErr>(paramErr, paramErr);
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    const RGBColor& fore = textColor ? *textColor : black;
    const RGBColor& back = backColor ? *backColor : white;
    const Rect box = textBox ? *textBox : Rect{0, 0, 0, 0};
    std::vector<uint8_t> d;
    tb::AppendBE32(d, uint32_t(kTextDescriptionSize));
    tb::AppendBE32(d, TextMediaType);
    tb::AppendBE32(d, 0);
    tb::AppendBE16(d, 0);
    tb::AppendBE16(d, 1); // data reference index
    tb::AppendBE32(d, uint32_t(displayFlags));
    // Widening through long keeps the sign: -1 is stored as 0xFFFFFFFF and comes back as -1 when
    // SampleAtTime narrows it to a short.
    tb::AppendBE32(d, uint32_t(long(textJustification)));
    for (UInt16 c : {back.red, back.green, back.blue})
        tb::AppendBE16(d, c);
    // The order must match ReadRect.
    for (SInt16 v : {box.top, box.left, box.bottom, box.right})
        tb::AppendBE16(d, uint16_t(v));
    tb::AppendBE32(d, 0); // scrpStartChar
    tb::AppendBE16(d, uint16_t(fontSize));
    tb::AppendBE16(d, uint16_t(fontSize));
    tb::AppendBE16(d, uint16_t(fontNumber));
    tb::AppendBE16(d, uint16_t(textFace << 8));
    tb::AppendBE16(d, uint16_t(fontSize));
    for (UInt16 c : {fore.red, fore.green, fore.blue})
        tb::AppendBE16(d, c);
    tb::AppendBE8(d, 0); // no font name
    // The fields above add up to 59 bytes; one byte of padding brings the record to the size
    // written in its first field.
    d.resize(kTextDescriptionSize, 0);
    Handle desc = nullptr, sample = nullptr;
    OSErr error = PtrToHand(d.data(), &desc, long(d.size()));
    std::vector<uint8_t> bytes;
    tb::AppendBE16(bytes, uint16_t(size));
    if (size) tb::AppendBytes(bytes, text, size);
    // Each step runs only if the ones before it succeeded, and the first error is what the caller
    // gets.
    if (error == noErr) error = PtrToHand(bytes.data(), &sample, long(bytes.size()));
    if (error == noErr)
        error = AddMediaSample(ToMedia(md), sample, 0, (unsigned long)bytes.size(), duration,
                               reinterpret_cast<SampleDescriptionHandle>(desc), 1, 0, sampleTime);
    if (desc) DisposeHandle(desc);
    if (sample) DisposeHandle(sample);
    return error;
}

// A null port stops the track from being drawn by DrawTrackWorlds. The port stays the client's,
// which is why DrawText checks that it is still valid.
void SetTrackGWorld(Track theTrack, CGrafPtr port, GDHandle gdh, void*, long) {
    TrackObject* t = FindTrack(theTrack);
    if (!t) return;
    t->world = port;
    t->device = gdh;
    SetError(noErr);
}

void SetMovieDisplayClipRgn(Movie theMovie, RgnHandle theClip) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    m->displayClipped = theClip && !EmptyRgn(theClip);
    // Only the bounding rectangle is kept, as a copy, so the region may be changed or disposed
    // afterwards. A null or empty region turns clipping off.
    if (m->displayClipped) GetRegionBounds(theClip, &m->displayClip);
    SetError(noErr);
}

void RectMatrix(MatrixRecord* matrix, const Rect* srcRect, const Rect* dstRect) {
    if (!matrix || !srcRect || !dstRect) return SetError(paramErr);
    SetIdentityMatrix(matrix);
    long sw = long(srcRect->right) - srcRect->left, sh = long(srcRect->bottom) - srcRect->top;
    long dw = long(dstRect->right) - dstRect->left, dh = long(dstRect->bottom) - dstRect->top;
    // An empty source would mean a division by zero. The matrix is left as the identity.
    if (sw <= 0 || sh <= 0) return SetError(paramErr);
    // Moves the source corner to the origin, scales there, then moves to the destination; in
    // another order the offsets would be scaled wrongly. From left 10, width 100 to left 5, width
    // 200, x = 60 becomes 50, then 100, then 105.
    TranslateMatrix(matrix, Fixed(-long(srcRect->left) << 16), Fixed(-long(srcRect->top) << 16));
    ScaleMatrix(matrix, FixRatio(short(dw), short(sw)), FixRatio(short(dh), short(sh)), 0, 0);
    TranslateMatrix(matrix, Fixed(long(dstRect->left) << 16), Fixed(long(dstRect->top) << 16));
    SetError(noErr);
}
