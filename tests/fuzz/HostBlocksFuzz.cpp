// The host's text and array blocks and typed values as the host hands them over: a text whose length
// and handle need not agree, arrays of every kind whose count and element handle need not agree, and
// values of every kind, through the conversions, replacements and element accesses the commands use.
#include <cstdint>
#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "framework/ValueBlock.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// A length-prefixed string of at most `max` characters from the input.
void PString(fuzz::Input& in, unsigned char* out, size_t max) {
    // The length byte is set from what was really read, since Bytes gives fewer at the end of the
    // input. `max` may be 255 at most, and `out` has to hold max + 1 bytes.
    std::vector<uint8_t> b = in.Bytes(in.U8() % (max + 1));
    out[0] = uint8_t(b.size());
    if (!b.empty()) std::memcpy(out + 1, b.data(), b.size());
}

void Texts(fuzz::Input& in) {
    CTextBlock text;
    std::vector<uint8_t> chars = in.Block(600);
    Handle h = fuzz::HandleOf(chars);
    // Nothing has been handed to the text yet, so leaving here loses no handle.
    if (!h) return;
    // The text has the handle from here on. It is not disposed of by name below; the calls on the
    // text and its end have to account for it.
    text.fHandle = h;
    text.fLength = SInt16(in.U16()); // as the host says, whatever the handle holds
    unsigned char key[256], with[256];
    // The key has up to 20 characters and the replacement up to 40, so a replacement can shrink
    // the text, empty it in places or make it grow.
    PString(in, key, 20);
    PString(in, with, 40);
    text.Replace(key, with);
    text.GetChar(SInt16(in.U16()));
    text.SetChar(SInt16(in.U16()), 'x');
    unsigned char p[256];
    char c[64];
    text.CopyTo(p);
    // 63 of the 64 bytes, which leaves one for a closing zero.
    text.CopyTo(c, short(sizeof c - 1));
    char** copy = nullptr;
    text.CopyTo(&copy);
    // The copy is a handle of its own and belongs to this function; it stays null if none was
    // made.
    if (copy) DisposeHandle(copy);
    // Skips the length byte of the Pascal string and passes it as the length instead.
    CTextBlock other(reinterpret_cast<const char*>(with + 1), short(with[0]));
    text.Append(other);
    text.Append(with);
    text.Replace(key, &other);
    CTextBlock same(&text);
    same.SetTo(text);
    same.SetLength(0);
    other.SetLength(0);
    // Any length from 0 to 255 first, shorter or longer than the text is by now, then 0, so that
    // no characters are left to hold when the handles are counted.
    text.SetLength(SInt16(in.U8()));
    text.SetLength(0);
}

void Values(fuzz::Input& in) {
    ValueBlock v;
    // Zeros everywhere first, so that an input that ends early leaves the rest of the value zero,
    // not random.
    std::memset(&v, 0, sizeof v);
    static const SInt8 kKinds[] = {kKindReal,    kKindText, kKindDate,   kKindUndefined, kKindBoolean,
                                   kKindLongint, kKindTime, kKindString, kKindPicture};
    // The kinds are one byte each, so sizeof is also their number. A wider element type would let
    // the index run past the table.
    v.fKind = kKinds[in.U8() % sizeof kKinds];
    Handle owned = nullptr;
    if (v.fKind == kKindText) {
        // No check for null here: a value whose handle is null but whose length is not is tried as
        // well.
        owned = fuzz::HandleOf(in.Block(300));
        v.u.fText.fHandle = owned;
        v.u.fText.fLength = SInt16(in.U16());
    } else if (v.fKind == kKindPicture) {
        owned = fuzz::HandleOf(in.Block(300));
        v.u.fPict.fHandle = owned;
        v.u.fPict.fSize = SInt32(in.U32());
    } else {
        std::vector<uint8_t> raw = in.Bytes(sizeof v.u.fRaw);
        if (!raw.empty()) std::memcpy(v.u.fRaw, raw.data(), raw.size());
    }
    unsigned char format[256], out[256];
    PString(in, format, 12);
    long l = 0;
    double d = 0;
    REAL_U r;
    unsigned char b = 0;
    DateBlock date;
    // Each conversion is tried on every kind of value, fitting or not, and the results are not
    // looked at; what counts is that the calls end well and lose no handle.
    Value2Long(&v, &l);
    Value2NativeReal(&v, &d);
    Value2REAL(&v, &r);
    Value2Boolean(&v, &b);
    Value2Date(&v, &date);
    Value2String(&v, out, format);
    CTextBlock text;
    Value2Text(&v, &text, format);
    TextToString(&text, out, format);
    // Emptied before StringToText fills it again below.
    text.SetLength(0);
    DateFormatNumber(format);
    TimeFormatNumber(format);
    ValueBlock target;
    std::memset(&target, 0, sizeof target);
    target.fKind = kKinds[in.U8() % sizeof kKinds];
    // A picture is never asked for as the target; that choice becomes a text.
    if (target.fKind == kKindPicture) target.fKind = kKindText;
    CoerseValueBlock(&v, &target);
    // Frees what the conversion gave the target. The source's handle is a separate matter: `owned`
    // keeps it until the last call that reads the value is done.
    FreeValueBlock(&target);
    StringToText(out, &text, format);
    text.SetLength(0);
    if (owned) DisposeHandle(owned);
}

void Arrays(fuzz::Input& in) {
    static const SInt8 kKinds[] = {kKindRealArray,   kKindIntegerArray, kKindLongintArray, kKindDateArray,
                                   kKindStringArray, kKindBooleanArray, kKindTextArray};
    const SInt8 kind = kKinds[in.U8() % sizeof kKinds];
    CArray array;
    array.fKind = kind;
    array.u.fArray.fCount = SInt32(in.U16()) - 4; // as the host says, whatever the handle holds
    array.u.fArray.fCurrent = SInt16(in.U16());
    if (kind == kKindTextArray) {
        // Each element a text the host made; the count covers them all, and may say more.
        const long n = in.U8() % 6;
        // Elements count from 0 here, so n texts take the indexes 0 to n - 1: with five texts the
        // count is at least 4.
        if (array.u.fArray.fCount < n - 1) array.u.fArray.fCount = SInt32(n - 1);
        array.u.fArray.fElements = NewHandleClear(Size(n * sizeof(TextBlock)));
        if (!array.u.fArray.fElements) return;
        for (long i = 0; i < n; ++i) {
            // The length, 0 to 255, is read before the block of at most 40 bytes, as braces fix
            // the order, and the two need not agree.
            TextBlock t{SInt16(in.U8()), fuzz::HandleOf(in.Block(40))};
            std::memcpy(*array.u.fArray.fElements + i * sizeof t, &t, sizeof t);
        }
    } else {
        array.u.fArray.fElements = fuzz::HandleOf(in.Block(400));
        if (!array.u.fArray.fElements) return;
    }
    array.GetArraySize();
    array.GetElementSize();
    array.Find(long(in.U32()));
    for (int i = 0; i < 4; ++i) {
        // The cast makes the index signed, from -32768 to 32767, so negative ones and ones past
        // the end are tried too.
        const long index = long(SInt16(in.U16()));
        short s = 0;
        long l = 0;
        double d = 0;
        unsigned char b = 0, p[256];
        DateBlock date;
        CTextBlock* t = nullptr;
        array.At(index, s);
        array.At(index, l);
        array.At(index, d);
        array.At(index, date);
        array.At(index, b);
        array.At(index, p);
        array.At(index, &t);
        // Text arrays are just read in this loop; the other kinds are written to as well.
        if (kind != kKindTextArray) {
            array.AtPut(index, short(7));
            array.AtPut(index, 9L);
            PString(in, p, 255);
            array.AtPut(index, static_cast<const unsigned char*>(p));
        }
    }
    {
        // The inner block ends the lock before SetArraySize below changes the array.
        SArrayLocker lock(&array);
        array.IsLocked();
    }
    // From -1 to 10, so the array can shrink, grow, become empty or be asked for a negative size.
    // The write to index 1 after it is made in each case.
    const long size = long(in.U8() % 12) - 1;
    array.SetArraySize(size);
    array.AtPut(1, 3L);
    // What the texts still hold goes with the array (the host's count may say fewer than it holds).
    if (kind == kKindTextArray && array.u.fArray.fElements) {
        Handle elements = array.u.fArray.fElements;
        // Goes by the size of the handle, not by the count. Just the texts' handles are disposed
        // of; the handle of the elements is left to the array.
        for (Size at = 0; at + Size(sizeof(TextBlock)) <= GetHandleSize(elements); at += sizeof(TextBlock)) {
            TextBlock t;
            std::memcpy(&t, *elements + at, sizeof t);
            if (t.fHandle) DisposeHandle(t.fHandle);
        }
    }
}

void Rows(fuzz::Input& in) {
    CArray array(kKind2DArray);
    array.SetArraySize(in.U8() % 5);
    static const SInt8 kKinds[] = {kKindRealArray, kKindLongintArray, kKindIntegerArray, kKindDateArray};
    // Runs from 0 up to and including the size, so the record at index 0 gets a kind and a size as
    // well.
    for (long row = 0; row <= array.GetArraySize(); ++row) {
        ArrayRow* r = array.RowRecord(row);
        if (!r) continue;
        // The kind goes in first, so that SetRowSize already finds it in the record.
        r->fKind = kKinds[in.U8() % sizeof kKinds];
        array.SetRowSize(row, in.U8() % 6);
    }
    for (int i = 0; i < 4; ++i) {
        // Signed bytes, so rows and columns run from -128 to 127 and mostly miss the few that
        // exist.
        const long row = SInt8(in.U8()), col = SInt8(in.U8());
        long l = 0;
        double d = 0;
        array.At(row, col, l);
        array.At(row, col, d);
        array.AtPut(row, col, 5L);
        array.AtPut(row, col, 2.5);
        array.GetRowSize(row);
        SArrayRowLocker lock(&array, row);
    }
    array.SetArraySize(0);
    // Row 0 was given elements above, and its record can outlast an array size of 0, so they are
    // disposed of by hand. The pointer is cleared so that nothing later takes it for a live
    // handle.
    ArrayRow* zero = array.RowRecord(0);
    if (zero && zero->fElements) {
        DisposeHandle(zero->fElements);
        zero->fElements = nullptr;
    }
}

} // namespace

// Each case is a function of its own, so its blocks and arrays are destroyed before the handles
// are counted again. An empty input reads as 0 and goes to Texts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = TBMem_LiveHandles();
    fuzz::Input in(data, size);
    switch (in.U8() % 4) {
    case 0:
        Texts(in);
        break;
    case 1:
        Values(in);
        break;
    case 2:
        Arrays(in);
        break;
    default:
        Rows(in);
        break;
    }
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
