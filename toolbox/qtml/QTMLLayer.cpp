// QuickTime's own memory, QuickDraw and Resource Manager, as the plug-in reaches them: the calls of this
// library's heap, ports and resource files under names of their own. In the 32-bit Windows build this
// library is QuickTime's, with its own copies of those layers, so these are QuickTime's heap, current
// port and resource chain, apart from the host's; in the other builds they are the one layer.
#include "Components.h"
#include "MacMemory.h"
#include "QTML.h"
#include "Resources.h"
#include "ToolboxControl.h"

// Gives the plug-in QuickTime's memory, drawing and resource calls by handing the arguments
// unchanged to the platform call of the matching name and returning its result. Nothing is
// checked, converted or stored here, so null handling, ownership and failure are those of the call
// beneath. Errors stay in the layer that did the work: after a call made here, ask QTMLMemError,
// QTMLQDError or QTMLResError. Where the layers are apart, a handle, port or file number obtained
// here must also be used and released through these names, since the host's layer does not know
// it.
Handle QTMLNewHandle(Size byteCount) {
    return NewHandle(byteCount);
}
Handle QTMLNewHandleClear(Size byteCount) {
    return NewHandleClear(byteCount);
}
void QTMLDisposeHandle(Handle h) {
    DisposeHandle(h);
}
Size QTMLGetHandleSize(Handle h) {
    return GetHandleSize(h);
}
// Growing may move the block, so pointers taken from the handle earlier must be fetched again.
// With no result returned, failure shows only in QTMLMemError.
void QTMLSetHandleSize(Handle h, Size newSize) {
    SetHandleSize(h, newSize);
}
void QTMLHLock(Handle h) {
    HLock(h);
}
void QTMLHUnlock(Handle h) {
    HUnlock(h);
}
// Pairs with QTMLHSetState: save the state, lock, work, then restore, so that a handle the caller
// had already locked stays locked.
SInt8 QTMLHGetState(Handle h) {
    return HGetState(h);
}
void QTMLHNoPurge(Handle h) {
    HNoPurge(h);
}
// Holds the outcome of the latest memory call only, so read it before making another one.
OSErr QTMLMemError(void) {
    return MemError();
}
// Makes a new handle that the caller owns; QTMLPtrAndHand appends to an existing one and
// QTMLPtrToXHand replaces its contents.
OSErr QTMLPtrToHand(const void* srcPtr, Handle* dstHndl, long size) {
    return PtrToHand(srcPtr, dstHndl, size);
}

void QTMLGetPort(GrafPtr* port) {
    GetPort(port);
}
void QTMLSetPort(GrafPtr port) {
    SetPort(port);
}
// Save port and device together here and put both back with QTMLSetGWorld, because drawing depends
// on the pair.
void QTMLGetGWorld(CGrafPtr* port, GDHandle* gdh) {
    GetGWorld(port, gdh);
}
void QTMLSetGWorld(CGrafPtr port, GDHandle gdh) {
    SetGWorld(port, gdh);
}
Boolean QTMLIsValidPort(CGrafPtr port) {
    return IsValidPort(port);
}
QDErr QTMLNewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                    GDHandle aGDevice, GWorldFlags flags) {
    return NewGWorld(offscreenGWorld, pixelDepth, boundsRect, cTable, aGDevice, flags);
}
void QTMLDisposeGWorld(GWorldPtr offscreenGWorld) {
    DisposeGWorld(offscreenGWorld);
}
PixMapHandle QTMLGetGWorldPixMap(GWorldPtr offscreenGWorld) {
    return GetGWorldPixMap(offscreenGWorld);
}
GWorldFlags QTMLGetPixelsState(PixMapHandle pm) {
    return GetPixelsState(pm);
}
void QTMLSetPixelsState(PixMapHandle pm, GWorldFlags state) {
    SetPixelsState(pm, state);
}
Rect* QTMLGetPortBounds(CGrafPtr port, Rect* rect) {
    return GetPortBounds(port, rect);
}
void QTMLGetForeColor(RGBColor* color) {
    GetForeColor(color);
}
void QTMLGetBackColor(RGBColor* color) {
    GetBackColor(color);
}
void QTMLRGBForeColor(const RGBColor* color) {
    RGBForeColor(color);
}
void QTMLRGBBackColor(const RGBColor* color) {
    RGBBackColor(color);
}
short QTMLGetPortTextFont(CGrafPtr port) {
    return GetPortTextFont(port);
}
short QTMLGetPortTextSize(CGrafPtr port) {
    return GetPortTextSize(port);
}
Style QTMLGetPortTextFace(CGrafPtr port) {
    return GetPortTextFace(port);
}
short QTMLGetPortTextMode(CGrafPtr port) {
    return GetPortTextMode(port);
}
void QTMLTextFont(short font) {
    TextFont(font);
}
void QTMLTextSize(short size) {
    TextSize(size);
}
void QTMLTextFace(StyleParameter face) {
    TextFace(face);
}
void QTMLTextMode(short mode) {
    TextMode(mode);
}
GDHandle QTMLGetGWorldDevice(GWorldPtr offscreenGWorld) {
    return GetGWorldDevice(offscreenGWorld);
}
// False means the pixels were purged and must not be touched. Lock before taking the address from
// QTMLGetPixBaseAddr, and unlock when done with it.
Boolean QTMLLockPixels(PixMapHandle pm) {
    return LockPixels(pm);
}
void QTMLUnlockPixels(PixMapHandle pm) {
    UnlockPixels(pm);
}
void QTMLAllowPurgePixels(PixMapHandle pm) {
    AllowPurgePixels(pm);
}
void QTMLNoPurgePixels(PixMapHandle pm) {
    NoPurgePixels(pm);
}
void QTMLClipRect(const Rect* r) {
    ClipRect(r);
}
const BitMap* QTMLGetPortBitMapForCopyBits(CGrafPtr port) {
    return GetPortBitMapForCopyBits(port);
}
// The current port's fore and back colours tint the result, so black and white are normally set
// before a plain copy.
void QTMLCopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect,
                  short mode, RgnHandle maskRgn) {
    CopyBits(srcBits, dstBits, srcRect, dstRect, mode, maskRgn);
}
QDErr QTMLQDError(void) {
    return QDError();
}
// Drawing in the current port is recorded until QTMLClosePicture; the handle is not a finished
// picture before that.
PicHandle QTMLOpenCPicture(const OpenCPicParams* newHeader) {
    return OpenCPicture(newHeader);
}
void QTMLClosePicture(void) {
    ClosePicture();
}
void QTMLKillPicture(PicHandle myPicture) {
    KillPicture(myPicture);
}
RgnHandle QTMLNewRgn(void) {
    return NewRgn();
}
void QTMLDisposeRgn(RgnHandle rgn) {
    DisposeRgn(rgn);
}

void QTMLHSetState(Handle h, SInt8 flags) {
    HSetState(h, flags);
}
OSErr QTMLPtrAndHand(const void* ptr1, Handle hand2, long size) {
    return PtrAndHand(ptr1, hand2, size);
}
OSErr QTMLPtrToXHand(const void* srcPtr, Handle dstHndl, long size) {
    return PtrToXHand(srcPtr, dstHndl, size);
}
// The caller owns the table and releases it with QTMLDisposeCTable.
CTabHandle QTMLGetCTable(short ctID) {
    return GetCTable(ctID);
}
void QTMLDisposeCTable(CTabHandle cTable) {
    DisposeCTable(cTable);
}
// Needed after editing a table in place: the new seed tells users of the table that anything they
// derived from the old colours is stale.
void QTMLCTabChanged(CTabHandle ctab) {
    CTabChanged(ctab);
}
void QTMLEraseRect(const Rect* r) {
    EraseRect(r);
}
void QTMLRectRgn(RgnHandle rgn, const Rect* r) {
    RectRgn(rgn, r);
}
void QTMLSetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
    SetPortVisibleRegion(port, visRgn);
}
void QTMLSetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
    SetPortClipRegion(port, clipRgn);
}
// Use this to step from row to row: the stored rowBytes field also carries flag bits, such as the
// 0x8000 that marks a pixel map.
long QTMLGetPixRowBytes(PixMapHandle pm) {
    return GetPixRowBytes(pm);
}
// The world may be rebuilt, so fetch its pixel map and base address again afterwards, and test the
// returned flags for gwFlagErr.
GWorldFlags QTMLUpdateGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
                             CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags) {
    return UpdateGWorld(offscreenGWorld, pixelDepth, boundsRect, cTable, aGDevice, flags);
}
void QTMLDrawPicture(PicHandle myPicture, const Rect* dstRect) {
    DrawPicture(myPicture, dstRect);
}

void QTMLSetPortGrafProcs(CGrafPtr port, CQDProcs* procs) {
    SetPortGrafProcs(port, procs);
}
void QTMLHidePen(void) {
    HidePen();
}

// Fills the record with the standard drawing procedures. Do this first, replace the entries
// wanted, then install the record with QTMLSetPortGrafProcs; it must outlive its use by the port.
void QTMLSetStdCProcs(CQDProcs* procs) {
    SetStdCProcs(procs);
}
void QTMLGetCPixel(short h, short v, RGBColor* cPix) {
    GetCPixel(h, v, cPix);
}

void QTMLStdGetPic(void* dataPtr, short byteCount) {
    StdGetPic(dataPtr, byteCount);
}

void QTMLSetCPixel(short h, short v, const RGBColor* cPix) {
    SetCPixel(h, v, cPix);
}

Ptr QTMLGetPixBaseAddr(PixMapHandle pm) {
    return GetPixBaseAddr(pm);
}

TB_API int TBQTML_HeapID(void) {
    return TBMem_HeapID();
}
TB_API long TBQTML_LiveHandles(void) {
    return TBMem_LiveHandles();
}
TB_API void TBQTML_FailAllocations(long after, long count) {
    TBMem_FailAllocations(after, count);
}
TB_API int TBQTML_HandleHeap(Handle h) {
    return TBMem_HandleHeap(h);
}
TB_API long TBQTML_LiveGWorlds(void) {
    return TBQD_LiveGWorlds();
}
TB_API long TBQTML_OpenResFiles(void) {
    return TBRes_OpenFiles();
}

// An opened file becomes the current one, so save QTMLCurResFile before and restore it with
// QTMLUseResFile. A result of -1 means failure, with the reason in QTMLResError.
short QTMLFSpOpenResFile(const FSSpec* spec, SInt8 permission) {
    return FSpOpenResFile(spec, permission);
}
void QTMLCloseResFile(short refNum) {
    CloseResFile(refNum);
}
short QTMLCurResFile(void) {
    return CurResFile();
}
void QTMLUseResFile(short refNum) {
    UseResFile(refNum);
}
OSErr QTMLResError(void) {
    return ResError();
}
short QTMLUnique1ID(ResType theType) {
    return Unique1ID(theType);
}
// On success the handle belongs to the resource file, and closing the file disposes it; the caller
// must not dispose it as well.
void QTMLAddResource(Handle theData, ResType theType, short theID, ConstStr255Param name) {
    AddResource(theData, theType, theID, name);
}
void QTMLWriteResource(Handle theResource) {
    WriteResource(theResource);
}
Handle QTMLGet1Resource(ResType theType, short theID) {
    return Get1Resource(theType, theID);
}
// Indexes start at 1 and cover the current resource file only.
Handle QTMLGet1IndResource(ResType theType, short index) {
    return Get1IndResource(theType, index);
}
void QTMLGetResInfo(Handle theResource, short* theID, ResType* theType, StringPtr name) {
    GetResInfo(theResource, theID, theType, name);
}
