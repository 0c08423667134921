// String utilities: length-prefixed (Str255) and NUL-terminated strings, four-character codes,
// file-name extensions, byte sizes, comma-separated lists and the line endings of text in a handle.
// Single-byte characters only (the host's Mac or ANSI character set).
#pragma once

#include "MacTypes.h"

// Length-prefixed and NUL-terminated strings.
void CopyPStr(const unsigned char* src, unsigned char* dst);
short CatPStr(const unsigned char* src, unsigned char* dst);
short ComparePStrings(const unsigned char* a, const unsigned char* b);
bool PStringsEqual(const unsigned char* a, const unsigned char* b);
void CopyCStr(const char* src, char* dst);
void CopyCStrN(const char* src, char* dst, long n);
void CatCStr(const char* src, char* dst);
short CopyC2PStr(const char* src, unsigned char* dst);
short CopyC2PStrN(const char* src, unsigned char* dst, long n);
short CatC2PStr(const char* src, unsigned char* dst);
void CopyP2CStr(const unsigned char* src, char* dst);
void CatP2CStr(const unsigned char* src, char* dst);
void UpperCStr(char* s);
void LowerCStr(char* s);
void UpperPStr(unsigned char* s);
void LowerPStr(unsigned char* s);
bool CaseInsensitiveStrMatch(const char* a, const char* b);
void GetIndCString(char* dst, short id, short index);
short FormatPWithCStr(unsigned char* dst, const char* format, ...);
short FormatPWithPStr(unsigned char* dst, const unsigned char* format, ...);
long AppendFormatedText(char* dst, long size, const char* format, ...);

// Four-character codes (first character in the most significant byte).
void OSTypeToString(OSType type, unsigned char* dst);
OSType StringToOSType(const unsigned char* s);
OSType CStringToOSType(const char* s);
void OSTypeToCString(OSType type, char* dst);
OSErr OSType2CStr(OSType type, char* dst);
void OSTypeToDisplayString(OSType type, unsigned char* dst);
void OSTypeToDisplayCString(OSType type, char* dst);
void GetOSTypeExtention(OSType type, char* dst);
void OSTypeExtentionToPStr(OSType type, unsigned char* dst);
OSErr GetExtentionCStringFromOSType(OSType type, char* dst, short letterCase);

// File names.
char* GetFileNameExtPtr(char* name);
const char* GetFileNameExtPtr(const char* name);
char* StripFileNameExtension(char* name);
void GetFileNameExtension(const unsigned char* name, char* dst, long size);
void GetFileNameExtensionPStr(const unsigned char* name, unsigned char* dst);
void GetBaseFileNamePStr(const unsigned char* name, unsigned char* dst);

// Numbers as text.
void GetByteSizeString(char* dst, SInt64 bytes);
void TrimDoubleString(char* s);

// Comma-separated lists of items in a length-prefixed string; empty items are skipped.
short CountItemsInCommaSeparatedList(const unsigned char* list);
void GetCommaSeparatedListItem(const unsigned char* list, short index, unsigned char* dst);
void GetCommaSeparatedListCItem(const unsigned char* list, short index, char* dst);
void AppendToCommaSeparatedListIfNotAlreadyIn(unsigned char* list, const unsigned char* items);

// Line endings of text in a handle.
enum { kLineEndingCR = 1, kLineEndingCRLF = 2, kLineEndingLF = 4 };
short GetHandleLineEndings(Handle h, long* count);
OSErr SetHandleLineEndings(Handle h, short mode);
