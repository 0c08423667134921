// The codecs the Image Compression Manager lists: a fixed set, each a compression type and its name.
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/QTInternal.h"

namespace {

struct CodecEntry {
    OSType type;
    const char* typeName;
};

constexpr CodecEntry kCodecs[] = {
    {FOUR_CHAR_CODE("raw "), "None"},
    {FOUR_CHAR_CODE("jpeg"), "Photo - JPEG"},
    {FOUR_CHAR_CODE("png "), "PNG"},
    {FOUR_CHAR_CODE("rle "), "Animation"},
};

} // namespace

OSErr GetCodecNameList(CodecNameSpecListPtr* list, short) {
    if (!list) return paramErr;
    *list = nullptr;
    const short count = short(sizeof kCodecs / sizeof kCodecs[0]);
    Ptr block = NewPtrClear(Size(sizeof(SInt16) + 2 + count * sizeof(CodecNameSpec)));
    if (!block) return MemError();
    auto* made = reinterpret_cast<CodecNameSpecListPtr>(block);
    made->count = count;
    for (short i = 0; i < count; ++i) {
        CodecNameSpec& spec = made->list[i];
        spec.cType = kCodecs[i].type;
        const size_t length = std::strlen(kCodecs[i].typeName);
        spec.typeName[0] = (unsigned char)length;
        std::memcpy(spec.typeName + 1, kCodecs[i].typeName, length);
    }
    *list = made;
    return noErr;
}

OSErr DisposeCodecNameList(CodecNameSpecListPtr list) {
    if (list) DisposePtr(reinterpret_cast<Ptr>(list));
    return noErr;
}
