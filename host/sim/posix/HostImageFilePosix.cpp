// PNG files through libpng and JPEG files through libjpeg-turbo; their errors come back as text.
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>

#include "HostImageFile.h"

namespace kvh {

namespace {

// Converts between a HostImage, whose pixels are packed 8-bit RGB rows without padding, and a PNG
// or JPEG file. The two public functions open the file and let its extension choose the format;
// the codec functions work on the open stream. Both libraries report a fatal error through a
// callback that must not return, so each codec function sets a jump point, and the callback stores
// its message in the caller's string before jumping there. The jump runs no destructors, so an
// object that owns memory has to exist before setjmp.
const int kJPEGQuality = 90;

// Everything but .jpg and .jpeg, in upper or lower case, is treated as PNG. A dot in a folder name
// does no harm: "a.jpg/b" gives the extension "jpg/b", which matches neither.
bool IsJPEGName(const std::string& path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "jpg" || ext == "jpeg";
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
typedef std::unique_ptr<std::FILE, FileCloser> File;

void PNGError(png_structp png, png_const_charp message) {
    std::string* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    png_longjmp(png, 1);
}

// With a null handler libpng would print its warnings to stderr.
void PNGWarning(png_structp, png_const_charp) {}

bool WritePNG(std::FILE* f, const HostImage& image, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PNGError, PNGWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // Built before setjmp, so that the vector is still destroyed normally when an error in the
    // calls below jumps back.
    std::vector<png_bytep> rows(size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.Pixel(0, y));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPNG(std::FILE* f, HostImage& image, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, PNGError, PNGWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    // Whatever the file holds, as 8-bit RGB.
    png_read_png(png, info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA | PNG_TRANSFORM_PACKING |
                     PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_GRAY_TO_RGB,
                 nullptr);
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    // The rows belong to the png structures, so they are copied out before those are destroyed.
    // After the transforms each row holds width * 3 bytes, which the copy relies on.
    png_bytepp rows = png_get_rows(png, info);
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgb.data() + size_t(y) * size_t(image.width) * 3, rows[y], size_t(image.width) * 3);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The manager has to stay the first member: libjpeg hands back only a pointer to it, and JPEGError
// casts that pointer to the whole struct.
struct JPEGErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    std::string* error;
};

void JPEGError(j_common_ptr cinfo) {
    JPEGErrors* e = reinterpret_cast<JPEGErrors*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    *e->error = message;
    std::longjmp(e->jump, 1);
}

bool WriteJPEG(std::FILE* f, const HostImage& image, std::string& error) {
    jpeg_compress_struct cinfo;
    JPEGErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    // Replaced after jpeg_std_error, which fills in the default handlers; the default error_exit
    // would end the process.
    errors.manager.error_exit = JPEGError;
    errors.error = &error;
    // Set before jpeg_create_compress, since that call can already raise an error.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The quality follows, because
    // the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kJPEGQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // The library advances next_scanline itself as it takes each row.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Pixel(0, int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool ReadJPEG(std::FILE* f, HostImage& image, std::string& error) {
    jpeg_decompress_struct cinfo;
    JPEGErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JPEGError;
    errors.error = &error;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Between header and start: reading the header picks a default output space, and starting
    // fixes it. Grey files so arrive with three channels as well.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image.width = int(cinfo.output_width);
    image.height = int(cinfo.output_height);
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.rgb.data() + size_t(cinfo.output_scanline) * size_t(image.width) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

bool WriteImageFile(const std::string& localPath, const HostImage& image, std::string& error) {
    // The writers step through the pixels by width and height without checking the buffer, so its
    // size must match exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
        error = "the picture is empty";
        return false;
    }
    bool ok;
    {
        File f(std::fopen(localPath.c_str(), "wb"));
        if (!f) {
            error = "cannot write " + localPath + ": " + std::strerror(errno);
            return false;
        }
        ok = IsJPEGName(localPath) ? WriteJPEG(f.get(), image, error) : WritePNG(f.get(), image, error);
        // The flush comes first in the expression so that it runs even after a failed write. A
        // full disk may show only here, without a message from the library, hence the general text
        // below.
        ok = std::fflush(f.get()) == 0 && ok;
    }
    if (!ok) {
        if (error.empty()) error = "cannot write " + localPath;
        // The inner block has closed the file by now; a half-written picture is not left behind.
        std::remove(localPath.c_str());
    }
    return ok;
}

bool ReadImageFile(const std::string& localPath, HostImage& image, std::string& error) {
    File f(std::fopen(localPath.c_str(), "rb"));
    if (!f) {
        error = "cannot read " + localPath;
        return false;
    }
    // A read that fails early leaves the picture empty, but a later failure can leave a size and
    // some rows, so the picture counts only when the result is true.
    image = HostImage();
    return IsJPEGName(localPath) ? ReadJPEG(f.get(), image, error) : ReadPNG(f.get(), image, error);
}

} // namespace kvh
