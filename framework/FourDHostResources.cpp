// The host's resource-file service: files by reference number (in the block's table field), their
// types and resources, and the lists of the structure's own resource file.
#include <cstdint>
#include <cstring>

#include "MacMemory.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"

namespace {

// A zeroed classic block for a file and, when given, a resource type and ID.
ParameterBlock ResBlock(long ref, unsigned long type = 0, short id = 0) {
    ParameterBlock b{};
    b.table = SInt16(ref);
    b.param1 = SInt32(type);
    b.param2 = id;
    return b;
}

short OpenOrCreate(short selector, char* file, long* ref) {
    ParameterBlock b{};
    b.flag = 0;
    b.table = -1;
    b.handle = file;
    FourD::CallFourD(selector, b);
    *ref = b.error == noErr ? b.table : -1;
    return b.error;
}

// Releases a resource handle the host gave out (-314), on the entry its getter used.
short ReleaseHostResource(long ref, void* resource, bool dual) {
    if (dual)
        return FourD::CallDual(-314, [&](auto& b) {
            b.table = SInt16(ref);
            b.handle = resource;
        });
    ParameterBlock b = ResBlock(ref);
    b.handle = resource;
    FourD::CallFourD(-314, b);
    return b.error;
}

short StructureList(unsigned long type, short id, char*** list) {
    long ref = -1;
    short error = FourD::GetStruct4DResFileRef(&ref);
    if (error != noErr && error != -1) return error;
    return FourD::Get4DRes(ref, type, id, list);
}

} // namespace

short FourD::Open4DResFile(char* file, long* ref) {
    return OpenOrCreate(-342, file, ref);
}

short FourD::Create4DResFile(char* file, long* ref) {
    return OpenOrCreate(-346, file, ref);
}

short FourD::Close4DResFile(long ref) {
    ParameterBlock b = ResBlock(ref);
    CallFourD(-343, b);
    return b.error;
}

short FourD::Update4DResFile(long ref) {
    ParameterBlock b = ResBlock(ref);
    CallFourD(-348, b);
    return b.error;
}

short FourD::GetStruct4DResFileRef(long* ref) {
    if (IsVersion11OrLater()) {
        FDEngineBlock b{};
        b.classic.table = 0;
        CallFourD11(-347, b);
        *ref = b.classic.table;
        return noErr;
    }
    ParameterBlock b{};
    CallFourD(-347, b);
    *ref = (b.error == noErr || b.error == -1) ? b.table : -1;
    return b.error;
}

short FourD::Count4DResTypes(long ref, long* count) {
    ParameterBlock b = ResBlock(ref);
    CallFourD(-320, b);
    *count = b.error == noErr ? b.param3 : 0;
    return b.error;
}

short FourD::GetIndResType(long ref, short index, unsigned long* type) {
    ParameterBlock b = ResBlock(ref);
    b.param3 = index;
    CallFourD(-321, b);
    *type = b.error == noErr ? UInt32(b.param1) : 0;
    return b.error;
}

short FourD::Get4DResTypeList(long ref, char*** list) {
    ParameterBlock b = ResBlock(ref);
    CallFourD(-326, b);
    *list = static_cast<char**>(b.handle);
    return b.error;
}

short FourD::Count4DRes(long ref, unsigned long type, long* count) {
    ParameterBlock b = ResBlock(ref, type);
    CallFourD(-317, b);
    *count = b.error == noErr ? b.param3 : 0;
    return b.error;
}

short FourD::Get4DResIDList(long ref, unsigned long type, char*** list) {
    ParameterBlock b = ResBlock(ref, type);
    CallFourD(-324, b);
    *list = static_cast<char**>(b.handle);
    return b.error;
}

short FourD::GetInd4DResID(long ref, unsigned long type, short index, short* id) {
    ParameterBlock b = ResBlock(ref, type, index);
    CallFourD(-313, b);
    if (b.error != noErr || !b.handle) return b.error;
    void* resource = b.handle;
    // The same block asks the resource's ID.
    b.param1 = 0;
    b.param2 = 0;
    CallFourD(-318, b);
    *id = short(b.param2);
    short error = b.error;
    short released = ReleaseHostResource(ref, resource, false);
    return released != noErr ? released : error;
}

short FourD::Get4DResName(long ref, unsigned long type, short id, unsigned char* name) {
    ParameterBlock b = ResBlock(ref, type, id);
    CallFourD(-318, b);
    if (b.error == noErr)
        CopyPStr(b.name, name);
    else
        name[0] = 0;
    return b.error;
}

short FourD::Set4DResName(long ref, unsigned long type, short id, unsigned char* name) {
    ParameterBlock b = ResBlock(ref, type, id);
    CopyPStr(name, b.name);
    CallFourD(-319, b);
    return b.error;
}

short FourD::Get4DResTimestamp(long ref, unsigned long type, short id, unsigned long* stamp) {
    ParameterBlock b = ResBlock(ref);
    b.longValue = SInt32(type);
    b.shortValue = id;
    CallFourD(-417, b);
    *stamp = b.error == noErr ? UInt32(b.param1) : 0;
    return b.error;
}

short FourD::Get4DRes(long ref, unsigned long type, short id, char*** data) {
    if (*data) {
        DisposeHandle(*data);
        *data = nullptr;
    }
    SInt16 error = noErr;
    void* resource = nullptr;
    CallDual(
        -312,
        [&](auto& b) {
            b.table = SInt16(ref);
            b.param1 = decltype(b.param1)(SInt32(type));
            b.param2 = id;
        },
        [&](auto& b, FDEngineBlock*) {
            error = b.error;
            resource = b.handle;
        });
    if (!resource) return error;
    Handle copy = static_cast<Handle>(resource);
    short copied = HandToHand(&copy);
    if (copied == noErr) *data = copy;
    ReleaseHostResource(ref, resource, true);
    return error != noErr ? error : copied;
}

short FourD::Set4DRes(long ref, unsigned long type, short id, char** data) {
    auto fill = [&](auto& b) {
        b.table = SInt16(ref);
        b.param1 = decltype(b.param1)(SInt32(type));
        b.param2 = id;
    };
    auto write = [&](auto& b) -> short {
        b.error = 0;
        // A resource that does not exist is not written, and that is no success.
        if (!b.handle) return resNotFound;
        Handle resource = static_cast<Handle>(b.handle);
        long size = data ? GetHandleSize(data) : 0;
        SetHandleSize(resource, size);
        if (MemError() != noErr) return MemError();
        if (size > 0) std::memcpy(*resource, *data, size_t(size));
        return 0;
    };
    if (IsVersion11OrLater()) {
        FDEngineBlock b{};
        fill(b.classic);
        CallFourD11(-312, b);
        if (b.classic.error != noErr) return b.classic.error;
        if (short e = write(b.classic)) return e;
        CallFourD11(-316, b);
        if (b.classic.error == noErr) CallFourD11(-314, b);
        return b.classic.error;
    }
    ParameterBlock b{};
    fill(b);
    CallFourD(-312, b);
    if (b.error != noErr) return b.error;
    if (short e = write(b)) return e;
    CallFourD(-316, b);
    if (b.error == noErr) CallFourD(-314, b);
    return b.error;
}

short FourD::Add4DRes(long ref, unsigned long type, short id, char** data) {
    Handle copy = data;
    if (!copy) return paramErr;
    short error = HandToHand(&copy);
    if (error != noErr) return error;
    short answer = CallDual(-310, [&](auto& b) {
        b.table = SInt16(ref);
        b.param1 = decltype(b.param1)(SInt32(type));
        b.param2 = id;
        b.handle = copy;
    });
    if (answer != noErr) DisposeHandle(copy);
    return answer;
}

short FourD::Del4DRes(long ref, unsigned long type, short id) {
    ParameterBlock b = ResBlock(ref, type, id);
    CallFourD(-311, b);
    return b.error;
}

short FourD::GetUnique4DResID(long ref, unsigned long type, short* id) {
    ParameterBlock b = ResBlock(ref, type);
    CallFourD(-392, b);
    *id = b.error == noErr ? short(b.param2) : 0;
    return b.error;
}

short FourD::Lock4DRes(long, unsigned long, short) {
    return paramErr;
}

short FourD::Unlock4DRes(long, unsigned long, short) {
    return paramErr;
}

short FourD::GetFormatList(char*** list) {
    return StructureList(FOUR_CHAR_CODE("ST4D"), 0, list);
}

short FourD::GetStyleList(char*** list) {
    return StructureList(FOUR_CHAR_CODE("Styl"), 128, list);
}

short FourD::GetStyleXList(char*** list) {
    return StructureList(FOUR_CHAR_CODE("Stlx"), 128, list);
}

short FourD::GetPictLibList(char*** list) {
    return StructureList(FOUR_CHAR_CODE("PIC#"), 128, list);
}

short FourD::GetMethodList(char*** list) {
    return StructureList(FOUR_CHAR_CODE("TP4D"), 0, list);
}
