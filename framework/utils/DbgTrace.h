// The debug trace: formatted messages filtered by level and domain, indented by nesting, written to
// the console or appended to a log file between start and stop banners. Off until DbgInit.
#pragma once

#include "MacTypes.h"

enum { kDbgOutputConsole = 1, kDbgOutputFile = 2 };
enum { kDbgDomainCount = 256, kDbgMessageSize = 16 * 1024 };

struct DbgContext {
    const char* fileName; // null: "Debug.log"
    long outputKind;
    long level;
    long nesting;
    long enabled;
    UInt32 domains[kDbgDomainCount / 32];
};

typedef void (*DbgOutputProc)(const char* text);

extern DbgContext gDbgContext;
extern DbgOutputProc gDbgOutput;

void DbgInit(long level, long kind, const char* name);
void DbgDeinit();
void DbgTraceV(const char* format, ...);
void DbgTraceVL(long level, const char* format, ...);
void DbgDomainTraceV(long domain, const char* format, ...);
void DbgDomainTraceVL(long domain, long level, const char* format, ...);
void DbgTraceOut(const char* text);
void DbgOutputConsole(const char* text);
void DbgOutputFile(const char* text);

// Platform pieces: the console, the log file's native path, and the banner's clock (local time on the
// Mac, UTC on Windows).
void DbgWriteConsole(const char* text);
// The path to open from the stored name; false when it cannot be made.
bool DbgNativeLogPath(const char* name, char* path, size_t capacity);
void DbgBannerTime(int* year, int* month, int* day, int* hour, int* minute, int* second);
