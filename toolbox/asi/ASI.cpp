// The compatibility library's own calls: full native paths of specifications (over the File Manager's
// items) and the byte-for-byte conversion between Mac Roman and Windows Latin-1.
#include "ASI.h"

#include <cstring>

#include "corefoundation/TextEncoding.h"
#include "files/FileSystem.h"
#include "os/HostOS.h"

using namespace tb;

namespace {

// Turns file specifications into native Latin-1 paths and converts text buffers between Mac Roman
// and Latin-1. Both rest on the shared text converter, the buffers one byte at a time so that
// lengths never change.
long ConvertBytes(const char* source, char* destination, long count, CFStringEncoding from,
                  CFStringEncoding to) {
    if (!source || !destination || count <= 0) return 0;
    for (long i = 0; i < count; ++i) {
        std::string out;
        bool one = text::Convert(std::string(1, source[i]), from, to, out) && out.size() == 1;
        // A character without a one-byte counterpart becomes a question mark, keeping later bytes
        // at their positions.
        destination[i] = one ? out[0] : '?';
    }
    return count;
}

} // namespace

TB_API OSErr ASI_HFSpec(const FSSpec* spec, char* path, long size) {
    if (!path || size < 1) return paramErr;
    path[0] = 0;
    files::Item item;
    OSErr err = files::ItemOfSpec(spec, item);
    // A missing file is accepted, so a path can be had for an item yet to be created.
    if (err != noErr && err != fnfErr) return err;
    std::string native = os::SystemForm(item.Path());
    while (native.size() > 3 && (native.back() == '\\' || native.back() == '/'))
        native.pop_back();
    std::string ansi;
    if (!text::Convert(native, kCFStringEncodingUTF8, kCFStringEncodingWindowsLatin1, ansi)) return bdNamErr;
    // The terminating zero counts: a 6-character path needs a size of 7. A path that does not fit
    // is refused, not cut, and the buffer stays an empty string.
    if (long(ansi.size()) + 1 > size) return paramErr;
    std::memcpy(path, ansi.c_str(), ansi.size() + 1);
    return noErr;
}

TB_API long ASI_MacToAnsiBuf(const char* source, char* destination, long count) {
    return ConvertBytes(source, destination, count, kCFStringEncodingMacRoman,
                        kCFStringEncodingWindowsLatin1);
}

TB_API long ASI_AnsiToMacBuf(const char* source, char* destination, long count) {
    return ConvertBytes(source, destination, count, kCFStringEncodingWindowsLatin1,
                        kCFStringEncodingMacRoman);
}
