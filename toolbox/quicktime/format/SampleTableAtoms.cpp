// Reading and writing the sample table's atoms.
#include "quicktime/format/SampleTableAtoms.h"

namespace tb::qtf {

namespace {

// The entry count at the reader, refused when fewer than count entries of entrySize bytes remain.
bool ReadCount(BEReader& in, size_t entrySize, uint32_t& count) {
    // The limit is found by division, so a huge count cannot overflow a multiplication, and
    // callers can size their vectors from the count before reading an entry. With 20 bytes left
    // and 8-byte entries, a count of 2 passes and 3 is refused; the 4 spare bytes are no error.
    count = in.U32();
    return in.ok() && count <= in.Remaining() / entrySize;
}

} // namespace

OSErr StsdAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    uint32_t count = 0;
    // 16 bytes is the smallest entry possible, the common header alone, so this bounds the count
    // but not the entries' real sizes.
    if (!ReadCount(in, 16, count)) return invalidSampleDescription;
    for (uint32_t i = 0; i < count; ++i) {
        // Entries vary in length, so the room is tested again for each. With a count of 2 in 40
        // bytes, a first entry of 30 leaves 10, too few for the second.
        if (in.Remaining() < 16) return invalidSampleDescription;
        // The size is peeked without moving the reader, because the entry is then taken whole, its
        // size field included.
        const uint32_t size = ReadBE32(in.Data() + in.Position());
        if (size < 16 || size > in.Remaining()) return invalidSampleDescription;
        const uint8_t* p = in.Bytes(size);
        // Entries are appended, not replaced, so parsing needs a fresh atom; the other tables are
        // resized to their count.
        fEntries.emplace_back(p, p + size);
    }
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidSampleDescription;
}

void StsdAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE32(out, uint32_t(fEntries.size()));
    // Entries go out as they are, so each must already begin with its own correct size.
    for (const auto& e : fEntries)
        AppendBytes(out, e.data(), e.size());
}

OSErr SttsAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    uint32_t count = 0;
    if (!ReadCount(in, 8, count)) return invalidSampleTable;
    fEntries.resize(count);
    // Each entry is a run: count 3 with duration 100 gives three samples in a row 100 units each.
    for (auto& e : fEntries) {
        e.count = in.U32();
        e.duration = in.U32();
    }
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidSampleTable;
}

void SttsAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE32(out, uint32_t(fEntries.size()));
    for (const auto& e : fEntries) {
        AppendBE32(out, e.count);
        AppendBE32(out, e.duration);
    }
}

OSErr StscAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    uint32_t count = 0;
    if (!ReadCount(in, 12, count)) return invalidSampleTable;
    fEntries.resize(count);
    // An entry holds from its first chunk (counted from 1) until the next entry's. With {1, 4, 1}
    // then {3, 2, 1}, chunks 1 and 2 have four samples each and chunk 3 onwards two.
    for (auto& e : fEntries) {
        e.firstChunk = in.U32();
        e.samplesPerChunk = in.U32();
        e.descriptionIndex = in.U32();
    }
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidSampleTable;
}

void StscAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE32(out, uint32_t(fEntries.size()));
    for (const auto& e : fEntries) {
        AppendBE32(out, e.firstChunk);
        AppendBE32(out, e.samplesPerChunk);
        AppendBE32(out, e.descriptionIndex);
    }
}

OSErr StszAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    fConstantSize = in.U32();
    // With a constant size no table follows, so the count is not measured against the bytes left
    // and fSizes stays empty.
    if (fConstantSize != 0) {
        fSampleCount = in.U32();
    } else {
        if (!ReadCount(in, 4, fSampleCount)) return invalidSampleTable;
        fSizes.resize(fSampleCount);
        for (auto& s : fSizes)
            s = in.U32();
    }
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidSampleTable;
}

void StszAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE32(out, fConstantSize);
    AppendBE32(out, fSampleCount);
    // The count written above comes from fSampleCount, so for varying sizes it must equal the
    // length of fSizes.
    if (fConstantSize == 0)
        for (const auto s : fSizes)
            AppendBE32(out, s);
}

OSErr StcoAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    uint32_t count = 0;
    // The constructor's choice of atom type fixes the width of an entry, here and in writing.
    if (!ReadCount(in, fWide ? 8 : 4, count)) return invalidSampleTable;
    fOffsets.resize(count);
    for (auto& o : fOffsets)
        o = fWide ? in.U64() : in.U32();
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidSampleTable;
}

void StcoAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE32(out, uint32_t(fOffsets.size()));
    for (const auto o : fOffsets) {
        // The narrow form keeps only the low 32 bits, so offsets of 4 GiB and more need the wide
        // atom.
        if (fWide)
            AppendBE64(out, o);
        else
            AppendBE32(out, uint32_t(o));
    }
}

OSErr CttsAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    uint32_t count = 0;
    if (!ReadCount(in, 8, count)) return invalidSampleTable;
    fEntries.resize(count);
    for (auto& e : fEntries) {
        e.count = in.U32();
        // The stored bits are taken as signed: 0xFFFFFFFF becomes -1, and writing turns it back
        // into the same bits.
        e.offset = int32_t(in.U32());
    }
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidSampleTable;
}

void CttsAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE32(out, uint32_t(fEntries.size()));
    for (const auto& e : fEntries) {
        AppendBE32(out, e.count);
        AppendBE32(out, uint32_t(e.offset));
    }
}

OSErr StssAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    uint32_t count = 0;
    if (!ReadCount(in, 4, count)) return invalidSampleTable;
    fSamples.resize(count);
    for (auto& s : fSamples)
        s = in.U32();
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidSampleTable;
}

void StssAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE32(out, uint32_t(fSamples.size()));
    for (const auto s : fSamples)
        AppendBE32(out, s);
}

} // namespace tb::qtf
