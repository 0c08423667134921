// PNG and JPEG files through the Windows Imaging Component; paths are ANSI, as the host's are.
#include <windows.h>
#include <wincodec.h>

#include <cctype>
#include <cstdio>

#include "HostImageFile.h"

namespace kvh {

namespace {

// Encodes a HostImage to a PNG or JPEG file and decodes one back, through COM objects that live
// only for one call. Encode and Decode each start COM, create the imaging factory and pass one
// HRESULT down a chain of steps, where the first failure skips the later ones and becomes an error
// text. The imaging calls use 24-bit BGR while a HostImage holds RGB, so both directions swap red
// and blue.
const float kJPEGQuality = 0.9f;

bool IsJPEGName(const std::string& path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "jpg" || ext == "jpeg";
}

// With length -1 the count includes the terminating zero: "a.png" gives n = 6, and the last resize
// cuts the string to 5. A failed conversion gives an empty string.
std::wstring Wide(const std::string& ansi) {
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}

template <class T> struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
    // Hands a COM call the slot to fill. A pointer already held would be overwritten without a
    // Release, so this is for an empty Ref.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

// COM for this thread, for as long as the object lives (the host may have it already).
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope() {
        // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize. If the
        // thread already runs in another COM mode the call fails and must not be balanced, though
        // COM is usable.
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

bool Factory(Ref<IWICImagingFactory>& factory, std::string& error) {
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) error = "the Windows Imaging Component is not available";
    return SUCCEEDED(hr);
}

bool Encode(const std::string& path, const HostImage& image, std::string& error) {
    // Declared first and so destroyed last: the interfaces below are released before COM is shut
    // down for the thread.
    ComScope com;
    Ref<IWICImagingFactory> factory;
    if (!Factory(factory, error)) return false;
    bool jpeg = IsJPEGName(path);
    Ref<IWICStream> stream;
    Ref<IWICBitmapEncoder> encoder;
    Ref<IWICBitmapFrameEncode> frame;
    Ref<IPropertyBag2> options;
    std::wstring file = Wide(path);
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE))) {
        error = "cannot write " + path;
        return false;
    }
    HRESULT hr =
        factory->CreateEncoder(jpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
    // The options have to be written before the frame's Initialize takes them. The result of Write
    // is not checked, so a refused quality does not stop the encoding.
    if (SUCCEEDED(hr) && jpeg && options.p) {
        PROPBAG2 option = {};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = kJPEGQuality;
        options->Write(1, &option, &value);
    }
    if (SUCCEEDED(hr)) hr = frame->Initialize(options.p);
    if (SUCCEEDED(hr)) hr = frame->SetSize(UINT(image.width), UINT(image.height));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // SetPixelFormat writes back the format the encoder will really use. Another one than BGR
    // would misread the buffer built below, so it counts as a failure.
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR) hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        UINT stride = UINT(image.width) * 3;
        std::vector<BYTE> bgr(image.rgb.size());
        // The pixel 10, 20, 30 in RGB becomes 30, 20, 10.
        for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
            bgr[i] = image.rgb[i + 2];
            bgr[i + 1] = image.rgb[i + 1];
            bgr[i + 2] = image.rgb[i];
        }
        hr = frame->WritePixels(UINT(image.height), stride, UINT(bgr.size()), bgr.data());
    }
    // The frame must be committed before the encoder, whose Commit completes the file.
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
        error = "cannot encode " + path + " (" + code + ")";
    }
    return SUCCEEDED(hr);
}

bool Decode(const std::string& path, HostImage& image, std::string& error) {
    ComScope com;
    Ref<IWICImagingFactory> factory;
    if (!Factory(factory, error)) return false;
    Ref<IWICBitmapDecoder> decoder;
    Ref<IWICBitmapFrameDecode> frame;
    Ref<IWICFormatConverter> converter;
    std::wstring file = Wide(path);
    HRESULT hr = factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
    // Whatever format the file's first frame has, the converter delivers 24-bit BGR, so the copy
    // needs only one layout.
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.p, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom);
    UINT width = 0, height = 0;
    if (SUCCEEDED(hr)) hr = converter->GetSize(&width, &height);
    if (SUCCEEDED(hr)) {
        image.width = int(width);
        image.height = int(height);
        image.rgb.resize(size_t(width) * height * 3);
        // The stride is exactly width * 3, with no padding, which is the layout WriteImageFile
        // checks for. The bytes arrive as BGR and are swapped in place.
        hr = converter->CopyPixels(nullptr, width * 3, UINT(image.rgb.size()), image.rgb.data());
        for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
            std::swap(image.rgb[i], image.rgb[i + 2]);
    }
    if (FAILED(hr)) error = "cannot read " + path;
    return SUCCEEDED(hr);
}

} // namespace

bool WriteImageFile(const std::string& localPath, const HostImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
        error = "the picture is empty";
        return false;
    }
    if (Encode(localPath, image, error)) return true;
    // Encode has returned, so its stream is released and no longer holds the file open when the
    // partial picture is deleted.
    std::remove(localPath.c_str());
    return false;
}

bool ReadImageFile(const std::string& localPath, HostImage& image, std::string& error) {
    image = HostImage();
    return Decode(localPath, image, error);
}

} // namespace kvh
