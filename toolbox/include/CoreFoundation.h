// Core Foundation of our platform layer: reference-counted strings (UTF-16 inside; Mac Roman, UTF-8,
// ASCII and Windows Latin-1 encodings), file-system URLs in POSIX and HFS styles, and bundles with the
// values of their Info.plist.
#pragma once

#include "Files.h"

typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFURL* CFURLRef;
typedef struct __CFBundle* CFBundleRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef UInt32 CFStringEncoding;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex loc, CFIndex len) {
    return CFRange{loc, len};
}

enum CFComparisonResult : long { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };
enum : CFOptionFlags { kCFCompareCaseInsensitive = 1, kCFCompareNonliteral = 16 };
enum CFURLPathStyle : long { kCFURLPOSIXPathStyle = 0, kCFURLHFSPathStyle = 1, kCFURLWindowsPathStyle = 2 };
enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingWindowsLatin1 = 0x0500,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};

#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)
#define CFSTR(s) __CFStringMakeConstantString("" s "")

#define TB_FUNCTION TB_DECLARE
#include "lists/CoreFoundation.inc"
#undef TB_FUNCTION
