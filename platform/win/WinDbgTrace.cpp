// The debug trace on Windows: the debugger's output, log paths as they are, and UTC.
#include <windows.h>

#include <cstdio>

#include "framework/utils/DbgTrace.h"

void DbgWriteConsole(const char* text) {
    OutputDebugStringA(text);
}

bool DbgNativeLogPath(const char* name, char* path, size_t capacity) {
    std::snprintf(path, capacity, "%s", name);
    return true;
}

void DbgBannerTime(int* year, int* month, int* day, int* hour, int* minute, int* second) {
    SYSTEMTIME t;
    GetSystemTime(&t);
    *year = t.wYear;
    *month = t.wMonth;
    *day = t.wDay;
    *hour = t.wHour;
    *minute = t.wMinute;
    *second = t.wSecond;
}
