// Decoding and encoding through the Windows Imaging Component, with COM set up for the calling thread
// for the time of each call (the host may have set it up already, in either apartment).
#include <windows.h>
#include <wincodec.h>

#include <cstring>
#include <functional>

#include "MacErrors.h"
#include "components/stills/win/WICImaging.h"

namespace tb::wic {
namespace {

// Turns image files held in memory into frames of ARGB pixels or colour indices, and ARGB pixels
// back into the bytes of a file. Decode is a one-frame call of DecodeFrames, which opens one
// decoder for the whole range, describes each frame, reads its pixels when asked and passes it to
// a callback. Encode packs the pixels into rows, writes one frame to a memory stream and copies
// that stream out. Both declare the COM scope ahead of the interface holders, so destruction in
// reverse order releases the interfaces before COM is closed.
constexpr OSErr kCodecErr = -8960;

// Owns one COM reference and releases it at the end of the scope. Copying is deleted because two
// holders of one pointer would release it twice.
template <class T> struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) p->Release();
    }
    // Gives creation calls the slot to fill. What the slot held before is not released, so this
    // belongs on an empty Ref.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

// A thread already set up in the same apartment answers S_FALSE, which counts as success and must
// be balanced by CoUninitialize. A multithreaded one answers RPC_E_CHANGED_MODE: COM stays usable
// there, but no count was added, so none may be taken back.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

HRESULT Factory(Ref<IWICImagingFactory>& factory) {
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(&factory));
}

const GUID& ContainerGUID(Container c) {
    switch (c) {
    case Container::JPEG:
        return GUID_ContainerFormatJpeg;
    case Container::PNG:
        return GUID_ContainerFormatPng;
    case Container::GIF:
        return GUID_ContainerFormatGif;
    case Container::TIFF:
        return GUID_ContainerFormatTiff;
    default:
        return GUID_ContainerFormatBmp;
    }
}

// Grey formats are coded as 32 plus their bits, so 4-bit grey gives 36 and 8-bit grey 40; 16-bit
// grey is reported as 40 too. A format absent from the table counts as 24.
short DepthOf(const WICPixelFormatGUID& f) {
    static const struct {
        const GUID* format;
        short depth;
    } depths[] = {
        {&GUID_WICPixelFormat1bppIndexed, 1},  {&GUID_WICPixelFormat2bppIndexed, 2},
        {&GUID_WICPixelFormat4bppIndexed, 4},  {&GUID_WICPixelFormat8bppIndexed, 8},
        {&GUID_WICPixelFormatBlackWhite, 1},   {&GUID_WICPixelFormat2bppGray, 34},
        {&GUID_WICPixelFormat4bppGray, 36},    {&GUID_WICPixelFormat8bppGray, 40},
        {&GUID_WICPixelFormat16bppGray, 40},   {&GUID_WICPixelFormat32bppBGRA, 32},
        {&GUID_WICPixelFormat32bppPBGRA, 32},  {&GUID_WICPixelFormat32bppRGBA, 32},
        {&GUID_WICPixelFormat64bppRGBA, 32},   {&GUID_WICPixelFormat32bppCMYK, 32},
        {&GUID_WICPixelFormat16bppBGR555, 16},
    };
    for (const auto& d : depths)
        if (IsEqualGUID(f, *d.format)) return d.depth;
    return 24;
}

// Leaves the profile empty on failure instead of reporting it, so a frame without a profile still
// decodes.
void ReadProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, std::vector<UInt8>* out) {
    Ref<IWICColorContext> context;
    UINT count = 0;
    if (FAILED(factory->CreateColorContext(&context))) return;
    // The decoder fills the context object made above; the array merely borrows the pointer, and
    // the Ref still releases it.
    IWICColorContext* contexts[1] = {context.p};
    if (FAILED(frame->GetColorContexts(1, contexts, &count)) || count < 1) return;
    WICColorContextType type = WICColorContextUninitialized;
    if (FAILED(context->GetType(&type)) || type != WICColorContextProfile) return;
    UINT size = 0;
    // A call without a buffer asks for the size, and the second call fetches the bytes.
    if (FAILED(context->GetProfileBytes(0, nullptr, &size)) || size == 0) return;
    out->resize(size);
    if (FAILED(context->GetProfileBytes(size, out->data(), &size))) out->clear();
}

// Relies on DecodeFrames having set the width and height of the frame, from which the buffer and
// row length follow.
OSErr Pixels32(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, Frame* out) {
    Ref<IWICFormatConverter> converter;
    HRESULT hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom);
    if (FAILED(hr)) return codecBadDataErr;
    // Rows are packed: 100 by 50 pixels take 20000 bytes in rows of 400.
    out->pixels.resize(size_t(out->width) * out->height * 4);
    hr = converter->CopyPixels(nullptr, out->width * 4, UINT(out->pixels.size()), out->pixels.data());
    if (FAILED(hr)) return codecBadDataErr;
    for (size_t i = 0; i + 3 < out->pixels.size(); i += 4) { // BGRA to ARGB
        UInt8* p = &out->pixels[i];
        // The four bytes are read before any is written, since the reordering happens in place:
        // 10, 20, 30, 255 becomes 255, 30, 20, 10.
        const UInt8 b = p[0], g = p[1], r = p[2], a = p[3];
        p[0] = a, p[1] = r, p[2] = g, p[3] = b;
    }
    return noErr;
}

// Takes 8-bit indexed frames alone, one byte a pixel without row padding; indexed formats of 1, 2
// or 4 bits are refused.
OSErr Indices(IWICBitmapFrameDecode* frame, Frame* out) {
    WICPixelFormatGUID format;
    if (FAILED(frame->GetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed))
        return codecBadDataErr;
    out->pixels.resize(size_t(out->width) * out->height);
    if (FAILED(frame->CopyPixels(nullptr, out->width, UINT(out->pixels.size()), out->pixels.data())))
        return codecBadDataErr;
    return noErr;
}

} // namespace

OSErr DecodeFrames(Container container, const UInt8* data, size_t size, long first, long last, Want want,
                   const std::function<OSErr(long, Frame&)>& each) {
    // The size is later passed as a DWORD, and the cap keeps it within that type.
    if (!data || size == 0 || size > 0x7FFFFFFF) return codecBadDataErr;
    ComScope com;
    Ref<IWICImagingFactory> factory;
    if (FAILED(Factory(factory))) return cantFindHandler;
    Ref<IWICStream> stream;
    Ref<IWICBitmapDecoder> decoder;
    // The stream reads the caller's bytes in place, so they must stay valid until the last frame
    // is done.
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), DWORD(size))))
        return memFullErr;
    if (FAILED(factory->CreateDecoder(ContainerGUID(container), nullptr, &decoder))) return cantFindHandler;
    if (FAILED(decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand))) return codecBadDataErr;
    UINT frames = 0;
    if (FAILED(decoder->GetFrameCount(&frames)) || frames < 1) return codecBadDataErr;
    for (long index = first; index <= last; ++index) {
        Frame out;
        out.count = long(frames);
        // An index outside the file still reaches the callback, with just the frame count filled
        // in, so asking for frame 4 of 3 tells the caller there are 3. The callback's answer is
        // ignored here.
        if (index < 1 || index > out.count) {
            each(index, out);
            return paramErr;
        }
        Ref<IWICBitmapFrameDecode> frame;
        if (FAILED(decoder->GetFrame(UINT(index - 1), &frame))) return codecBadDataErr;
        UINT w = 0, h = 0;
        WICPixelFormatGUID format;
        if (FAILED(frame->GetSize(&w, &h)) || FAILED(frame->GetPixelFormat(&format))) return codecBadDataErr;
        out.width = w;
        out.height = h;
        out.depth = DepthOf(format);
        if (FAILED(frame->GetResolution(&out.dpiX, &out.dpiY))) out.dpiX = out.dpiY = 0;
        ReadProfile(factory.p, frame.p, &out.profile);
        OSErr error = noErr;
        if (want != Want::Info) {
            // The limit is 67108864 pixels: 8192 by 8192 just passes, and one more column does
            // not.
            if (w == 0 || h == 0 || size_t(w) * size_t(h) > (size_t(64) << 20))
                error = memFullErr;
            else
                error = want == Want::Indices ? Indices(frame.p, &out) : Pixels32(factory.p, frame.p, &out);
        }
        // The frame is handed over before a pixel error is returned, so its size and depth arrive
        // either way. The pixel error takes precedence over the callback's own.
        const OSErr taken = each(index, out);
        if (error != noErr) return error;
        if (taken != noErr) return taken;
    }
    return noErr;
}

OSErr Decode(Container container, const UInt8* data, size_t size, long index, Want want, Frame* out) {
    *out = Frame();
    return DecodeFrames(container, data, size, index, index, want, [out](long, Frame& f) {
        *out = std::move(f);
        return noErr;
    });
}

// The output is emptied first and filled last, so every error leaves it empty.
OSErr Encode(Container container, const Pixels& in, std::vector<UInt8>* out) {
    out->clear();
    if (!in.argb || in.width == 0 || in.height == 0) return paramErr;
    ComScope com;
    Ref<IWICImagingFactory> factory;
    if (FAILED(Factory(factory))) return cantFindHandler;
    Ref<IStream> stream;
    Ref<IWICBitmapEncoder> encoder;
    Ref<IWICBitmapFrameEncode> frame;
    Ref<IPropertyBag2> options;
    // TRUE makes the stream free its memory with its last release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return memFullErr;
    HRESULT hr = factory->CreateEncoder(ContainerGUID(container), nullptr, &encoder);
    if (FAILED(hr)) return cantFindHandler;
    hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
    // The quality has to be in the option bag before the frame's Initialize receives it. Values
    // above 1 become 1, and a negative one leaves the encoder's default.
    if (SUCCEEDED(hr) && container == Container::JPEG && in.quality >= 0 && options.p) {
        PROPBAG2 option = {};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = in.quality > 1 ? 1.0f : in.quality;
        options->Write(1, &option, &value);
    }
    if (SUCCEEDED(hr)) hr = frame->Initialize(options.p);
    if (SUCCEEDED(hr)) hr = frame->SetSize(in.width, in.height);
    if (SUCCEEDED(hr)) hr = frame->SetResolution(in.dpiX, in.dpiY);
    const GUID wanted = in.grey    ? GUID_WICPixelFormat8bppGray
                        : in.alpha ? GUID_WICPixelFormat32bppBGRA
                                   : GUID_WICPixelFormat24bppBGR;
    WICPixelFormatGUID format = wanted;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // SetPixelFormat may replace the format with one the encoder supports. The rows below are laid
    // out for the wanted format, so a replacement ends in an error.
    if (SUCCEEDED(hr) && !IsEqualGUID(format, wanted)) hr = E_FAIL;
    const size_t channels = in.grey ? 1 : in.alpha ? 4 : 3;
    // Rounds a row up to a multiple of 4 bytes: 5 pixels of 3 channels are 15 bytes, and (15 + 3)
    // with the low two bits cleared gives 16.
    const size_t stride = (size_t(in.width) * channels + 3) & ~size_t(3);
    if (SUCCEEDED(hr)) {
        std::vector<BYTE> rows(stride * in.height);
        for (size_t y = 0; y < in.height; ++y) {
            const UInt8* src = in.argb + y * size_t(in.width) * 4;
            BYTE* d = rows.data() + y * stride;
            for (size_t x = 0; x < in.width; ++x, src += 4, d += channels) {
                if (in.grey) {
                    // Takes the green byte unweighted, so the result is faithful when red, green
                    // and blue are equal.
                    d[0] = src[2];
                } else {
                    d[0] = src[3], d[1] = src[2], d[2] = src[1];
                    if (in.alpha) d[3] = src[0];
                }
            }
        }
        hr = frame->WritePixels(in.height, UINT(stride), UINT(rows.size()), rows.data());
    }
    // The frame must be committed before the encoder, and the stream holds the finished file after
    // both.
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    STATSTG stat = {};
    if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return kCodecErr;
    out->resize(size_t(stat.cbSize.QuadPart));
    LARGE_INTEGER start = {};
    ULONG read = 0;
    // Writing has moved the stream position, so it goes back to the start before reading.
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(out->data(), ULONG(out->size()), &read)) || read != out->size()) {
        out->clear();
        return kCodecErr;
    }
    return noErr;
}

// Resolutions are 16.16 fixed point: 4718592 / 65536 is 72 dpi. The quality keeps its default of
// -1.
Pixels PixelsOf(const StillPixels& in) {
    Pixels pixels;
    pixels.argb = in.argb;
    pixels.width = unsigned(in.width);
    pixels.height = unsigned(in.height);
    pixels.grey = in.grey;
    pixels.alpha = in.alpha && !in.grey;
    pixels.dpiX = in.hRes / 65536.0;
    pixels.dpiY = in.vRes / 65536.0;
    return pixels;
}

} // namespace tb::wic
