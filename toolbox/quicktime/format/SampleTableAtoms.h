// The sample table's atoms: sample descriptions, time-to-sample, sample-to-chunk, sample sizes, chunk
// offsets (32- and 64-bit) and sync samples. A count that claims more entries than its atom holds is
// damage (invalidSampleTable), found before anything is allocated for it.
#pragma once

#include "quicktime/format/Atom.h"

namespace tb::qtf {

// Each entry is kept whole, as a sample description handle holds it: size, format, 6 reserved bytes,
// data reference index, then the fields of its media type.
class StsdAtom : public Atom {
public:
    StsdAtom() : Atom(FCC("stsd")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidSampleDescription; }
    FullHeader fHeader;
    std::vector<Bytes> fEntries;
};

struct TimeToSampleEntry {
    uint32_t count = 0;
    uint32_t duration = 0;
};

class SttsAtom : public Atom {
public:
    SttsAtom() : Atom(FCC("stts")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidSampleTable; }
    FullHeader fHeader;
    std::vector<TimeToSampleEntry> fEntries;
};

struct SampleToChunkEntry {
    uint32_t firstChunk = 1;
    uint32_t samplesPerChunk = 1;
    uint32_t descriptionIndex = 1;
};

class StscAtom : public Atom {
public:
    StscAtom() : Atom(FCC("stsc")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidSampleTable; }
    FullHeader fHeader;
    std::vector<SampleToChunkEntry> fEntries;
};

// A constant size for every sample, or (size 0) one size per sample.
class StszAtom : public Atom {
public:
    StszAtom() : Atom(FCC("stsz")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidSampleTable; }
    FullHeader fHeader;
    uint32_t fConstantSize = 0;
    uint32_t fSampleCount = 0;
    std::vector<uint32_t> fSizes;
};

// 'stco' (32-bit offsets) or 'co64'.
class StcoAtom : public Atom {
public:
    explicit StcoAtom(bool wide) : Atom(wide ? FCC("co64") : FCC("stco")), fWide(wide) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidSampleTable; }
    FullHeader fHeader;
    bool fWide;
    std::vector<uint64_t> fOffsets;
};

// Composition offsets: how far after its decoding time each sample is shown (for codecs that store
// frames out of display order).
struct CompositionOffsetEntry {
    uint32_t count = 0;
    int32_t offset = 0;
};

class CttsAtom : public Atom {
public:
    CttsAtom() : Atom(FCC("ctts")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidSampleTable; }
    FullHeader fHeader;
    std::vector<CompositionOffsetEntry> fEntries;
};

class StssAtom : public Atom {
public:
    StssAtom() : Atom(FCC("stss")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidSampleTable; }
    FullHeader fHeader;
    std::vector<uint32_t> fSamples;
};

} // namespace tb::qtf
