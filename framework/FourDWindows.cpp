// Host windows: kinds, owning process, focus, the method editor, host dialogs' windows, and the
// searches of the window list from the front; the application-level requests.
#include <cstdint>
#include <cstring>

#include "MacWindows.h"
#include "Resources.h"
#include "TextEdit.h"
#include "TextUtils.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"

namespace {

// Answers questions about the host's windows and passes window and application requests to it.
// Kind tests read the window record directly, while process, focus, editor and dialog queries go
// to the host by selector. The searches walk the window list from the front and apply those tests
// to each window, so several of them make a host call per window visited. Focus requests do
// nothing on hosts that fail the version test. Two values persist between calls: the debugger
// title prefix and the environment flag.
enum : short { kRegularWindow = 8, kModalDialog = 9, kExternalWindow = 5, kFloatingWindow = 14 };

// Passing through intptr_t brings the integer to pointer width first, so the same code serves
// 32-bit and 64-bit builds.
template <class T> T* FromParam(SInt64 param) {
    return reinterpret_cast<T*>(intptr_t(param));
}

// The host's debugger-window title prefix, read once and kept once non-empty.
unsigned char sDebuggerTitle[256];

// Case- and diacritics-insensitive equality of two length-prefixed strings.
bool SameText(const unsigned char* a, const unsigned char* b) {
#if defined(KV_TARGET_WIN64)
    // IUEqualString returns 0 for equal strings, the reverse of EqualString's true.
    return IUEqualString(a, b) == 0;
#else
    return EqualString(a, b, false, false);
#endif
}

} // namespace

// Tracks the last environment switch: SetupMacOSEnv sets it and Setup4DEnv clears it.
bool FourD::fInMacEnv = false;

// In this and the three kind tests below, null gives false before WindowKind is reached.
bool FourD::IsRegularWindow(Window window) {
    return window && WindowKind(window) == kRegularWindow;
}

bool FourD::IsModalDialog(Window window) {
    return window && WindowKind(window) == kModalDialog;
}

bool FourD::IsExternalWindow(Window window) {
    return window && WindowKind(window) == kExternalWindow;
}

bool FourD::IsFloatingWindow(Window window) {
    return window && WindowKind(window) == kFloatingWindow;
}

SInt32 FourD::GetWindowProcess(Window window) {
    SInt32 process = 0;
    // The lambdas take the block as `auto&` because the classic and version-11 blocks are
    // different types with parameters of different widths. `process` stays 0 unless the second one
    // stores an answer.
    CallDual(
        90, [&](auto& b) { b.handle = window; },
        [&](auto& b, FDEngineBlock*) { process = SInt32(b.param1); });
    return process;
}

// The version-11 entry takes the negated selector. The result is what the entry returns, not the
// block's `error`.
SInt32 FourD::SetWindowProcess(Window window, long process) {
    SInt32 answer = 0;
    if (IsVersion11OrLater()) {
        FDEngineBlock b{};
        b.classic.handle = window;
        b.classic.param1 = process;
        answer = CallFourD11(-92, b);
    } else {
        ParameterBlock b{};
        b.handle = window;
        b.param1 = process;
        answer = CallFourD(92, b);
    }
    return answer;
}

SInt32 FourD::FloatingWindow() {
    ParameterBlock b{};
    return CallFourD(134, b);
}

// Hosts that fail the version test get a plain false without being called. The other focus methods
// follow the same rule: setters return at once and GetFocusedWindow gives null.
bool FourD::IsWindowFocusable(Window window) {
    if (!IsVersion67OrLater()) return false;
    ParameterBlock b{};
    b.handle = window;
    CallFourD(-419, b);
    return b.flag != 0;
}

bool FourD::IsWindowFocused(Window window) {
    if (!IsVersion67OrLater()) return false;
    ParameterBlock b{};
    b.handle = window;
    CallFourD(-422, b);
    return b.flag != 0;
}

void FourD::SetWindowFocusable(Window window, unsigned char value) {
    if (!IsVersion67OrLater()) return;
    ParameterBlock b{};
    b.handle = window;
    b.flag = value;
    CallFourD(-418, b);
}

void FourD::SetWindowFocused(Window window, unsigned char value) {
    if (!IsVersion67OrLater()) return;
    ParameterBlock b{};
    b.handle = window;
    b.flag = value;
    CallFourD(-421, b);
}

FourD::Window FourD::GetFocusedWindow() {
    if (!IsVersion67OrLater()) return nullptr;
    ParameterBlock b{};
    CallFourD(-420, b);
    return static_cast<Window>(b.handle);
}

namespace {

// The method editor's TextEdit record of a window (selector 132). The classic block's 32-bit param1
// would cut the record's address on the 64-bit build: it asks on the version-11 entry instead.
short ProcEditTE(FourD::Window window, TERec*** record) {
#if defined(KV_TARGET_WIN64)
    FDEngineBlock b{};
    b.classic.handle = window;
    FourD::CallFourD11(-132, b);
    *record = FromParam<TERec*>(SInt64(b.classic.param1));
    return b.classic.error;
#else
    ParameterBlock b{};
    b.handle = window;
    FourD::CallFourD(132, b);
    *record = FromParam<TERec*>(b.param1);
    return b.error;
#endif
}

} // namespace

// The error is dropped here; use GetProcEditTEHandle where a failed call must reliably give null.
TERec** FourD::GetProcEditTE(Window window) {
    TERec** record = nullptr;
    ProcEditTE(window, &record);
    return record;
}

short FourD::GetProcEditTEHandle(Window window, TERec*** record) {
    short error = ProcEditTE(window, record);
    // ProcEditTE stores whatever the block holds even after an error, so the result is cleared
    // here.
    if (error != noErr) *record = nullptr;
    return error;
}

bool FourD::IsProcEditWindow(Window window) {
    TERec** record = nullptr;
    // Both tests matter: the host may report no error and still supply no record.
    return GetProcEditTEHandle(window, &record) == noErr && record;
}

short FourD::CalcProcEditLine(Window window) {
    ParameterBlock b{};
    b.handle = window;
    CallFourD(133, b);
    return b.error;
}

TERec** FourD::GetCurrentTE() {
    ParameterBlock b{};
    CallFourD(-81, b);
    return static_cast<TERec**>(b.handle);
}

SInt32 FourD::SetExWindowTitle(long window, unsigned char* title) {
    ParameterBlock b{};
    // The window arrives as an integer and is turned back into a pointer for the block.
    b.handle = reinterpret_cast<void*>(intptr_t(window));
    CopyPStr(title, b.name);
    return CallFourD(66, b);
}

// Selector 261 takes the window in `param2` and answers in `param1`; selector 262 below uses the
// same two fields the other way round. The decltype casts fit the pointer to the parameter width
// of whichever block is being filled.
FourDDialog* FourD::GetFourDDialogFromWindow(Window window) {
    FourDDialog* dialog = nullptr;
    CallDual(
        261, [&](auto& b) { b.param2 = decltype(b.param2)(intptr_t(window)); },
        [&](auto& b, FDEngineBlock*) { dialog = FromParam<FourDDialog>(SInt64(b.param1)); });
    return dialog;
}

FourD::Window FourD::GetWindowFromFourDDialog(FourDDialog* dialog) {
    Window window = nullptr;
    CallDual(
        262, [&](auto& b) { b.param1 = decltype(b.param1)(intptr_t(dialog)); },
        [&](auto& b, FDEngineBlock*) { window = FromParam<OpaqueWindowPtr>(SInt64(b.param2)); });
    return window;
}

FourD::Window FourD::GetFrontmostWindow() {
    return LMGetWindowList();
}

// Compares addresses only and does not dereference `window`, so it can be asked about a pointer
// whose window may be gone. Null gives false.
bool FourD::IsWindow(Window window) {
    for (Window w = LMGetWindowList(); w; w = GetNextMacWindow(w))
        if (w == window) return true;
    return false;
}

void FourD::GetWindowContentRegion(Window window, RgnHandle region) {
    // On failure the region is not shifted, and the caller is not told.
    if (GetWindowRegion(window, kWindowContentRgn, region) != noErr) return;
    Rect bounds;
    GetRegionBounds(region, &bounds);
    // Moves the region to the origin: with bounds starting at left 100, top 50 it shifts by -100
    // and -50, so its top left corner becomes 0, 0.
    OffsetRgn(region, short(-bounds.left), short(-bounds.top));
}

FourD::Window FourD::GetFrontmostNonFloatingWindow() {
    for (Window w = LMGetWindowList(); w; w = GetNextMacWindow(w))
        if (IsWindowVisible(w) && WindowKind(w) != kFloatingWindow) return w;
    return nullptr;
}

// Hidden windows count here and in the non-floating variant below, unlike in
// GetFrontmostNonFloatingWindow.
FourD::Window FourD::GetFrontmostWindowOfProcess(long process) {
    for (Window w = LMGetWindowList(); w; w = GetNextMacWindow(w))
        if (GetWindowProcess(w) == process) return w;
    return nullptr;
}

FourD::Window FourD::GetFrontmostNonFloatingWindowOfProcess(long process) {
    for (Window w = LMGetWindowList(); w; w = GetNextMacWindow(w))
        if (GetWindowProcess(w) == process && WindowKind(w) != kFloatingWindow) return w;
    return nullptr;
}

// Looks only at the frontmost visible non-floating window; an editor window behind another one
// gives null.
FourD::Window FourD::GetFrontmostProcEditWindow() {
    Window w = GetFrontmostNonFloatingWindow();
    return w && IsProcEditWindow(w) ? w : nullptr;
}

// The main window is taken to be the first regular window of process 1 that has a host dialog. The
// kind is tested first, which spares the two host queries for other windows.
FourD::Window FourD::Get4DServerMainWindow() {
    if (!Is4DServer()) return nullptr;
    for (Window w = LMGetWindowList(); w; w = GetNextMacWindow(w))
        if (WindowKind(w) == kRegularWindow && GetWindowProcess(w) == 1 && GetFourDDialogFromWindow(w))
            return w;
    return nullptr;
}

bool FourD::IsDebuggerWindow(Window window) {
    if (!window) return false;
    if (!sDebuggerTitle[0]) GetIndString(sDebuggerTitle, 77, 1);
    // An empty prefix would match every title, since each would be cut to length 0. It is also not
    // kept, so the next call reads the resource again.
    if (!sDebuggerTitle[0]) return false;
    unsigned char title[256];
    GetWTitle(window, title);
    // Cutting the title makes the comparison a prefix test: with an 8-character prefix, a
    // 20-character title is compared by its first 8. A shorter title keeps its length and cannot
    // match.
    if (title[0] > sDebuggerTitle[0]) title[0] = sDebuggerTitle[0];
    return SameText(title, sDebuggerTitle);
}

bool FourD::HasDebuggerWindowOpen() {
    // Starts at the first visible non-floating window, but later windows are tested only for
    // visibility and title.
    for (Window w = GetFrontmostNonFloatingWindow(); w; w = GetNextMacWindow(w))
        if (IsWindowVisible(w) && IsDebuggerWindow(w)) return true;
    return false;
}

SInt32 FourD::Quit() {
    ParameterBlock b{};
    return CallFourD(136, b);
}

SInt32 FourD::DoAbout() {
    ParameterBlock b{};
    return CallFourD(220, b);
}

SInt32 FourD::SetupMacOSEnv() {
    ParameterBlock b{};
    SInt32 answer = CallFourD(147, b);
    // The flag changes after the call and whatever the answer was, here and in Setup4DEnv.
    fInMacEnv = true;
    return answer;
}

SInt32 FourD::Setup4DEnv() {
    ParameterBlock b{};
    SInt32 answer = CallFourD(148, b);
    fInMacEnv = false;
    return answer;
}
