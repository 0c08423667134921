// CTextBlock: a host text (up to 32000 one-byte characters, no terminator) with exactly the host's
// TextBlock layout, so the host's own text can be resized and filled in place. It has no destructor:
// it may be a view of host memory; the owner of a temporary text releases it with SetLength(0).
#pragma once

#include "framework/HostTypes.h"

// The characters of a host text that can be read: its length, bounded by what its handle holds.
long ReadableTextLength(const TextBlock& text);

class CTextBlock : public TextBlock {
public:
    enum { kMaxLength = 32000 };

    CTextBlock();
    CTextBlock(const CTextBlock& other);
    explicit CTextBlock(const CTextBlock* other);
    explicit CTextBlock(const unsigned char* pstring);
    explicit CTextBlock(const char* cstring);
    CTextBlock(const char* chars, short length);
    explicit CTextBlock(char** handle);
    // Copies the characters (a plain copy of the record would share the handle).
    CTextBlock& operator=(const CTextBlock& other);

    // All operations that change the text answer 0 or the Memory Manager's error; after a failed
    // resize the text keeps its old length and characters.
    OSErr SetLength(short length);
    short GetLength() const { return fLength; }
    char GetChar(short index) const; // from 1; 0 out of range
    void SetChar(short index, char c);

    OSErr SetTo(const CTextBlock& other);
    OSErr SetTo(const CTextBlock* other);
    OSErr SetTo(const unsigned char* pstring);
    OSErr SetTo(const char* cstring);
    OSErr SetTo(const char* chars, short length); // -50 for a negative length
    OSErr SetTo(char** handle);                   // a null handle gives an empty text

    void CopyTo(unsigned char* pstring) const;   // at most 255 characters
    void CopyTo(char* cstring) const;            // all characters and a zero
    void CopyTo(char* cstring, short max) const; // at most max characters and a zero
    void CopyTo(char*** handle) const;           // a new handle of the characters, null when none can be had
    void CopyTo(void* bytes) const;              // the characters without terminator

    // Appends as much of the source as fits under 32000 characters.
    OSErr Append(const CTextBlock& other);
    OSErr Append(const CTextBlock* other);
    OSErr Append(const unsigned char* pstring);
    OSErr Append(const char* cstring);
    OSErr Append(char** handle);
    OSErr Append(const void* bytes, unsigned short length); // -50 for a null source or a length above 32767

    // Replaces every occurrence of the key (a length-prefixed string of 1 to 15 characters) by the
    // replacement; answers the number of replacements or a negative error. An empty text answers 0.
    short Replace(const unsigned char* key, const CTextBlock& replacement);
    short Replace(const unsigned char* key, const CTextBlock* replacement);
    short Replace(const unsigned char* key, const unsigned char* replacement);
    short Replace(const unsigned char* key, const char* replacement, short length);
    short Replace(const unsigned char* key, char** replacement);
    short Replace(const unsigned char* key, const char* replacement);

private:
    long Readable() const;
    OSErr Put(long offset, long count, const char* bytes, Handle source);
    short ReplaceWithHandle(const unsigned char* key, Handle replacement);
    short ReplaceWithBytes(const unsigned char* key, const void* bytes, long length);
};

static_assert(sizeof(CTextBlock) == sizeof(TextBlock), "CTextBlock has the host's TextBlock layout");
