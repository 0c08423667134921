// The debug trace shared by every build.
#include "framework/utils/DbgTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/utils/LongBits.h"

// A trace function applies its filters and passes the format to Emit, which expands it into one
// shared buffer. DbgTraceOut then cuts the text into lines, indents each line start and hands the
// pieces to the output procedure that DbgInit chose. A null gDbgOutput means tracing is off, so
// the trace functions return at once.
DbgContext gDbgContext = {nullptr, 0, 0, 0, 0, {0}};
DbgOutputProc gDbgOutput = nullptr;

namespace {

char sMessage[kDbgMessageSize];
// Kept across calls, so a line built from several traces is indented only at its start.
bool sLastWasNewline = true;
FILE* sLogFile = nullptr;
char sLogPath[512];
char sFileName[512];
const char kIndent[] = "   ";

void Banner(const char* what) {
    int year, month, day, hour, minute, second;
    DbgBannerTime(&year, &month, &day, &hour, &minute, &second);
    char line[61];
    std::memset(line, '=', 60);
    line[60] = 0;
    DbgTraceV("\n\n%s\n%s debug trace on %04d.%02d.%02d %02d:%02d:%02d\n%s\n\n", line, what, year, month, day,
              hour, minute, second, line);
}

void Emit(const char* format, va_list args) {
    std::vsnprintf(sMessage, sizeof sMessage, format, args);
    DbgTraceOut(sMessage);
}

// Output procedures take terminated text, so the span is copied first; anything past 16383
// characters is dropped.
void Write(const char* text, size_t n) {
    char piece[kDbgMessageSize];
    if (n >= sizeof piece) n = sizeof piece - 1;
    std::memcpy(piece, text, n);
    piece[n] = 0;
    gDbgOutput(piece);
}

} // namespace

void DbgInit(long level, long kind, const char* name) {
    if (name) {
        // The name is copied, so the caller's buffer need not outlive the call; a null name keeps
        // the previous one.
        std::snprintf(sFileName, sizeof sFileName, "%s", name[0] ? name : "debug.log");
        gDbgContext.fileName = sFileName;
    }
    gDbgContext.outputKind = kind;
    gDbgContext.level = level;
    gDbgContext.nesting = 0;
    gDbgContext.enabled = 1;
    std::memset(gDbgContext.domains, 0, sizeof gDbgContext.domains);
    // Only domain 0 starts enabled.
    LongBitSet(gDbgContext.domains, 0);
    // An empty path makes the next file write resolve the name again.
    sLogPath[0] = 0;
    sLastWasNewline = true;
    gDbgOutput = kind == kDbgOutputConsole ? DbgOutputConsole
                 : kind == kDbgOutputFile  ? DbgOutputFile
                                           : nullptr;
    if (gDbgOutput) Banner("Started");
}

void DbgDeinit() {
    // The banner needs the output procedure, so it goes out before the file is closed and the
    // procedure cleared.
    if (gDbgOutput) Banner("Stopped");
    if (sLogFile) std::fclose(sLogFile);
    sLogFile = nullptr;
    gDbgOutput = nullptr;
}

void DbgTraceV(const char* format, ...) {
    if (!gDbgOutput) return;
    va_list args;
    va_start(args, format);
    Emit(format, args);
    va_end(args);
}

void DbgTraceVL(long level, const char* format, ...) {
    // With a context level of 2, a level 2 message passes and a level 3 message is dropped.
    if (!gDbgOutput || level > gDbgContext.level) return;
    va_list args;
    va_start(args, format);
    Emit(format, args);
    va_end(args);
}

void DbgDomainTraceV(long domain, const char* format, ...) {
    // The range test comes before the bit test, which would otherwise index outside the domain
    // words.
    if (!gDbgOutput || domain < 0 || domain >= kDbgDomainCount || !LongBitTst(gDbgContext.domains, domain))
        return;
    va_list args;
    va_start(args, format);
    Emit(format, args);
    va_end(args);
}

void DbgDomainTraceVL(long domain, long level, const char* format, ...) {
    if (!gDbgOutput || level > gDbgContext.level || domain < 0 || domain >= kDbgDomainCount ||
        !LongBitTst(gDbgContext.domains, domain))
        return;
    va_list args;
    va_start(args, format);
    Emit(format, args);
    va_end(args);
}

void DbgTraceOut(const char* text) {
    if (!gDbgOutput || !text || !*text) return;
    const char* p = text;
    while (*p) {
        // With nesting 2, "a\nb" puts six spaces before both a and b, and leaves the line open for
        // the next call.
        if (sLastWasNewline)
            for (long i = 0; i < gDbgContext.nesting; ++i)
                gDbgOutput(kIndent);
        const char* newline = std::strchr(p, '\n');
        if (!newline) {
            gDbgOutput(p);
            sLastWasNewline = false;
            return;
        }
        Write(p, size_t(newline - p));
        gDbgOutput("\n");
        sLastWasNewline = true;
        p = newline + 1;
    }
}

void DbgOutputConsole(const char* text) {
    DbgWriteConsole(text);
}

void DbgOutputFile(const char* text) {
    if (!sLogPath[0] && !DbgNativeLogPath(gDbgContext.fileName ? gDbgContext.fileName : "Debug.log", sLogPath,
                                          sizeof sLogPath))
        return;
    if (!sLogFile) sLogFile = std::fopen(sLogPath, "a");
    if (!sLogFile) return;
    std::fputs(text, sLogFile);
    // Flushing each piece keeps the log current if the process dies.
    std::fflush(sLogFile);
}
