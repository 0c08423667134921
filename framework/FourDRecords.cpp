// The database structure (tables, fields, their names and types) and the records of the calling
// process: selection, current record, packed records, and the fields of the current record.
#include <cstring>

#include "MacMemory.h"
#include "framework/FieldData.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"

namespace {

// A new handle holding `size` bytes of `source`; null when it cannot be made.
Handle CopyBytes(const void* source, long size) {
    Handle h = NewHandle(size);
    // A size of 0 gives a valid empty handle and never touches the source, which may then be null;
    // SetFieldData relies on this for empty text.
    if (h && size > 0) std::memcpy(*h, source, size_t(size));
    return h;
}

// The bytes of a host text: its length, never more than its handle holds (a damaged block must not
// make the copy read past the host's handle).
long HostTextLength(const TextBlock& text) {
    if (!text.fHandle || !*text.fHandle || text.fLength < 1) return 0;
    long size = GetHandleSize(text.fHandle);
    // The smaller value wins: a stated length of 500 in a handle of 300 bytes gives 300.
    return text.fLength < size ? text.fLength : size;
}

// The size of the picture a host picture handle holds without its trailer; 0 for no picture.
long HostPictureSize(const TextBlock& text) {
    if (!text.fHandle || !*text.fHandle) return 0;
    long size = GetHandleSize(text.fHandle);
    // A handle under 16 bytes counts as no picture. The trailer cut off here is the one
    // SetFieldData appends again.
    return size >= 16 ? size - kPictureTrailerSize : 0;
}

void ClearPString(unsigned char* p) {
    if (p) p[0] = 0;
}

} // namespace

// The count is set on failure too, to 0, so the pointer must not be null.
short FourD::CountFiles(short* count) {
    SInt32 n = 0;
    short error = CallDual(
        9, [](auto&) {}, [&](auto& b, FDEngineBlock*) { n = SInt32(b.param1); });
    *count = error == noErr ? short(n) : 0;
    return error;
}

short FourD::CountFields(short table, short* count) {
    SInt32 n = 0;
    short error = CallDual(
        10, [&](auto& b) { b.table = table; }, [&](auto& b, FDEngineBlock*) { n = SInt32(b.param1); });
    *count = error == noErr ? short(n) : 0;
    return error;
}

// On an error the name is emptied, which lets GetFileNameC convert it without looking at the error
// first.
short FourD::GetFileName(short table, unsigned char* name) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(11, b);
    if (b.error == noErr)
        CopyPStr(b.name, name);
    else
        ClearPString(name);
    return b.error;
}

short FourD::GetFileNameC(short table, char* name) {
    unsigned char pname[256];
    short error = GetFileName(table, pname);
    // Table names hold at most 31 characters.
    if (pname[0] > 31) pname[0] = 31;
    // With the cut above, the caller's buffer needs at most 32 bytes: 31 characters and the zero.
    CopyP2CStr(pname, name);
    return error;
}

// The type is -1 on an error, so a failed call cannot be mistaken for a field type 0.
short FourD::GetFieldType(short table, short field, short* type) {
    SInt32 t = -1;
    short error = CallDual(
        12,
        [&](auto& b) {
            b.table = table;
            b.field = field;
        },
        [&](auto& b, FDEngineBlock*) { t = SInt32(b.param1); });
    *type = error == noErr ? short(t) : -1;
    return error;
}

// Table and field are copied out whatever the result, so they mean something only when the return
// value is noErr.
short FourD::GetFileFieldNum(unsigned char* name, short* table, short* field) {
    ParameterBlock b{};
    CopyPStr(name, b.name);
    CallFourD(50, b);
    *table = b.table;
    *field = b.field;
    return b.error;
}

// Combines two host entries, 12 and 131. The outputs are written after both have succeeded; if
// either fails, all of them are cleared, so a caller never sees half an answer.
short FourD::GetFieldInfo(short table, short field, unsigned char* name, short* type, short* length,
                          AttributesBlock* attributes, short* number1, short* number2, unsigned char* name2) {
    auto clear = [&] {
        ClearPString(name);
        ClearPString(name2);
        *type = *length = *number1 = *number2 = 0;
        attributes->fBits = 0;
    };
    ParameterBlock first{};
    first.table = table;
    first.field = field;
    CallFourD(12, first);
    if (first.error != noErr) {
        clear();
        return first.error;
    }
    ParameterBlock second{};
    second.table = table;
    second.field = field;
    CallFourD(131, second);
    if (second.error != noErr) {
        clear();
        return second.error;
    }
    CopyPStr(first.name, name);
    *type = short(first.param1);
    *length = short(first.param2);
    // Only the low 16 bits are kept: 0x00012003 becomes 0x2003.
    attributes->fBits = UInt16(first.param4 & 0xFFFF);
    *number1 = short(second.param1);
    *number2 = short(second.param2);
    CopyPStr(second.name, name2);
    return noErr;
}

// Gives -1 for the record when the host reports an error.
short FourD::RecordNumber(short table, long* record) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(73, b);
    *record = b.error == noErr ? b.record : -1;
    return b.error;
}

// Numbers run from 1 for the caller: the host's 0 becomes 1. That leaves 0 free to stand for a
// failed call.
short FourD::SelectedRecordNumber(short table, long* number) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(51, b);
    // The host counts the selection from 0.
    *number = b.error == noErr ? b.param1 + 1 : 0;
    return b.error;
}

short FourD::RecordsInSelection(short table, long* count) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(6, b);
    *count = b.error == noErr ? b.param1 : 0;
    return b.error;
}

short FourD::GotoRecord(short table, long record, unsigned char option1, unsigned char option2) {
    ParameterBlock b{};
    b.table = table;
    // The record number goes to the host unchanged, unlike the position in GotoSelectedRecord.
    b.record = record;
    b.flag = option1;
    b.flag2 = option2;
    CallFourD(96, b);
    return b.error;
}

short FourD::GotoSelectedRecord(short table, long number, unsigned char option1, unsigned char option2) {
    ParameterBlock b{};
    b.table = table;
    // Undoes the shift made by SelectedRecordNumber, so a number obtained there leads back to the
    // same position: 1 is sent as 0.
    b.record = number - 1;
    b.flag = option1;
    b.flag2 = option2;
    CallFourD(5, b);
    return b.error;
}

short FourD::NewRecord(short table) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(1, b);
    return b.error;
}

short FourD::UpdateRecord(short table) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(2, b);
    return b.error;
}

short FourD::GetPackedRecord(short table, char*** data) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(26, b);
    // On an error the caller's handle variable is left untouched.
    if (b.error == noErr) *data = static_cast<char**>(b.handle);
    return b.error;
}

short FourD::SetPackedRecord(short table, char** data) {
    ParameterBlock b{};
    b.table = table;
    // The caller's handle itself is passed on; no copy is made here.
    b.handle = data;
    CallFourD(27, b);
    return b.error;
}

// Reads a field of the current record into a tagged union. Text and pictures are copied into new
// handles, which belong to the caller and are released with DisposeFieldData.
short FourD::GetFieldData(short table, short field, FieldData* data) {
    std::memset(data, 0, sizeof *data);
    ParameterBlock b{};
    b.table = table;
    b.field = field;
    CallFourD(17, b);
    if (b.error != noErr) return b.error;
    // The type is stored before the value, so an empty text or picture still reports its type,
    // with a null handle and noErr.
    data->fType = short(b.param1);
    switch (data->fType) {
    case kFieldAlpha:
        std::memcpy(data->u.fString, b.string, sizeof data->u.fString);
        // The copy takes the length byte as the host sent it; it is cut to the 81 characters the
        // area holds.
        if (data->u.fString[0] > 81) data->u.fString[0] = 81;
        break;
    case kFieldReal:
        data->u.fReal = b.real;
        break;
    case kFieldText: {
        long n = HostTextLength(b.text);
        if (n < 1) break;
        Handle copy = CopyBytes(*b.text.fHandle, n);
        // The handle is still null from the initial clearing, so DisposeFieldData can be called
        // after this error as well.
        if (!copy) return memFullErr;
        data->u.fHandle = copy;
        break;
    }
    case kFieldPicture: {
        long n = HostPictureSize(b.text);
        if (n < 1) break;
        Handle copy = CopyBytes(*b.text.fHandle, n);
        if (!copy) return memFullErr;
        data->u.fHandle = copy;
        break;
    }
    case kFieldDate:
        data->u.fDate = b.date;
        break;
    case kFieldBoolean:
        data->u.fBoolean = b.shortValue != 0 ? 1 : 0;
        break;
    case kFieldInteger:
        data->u.fInteger = b.shortValue;
        break;
    case kFieldLongint:
    case kFieldTime:
        data->u.fLongint = b.longValue;
        break;
    // Other types, subtables among them, return noErr with nothing but the type filled in.
    default:
        break;
    }
    return noErr;
}

// The same read as above, but into a value block with its own kinds. The copied text and picture
// handles belong to the caller here too.
short FourD::GetFieldData(short table, short field, ValueBlock* value) {
    std::memset(value, 0, sizeof *value);
    ParameterBlock b{};
    b.table = table;
    b.field = field;
    CallFourD(17, b);
    if (b.error != noErr) return b.error;
    switch (short(b.param1)) {
    case kFieldAlpha: {
        value->fKind = kKindString;
        value->u.fStringVar.fMaxLength = 255;
        UInt8 n = b.string[0] > 81 ? 81 : b.string[0];
        value->u.fStringVar.fString[0] = n;
        std::memcpy(value->u.fStringVar.fString + 1, b.string + 1, n);
        break;
    }
    case kFieldReal:
        value->fKind = kKindReal;
        value->u.fREAL = b.real;
        break;
    case kFieldText: {
        long n = HostTextLength(b.text);
        // The kind is set after the copy has succeeded, so an empty text leaves the whole block
        // zeroed, kind included. The picture case does the same.
        if (n < 1) break;
        Handle copy = CopyBytes(*b.text.fHandle, n);
        if (!copy) return memFullErr;
        value->fKind = kKindText;
        value->u.fText.fLength = SInt16(n);
        value->u.fText.fHandle = copy;
        break;
    }
    case kFieldPicture: {
        long n = HostPictureSize(b.text);
        if (n < 1) break;
        Handle copy = CopyBytes(*b.text.fHandle, n);
        if (!copy) return memFullErr;
        value->fKind = kKindPicture;
        value->u.fPict.fSize = n;
        value->u.fPict.fHandle = copy;
        break;
    }
    case kFieldDate:
        value->fKind = kKindDate;
        value->u.fDate = b.date;
        break;
    case kFieldBoolean:
        value->fKind = kKindBoolean;
        value->u.fBoolean = b.shortValue != 0 ? 1 : 0;
        break;
    case kFieldInteger:
        // There is no separate kind for 16-bit integers here; the value is widened and reported as
        // a longint.
        value->fKind = kKindLongint;
        value->u.fLongint = b.shortValue;
        break;
    case kFieldLongint:
        value->fKind = kKindLongint;
        value->u.fLongint = b.longValue;
        break;
    case kFieldTime:
        value->fKind = kKindTime;
        value->u.fTime = b.longValue;
        break;
    default:
        break;
    }
    return noErr;
}

short FourD::SetFieldData(short table, short field, const FieldData* data) {
    short type = -1;
    short error = GetFieldType(table, field, &type);
    if (error != noErr) return error;
    // The union is read by the field's real type, so data tagged with another type must be refused
    // before any member is touched.
    if (type != data->fType) return fieldTypeMismatchErr;
    ParameterBlock b{};
    b.table = table;
    b.field = field;
    switch (type) {
    case kFieldAlpha: {
        // The value area holds at most 81 characters; a longer length byte is cut there.
        UInt8 n = data->u.fString[0] > 81 ? 81 : data->u.fString[0];
        b.string[0] = n;
        std::memcpy(b.string + 1, data->u.fString + 1, n);
        break;
    }
    case kFieldReal:
        b.real = data->u.fReal;
        break;
    case kFieldText: {
        Handle source = data->u.fHandle;
        // A null or empty handle counts as text of length 0 and is sent as an empty handle, not as
        // a null one.
        long n = source && *source ? GetHandleSize(source) : 0;
        Handle copy = CopyBytes(n > 0 ? *source : nullptr, n);
        if (!copy) return memFullErr;
        b.text.fLength = SInt16(GetHandleSize(copy));
        b.text.fHandle = copy;
        break;
    }
    case kFieldPicture: {
        Handle source = data->u.fHandle;
        Handle copy = nullptr;
        if (source && *source) {
            long n = GetHandleSize(source);
            // The picture is followed by a trailer of zeros, which is why the handle is allocated
            // cleared and only the first n bytes are copied.
            copy = NewHandleClear(n + kPictureTrailerSize);
            if (!copy) return memFullErr;
            std::memcpy(*copy, *source, size_t(n));
        }
        // Pictures are marked by a length of -1; without a source picture the handle stays null.
        b.text.fLength = -1;
        b.text.fHandle = copy;
        break;
    }
    case kFieldDate:
        b.date = data->u.fDate;
        break;
    case kFieldBoolean:
        b.shortValue = data->u.fBoolean;
        break;
    case kFieldSubtable:
        // Returns before the host is called, so nothing is written for a subtable field.
        return subtableFieldErr;
    case kFieldInteger:
        b.shortValue = data->u.fInteger;
        break;
    case kFieldLongint:
    case kFieldTime:
        b.longValue = data->u.fLongint;
        break;
    default:
        break;
    }
    // The copied handles go over to the host with the call.
    CallFourD(18, b);
    return b.error;
}

void FourD::DisposeFieldData(FieldData* data) {
    if (!data) return;
    // The type decides whether the union holds a handle at all; for a longint or a date the same
    // bytes would be taken for a pointer and disposed of.
    if ((data->fType == kFieldText || data->fType == kFieldPicture) && data->u.fHandle)
        DisposeHandle(data->u.fHandle);
    // Clearing the union makes a second call harmless. The type is kept.
    std::memset(&data->u, 0, sizeof data->u);
}
