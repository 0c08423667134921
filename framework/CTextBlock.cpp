// Host texts in Memory Manager handles. Every change computes the new length, resizes, and only then
// moves characters, so a failed resize leaves the text as it was.
#include "framework/CTextBlock.h"

#include <cstring>

#include "MacMemory.h"
#include "framework/utils/MemErrors.h"
#include "TextUtils.h"

// Keeps a host text as a length and a handle, an emptied text being length 0 with no handle.
// Setting and appending funnel into Put, which takes raw bytes or a handle, cuts the count to the
// limit, resizes through SetLength and then copies. Replacing goes through ReplaceWithHandle to
// the Text Utilities, with raw bytes first wrapped in a temporary handle. Reads are bounded by
// Readable, because the recorded length and the real block size may disagree. A resize may move
// the block, so pointers into it must be taken afterwards.
CTextBlock::CTextBlock() : TextBlock{0, nullptr} {}
// The base starts empty instead of being copied, or both texts would share one handle. SetTo's
// result is dropped, so a failed allocation leaves an empty text.
CTextBlock::CTextBlock(const CTextBlock& other) : TextBlock{0, nullptr} {
    SetTo(other);
}
CTextBlock::CTextBlock(const CTextBlock* other) : TextBlock{0, nullptr} {
    SetTo(other);
}
CTextBlock::CTextBlock(const unsigned char* pstring) : TextBlock{0, nullptr} {
    SetTo(pstring);
}
CTextBlock::CTextBlock(const char* cstring) : TextBlock{0, nullptr} {
    SetTo(cstring);
}
// A zero or negative length gives an empty text here, where SetTo would answer an error for a
// negative one.
CTextBlock::CTextBlock(const char* chars, short length) : TextBlock{0, nullptr} {
    if (length > 0) SetTo(chars, length);
}
// The characters are copied and the handle is not adopted, so the caller still has to dispose of
// it.
CTextBlock::CTextBlock(char** handle) : TextBlock{0, nullptr} {
    SetTo(handle);
}

CTextBlock& CTextBlock::operator=(const CTextBlock& other) {
    SetTo(other);
    return *this;
}

// A length of 50 over a 20-byte block answers 20. A purged handle, whose master pointer is null,
// counts as empty.
long ReadableTextLength(const TextBlock& text) {
    if (text.fLength <= 0 || !text.fHandle || !*text.fHandle) return 0;
    long size = GetHandleSize(text.fHandle);
    return text.fLength < size ? text.fLength : size;
}

long CTextBlock::Readable() const {
    return ReadableTextLength(*this);
}

OSErr CTextBlock::SetLength(short length) {
    // A negative length changes nothing and still answers noErr.
    if (length < 0) return noErr;
    if (length > kMaxLength) length = kMaxLength;
    if (length == 0) {
        if (fHandle) DisposeHandle(fHandle);
        fHandle = nullptr;
        fLength = 0;
        return noErr;
    }
    if (!fHandle) {
        Handle h = NewHandle(length);
        if (!h) return LastMemError();
        fHandle = h;
    } else {
        // Growing does not clear the added characters; they are undefined until the caller fills
        // them, as Put does directly afterwards.
        SetHandleSize(fHandle, length);
        if (OSErr err = MemError()) return err;
    }
    fLength = length;
    return noErr;
}

char CTextBlock::GetChar(short index) const {
    // Checking against Readable and not fLength keeps the index inside the block even when the
    // recorded length is too large.
    if (index < 1 || index > Readable()) return 0;
    return (*fHandle)[index - 1];
}

void CTextBlock::SetChar(short index, char c) {
    if (index >= 1 && index <= Readable()) (*fHandle)[index - 1] = c;
}

// Makes the text `offset + count` characters long (count cut to fit under 32000) and writes the
// characters from `bytes`, or from the handle `source`, at `offset`. The source is read only after the
// resize, since our own block may move; a source inside our own block is copied out first.
OSErr CTextBlock::Put(long offset, long count, const char* bytes, Handle source) {
    if (count < 0) count = 0;
    // Appending 20 characters at offset 31990 leaves room for 10, so the last 10 are dropped
    // without an error.
    if (count > kMaxLength - offset) count = kMaxLength - offset;
    // Our own handle is turned into a plain pointer so that the overlap test below catches it and
    // makes the copy.
    if (source && source == fHandle) {
        bytes = *source;
        source = nullptr;
    }
    Ptr copy = nullptr;
    if (bytes && count > 0 && fHandle && *fHandle && bytes >= *fHandle &&
        bytes < *fHandle + GetHandleSize(fHandle)) {
        copy = NewPtr(count);
        if (!copy) return LastMemError();
        std::memcpy(copy, bytes, size_t(count));
        bytes = copy;
    }
    // After the cut the sum is at most 32000 and fits a short. A sum of zero disposes of the
    // handle, which is how setting an empty source empties the text.
    OSErr err = SetLength(short(offset + count));
    if (err == noErr && count > 0) {
        const char* from = source ? *source : bytes;
        std::memcpy(*fHandle + offset, from, size_t(count));
    }
    if (copy) DisposePtr(copy);
    return err;
}

OSErr CTextBlock::SetTo(const CTextBlock& other) {
    if (&other == this) return noErr;
    // An empty source gives a count of 0, so Put does not dereference its possibly null handle.
    return Put(0, other.Readable(), nullptr, other.fHandle);
}

OSErr CTextBlock::SetTo(const CTextBlock* other) {
    return other ? SetTo(*other) : paramErr;
}

OSErr CTextBlock::SetTo(const unsigned char* pstring) {
    if (!pstring) return paramErr;
    return Put(0, pstring[0], reinterpret_cast<const char*>(pstring + 1), nullptr);
}

OSErr CTextBlock::SetTo(const char* cstring) {
    if (!cstring) return paramErr;
    // The length stays a long until Put has cut it, since a C string may be longer than a short
    // can express.
    return Put(0, long(std::strlen(cstring)), cstring, nullptr);
}

OSErr CTextBlock::SetTo(const char* chars, short length) {
    if (length < 0) return paramErr;
    if (length > 0 && !chars) return paramErr;
    return Put(0, length, chars, nullptr);
}

OSErr CTextBlock::SetTo(char** handle) {
    if (!handle) return SetLength(0);
    // A purged handle is treated as empty, and the text is emptied with it.
    return Put(0, *handle ? GetHandleSize(handle) : 0, nullptr, handle);
}

void CTextBlock::CopyTo(unsigned char* pstring) const {
    long n = Readable();
    if (n > 255) n = 255;
    pstring[0] = UInt8(n);
    if (n > 0) std::memcpy(pstring + 1, *fHandle, size_t(n));
}

// The buffer must hold the readable length plus one byte, as nothing here limits the copy.
void CTextBlock::CopyTo(char* cstring) const {
    long n = Readable();
    if (n > 0) std::memcpy(cstring, *fHandle, size_t(n));
    cstring[n] = 0;
}

void CTextBlock::CopyTo(char* cstring, short max) const {
    if (!cstring) return;
    long n = Readable();
    // The limit leaves out the terminator, so a max of 10 needs an 11-byte buffer. A negative max
    // still writes the zero.
    if (n > max) n = max < 0 ? 0 : max;
    if (n > 0) std::memcpy(cstring, *fHandle, size_t(n));
    cstring[n] = 0;
}

void CTextBlock::CopyTo(char*** handle) const {
    if (!handle) return;
    long n = Readable();
    *handle = NewHandle(n);
    // Our block is dereferenced only after NewHandle, which may have moved it. An empty text
    // yields a handle of size zero, and the caller owns the result in either case.
    if (*handle && n > 0) std::memcpy(**handle, *fHandle, size_t(n));
}

void CTextBlock::CopyTo(void* bytes) const {
    long n = Readable();
    if (n > 0) std::memcpy(bytes, *fHandle, size_t(n));
}

OSErr CTextBlock::Append(const CTextBlock& other) {
    long count = other.Readable();
    // Writing starts at the readable length, so no gap appears when fLength overstates the block.
    // Appending a text to itself works through Put's copy: "ab" becomes "abab".
    return Put(Readable(), count, nullptr, other.fHandle);
}

OSErr CTextBlock::Append(const CTextBlock* other) {
    return other ? Append(*other) : paramErr;
}

OSErr CTextBlock::Append(const unsigned char* pstring) {
    if (!pstring) return paramErr;
    return Put(Readable(), pstring[0], reinterpret_cast<const char*>(pstring + 1), nullptr);
}

OSErr CTextBlock::Append(const char* cstring) {
    if (!cstring) return paramErr;
    return Put(Readable(), long(std::strlen(cstring)), cstring, nullptr);
}

OSErr CTextBlock::Append(char** handle) {
    // A null or purged handle means nothing to append and succeeds, unlike the null strings above,
    // which answer paramErr.
    if (!handle || !*handle) return noErr;
    return Put(Readable(), GetHandleSize(handle), nullptr, handle);
}

OSErr CTextBlock::Append(const void* bytes, unsigned short length) {
    if (!bytes || length > 32767) return paramErr;
    return Put(Readable(), length, static_cast<const char*>(bytes), nullptr);
}

// The Text Utilities replace inside our own handle; afterwards the length follows the handle's size,
// cut to 32000 (an emptied text gives up its handle).
short CTextBlock::ReplaceWithHandle(const unsigned char* key, Handle replacement) {
    if (Readable() == 0) return 0;
    // ReplaceText works on the whole handle. Bytes beyond fLength would be searched too, and would
    // then join the text when the length is taken from the handle's size.
    if (GetHandleSize(fHandle) > fLength) SetHandleSize(fHandle, fLength);
    short result = ReplaceText(fHandle, replacement, key);
    // Replacing "-" with "and" in "a-b-c" gives two replacements and a size of 5 - 2 + 6 = 9. The
    // size is read even after an error, so the length keeps matching the block.
    long size = GetHandleSize(fHandle);
    if (size > kMaxLength) {
        SetHandleSize(fHandle, kMaxLength);
        size = kMaxLength;
    }
    if (size == 0) {
        SetLength(0);
    } else {
        fLength = short(size);
    }
    return result;
}

short CTextBlock::ReplaceWithBytes(const unsigned char* key, const void* bytes, long length) {
    if (Readable() == 0) return 0;
    Handle temporary = nullptr;
    // ReplaceText needs its replacement in a handle, so the bytes are copied into a temporary one.
    // It is disposed of after the call whatever the result.
    if (OSErr err = PtrToHand(bytes, &temporary, length)) return err;
    short result = ReplaceWithHandle(key, temporary);
    DisposeHandle(temporary);
    return result;
}

short CTextBlock::Replace(const unsigned char* key, const CTextBlock& replacement) {
    // An empty text has no handle: it replaces through an empty temporary one.
    if (!replacement.fHandle) return ReplaceWithBytes(key, "", 0);
    if (replacement.fHandle == fHandle) {
        // Our own characters are both the text and the replacement: replace with a copy.
        long n = Readable();
        Ptr copy = n > 0 ? NewPtr(n) : nullptr;
        // Errors share the return value with the replacement count, so callers must test for a
        // negative result.
        if (n > 0 && !copy) return LastMemError();
        if (n > 0) std::memcpy(copy, *fHandle, size_t(n));
        short result = ReplaceWithBytes(key, copy ? copy : "", n);
        if (copy) DisposePtr(copy);
        return result;
    }
    return ReplaceWithHandle(key, replacement.fHandle);
}

short CTextBlock::Replace(const unsigned char* key, const CTextBlock* replacement) {
    return replacement ? Replace(key, *replacement) : short(paramErr);
}

short CTextBlock::Replace(const unsigned char* key, const unsigned char* replacement) {
    if (!replacement) return paramErr;
    return ReplaceWithBytes(key, replacement + 1, replacement[0]);
}

short CTextBlock::Replace(const unsigned char* key, const char* replacement, short length) {
    // A null pointer is accepted with length 0, which deletes each occurrence of the key.
    if (length < 0 || (length > 0 && !replacement)) return paramErr;
    return ReplaceWithBytes(key, length > 0 ? replacement : "", length);
}

short CTextBlock::Replace(const unsigned char* key, char** replacement) {
    // Our own handle goes to the text overload, which copies the characters before ReplaceText
    // changes the block they come from.
    if (replacement == fHandle && replacement) return Replace(key, *this);
    return ReplaceWithHandle(key, replacement);
}

short CTextBlock::Replace(const unsigned char* key, const char* replacement) {
    if (!replacement) return paramErr;
    return ReplaceWithBytes(key, replacement, long(std::strlen(replacement)));
}
