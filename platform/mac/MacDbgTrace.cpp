// The debug trace on the Mac: standard error, HFS log paths made POSIX, and local time.
#include <cstdio>

#include "CoreFoundation.h"
#include "TextUtils.h"
#include "framework/utils/DbgTrace.h"

// Gives the debug trace its platform services: console output, a usable log path and the current
// time. The three functions are independent and share no state.
void DbgWriteConsole(const char* text) {
    std::fputs(text, stderr);
}

// Reads the name as a MacRoman HFS path and writes it as UTF-8 POSIX. If a conversion fails, it
// returns false and leaves the caller's buffer untouched.
bool DbgNativeLogPath(const char* name, char* path, size_t capacity) {
    CFStringRef hfs = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingMacRoman);
    if (!hfs) return false;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, hfs, kCFURLHFSPathStyle, false);
    CFRelease(hfs);
    if (!url) return false;
    CFStringRef posix = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    if (!posix) return false;
    char converted[1026];
    bool ok = CFStringGetCString(posix, converted, sizeof converted, kCFStringEncodingUTF8);
    CFRelease(posix);
    if (!ok) return false;
    // A path longer than the capacity is cut short but still terminated, and the result is true
    // all the same.
    std::snprintf(path, capacity, "%s", converted);
    return true;
}

void DbgBannerTime(int* year, int* month, int* day, int* hour, int* minute, int* second) {
    unsigned long now = 0;
    GetDateTime(&now);
    DateTimeRec d;
    SecondsToDate(now, &d);
    *year = d.year;
    *month = d.month;
    *day = d.day;
    *hour = d.hour;
    *minute = d.minute;
    *second = d.second;
}
