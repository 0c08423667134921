// The codecs the Image Compression Manager lists: those this build really decodes or encodes, each a
// compression type and its name.
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/QTInternal.h"
#include "quicktime/codecs/CodecEngine.h"

// Builds the codec list as one zeroed memory block, a count followed by one entry per codec, with
// names stored as Pascal strings. The caller owns the block and returns it through
// DisposeCodecNameList, which accepts null. On failure the caller's pointer, if given, is left
// null.
OSErr GetCodecNameList(CodecNameSpecListPtr* list, short) {
    if (!list) return paramErr;
    *list = nullptr;
    const std::vector<tb::icm::CodecInfo> codecs = tb::icm::Codecs();
    const short count = short(codecs.size());
    Ptr block = NewPtrClear(Size(sizeof(SInt16) + 2 + count * sizeof(CodecNameSpec)));
    if (!block) return MemError();
    auto* made = reinterpret_cast<CodecNameSpecListPtr>(block);
    made->count = count;
    for (short i = 0; i < count; ++i) {
        CodecNameSpec& spec = made->list[i];
        spec.cType = codecs[size_t(i)].type;
        // The length has to fit the single byte before the characters, hence the limit of 255.
        const size_t length = std::min<size_t>(std::strlen(codecs[size_t(i)].name), 255);
        spec.typeName[0] = (unsigned char)length;
        std::memcpy(spec.typeName + 1, codecs[size_t(i)].name, length);
    }
    *list = made;
    return noErr;
}

OSErr DisposeCodecNameList(CodecNameSpecListPtr list) {
    if (list) DisposePtr(reinterpret_cast<Ptr>(list));
    return noErr;
}
