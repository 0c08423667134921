// The older forms of the decompression sequence calls: a sequence begun without a first frame, and a
// frame drawn at once, with no frame time.
#include "QuickTime.h"

OSErr DecompressSequenceBegin(ImageSequence* seqID, ImageDescriptionHandle desc, CGrafPtr port, GDHandle gdh,
                              const Rect* srcRect, MatrixRecordPtr matrix, short mode, RgnHandle mask,
                              CodecFlags flags, CodecQ accuracy, DecompressorComponent codec) {
    return DecompressSequenceBeginS(seqID, desc, nullptr, 0, port, gdh, srcRect, matrix, mode, mask, flags,
                                    accuracy, codec);
}

OSErr DecompressSequenceFrameS(ImageSequence seqID, Ptr data, long dataSize, CodecFlags inFlags,
                               CodecFlags* outFlags, ICMCompletionProcRecordPtr asyncCompletionProc) {
    return DecompressSequenceFrameWhen(seqID, data, dataSize, inFlags, outFlags, asyncCompletionProc,
                                       nullptr);
}
