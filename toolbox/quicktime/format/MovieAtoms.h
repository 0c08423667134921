// The header atoms of a movie file: file type, movie, track and media headers, edit list, handler
// reference, media information headers and data references.
#pragma once

#include <array>
#include <string>

#include "quicktime/format/Atom.h"

namespace tb::qtf {

using Matrix = std::array<int32_t, 9>; // a b u / c d v / x y w, as stored (16.16, except u v w: 2.30)
Matrix IdentityMatrix();
void ReadMatrix(BEReader& in, Matrix& m);
void WriteMatrix(Bytes& out, const Matrix& m);

class FtypAtom : public Atom {
public:
    FtypAtom() : Atom(FCC("ftyp")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    FourCC fMajorBrand = FCC("qt  ");
    uint32_t fMinorVersion = 0x20050300;
    std::vector<FourCC> fCompatibleBrands{FCC("qt  ")};
};

// Movie header. Dates are seconds since 1904 (32-bit in version 0, 64-bit in version 1).
class MvhdAtom : public Atom {
public:
    MvhdAtom() : Atom(FCC("mvhd")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    FullHeader fHeader;
    uint64_t fCreationTime = 0;
    uint64_t fModificationTime = 0;
    uint32_t fTimeScale = 600;
    uint64_t fDuration = 0;
    int32_t fPreferredRate = 0x10000; // 16.16
    int16_t fPreferredVolume = 0x100; // 8.8
    Matrix fMatrix = IdentityMatrix();
    uint32_t fPreviewTime = 0;
    uint32_t fPreviewDuration = 0;
    uint32_t fPosterTime = 0;
    uint32_t fSelectionTime = 0;
    uint32_t fSelectionDuration = 0;
    uint32_t fCurrentTime = 0;
    uint32_t fNextTrackID = 1;
};

// Track header: flags 1 enabled, 2 in movie, 4 in preview, 8 in poster.
class TkhdAtom : public Atom {
public:
    TkhdAtom() : Atom(FCC("tkhd")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidTrack; }
    FullHeader fHeader{0, 0xF};
    uint64_t fCreationTime = 0;
    uint64_t fModificationTime = 0;
    uint32_t fTrackID = 0;
    uint64_t fDuration = 0;
    int16_t fLayer = 0;
    int16_t fAlternateGroup = 0;
    int16_t fVolume = 0;
    Matrix fMatrix = IdentityMatrix();
    int32_t fWidth = 0; // 16.16
    int32_t fHeight = 0;
};

struct EditEntry {
    uint64_t duration = 0; // movie time scale
    int64_t mediaTime = 0; // -1: an empty edit
    int32_t rate = 0x10000;
};

class ElstAtom : public Atom {
public:
    ElstAtom() : Atom(FCC("elst")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return badEditList; }
    FullHeader fHeader;
    std::vector<EditEntry> fEntries;
};

class MdhdAtom : public Atom {
public:
    MdhdAtom() : Atom(FCC("mdhd")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidMedia; }
    FullHeader fHeader;
    uint64_t fCreationTime = 0;
    uint64_t fModificationTime = 0;
    uint32_t fTimeScale = 600;
    uint64_t fDuration = 0;
    uint16_t fLanguage = 0;
    uint16_t fQuality = 0;
};

// Handler reference: 'mhlr' (media handler) with the media type as subtype, or 'dhlr' (data handler).
class HdlrAtom : public Atom {
public:
    HdlrAtom() : Atom(FCC("hdlr")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidMedia; }
    FullHeader fHeader;
    FourCC fComponentType = FCC("mhlr");
    FourCC fComponentSubtype = 0;
    FourCC fManufacturer = 0;
    uint32_t fFlags = 0;
    uint32_t fFlagsMask = 0;
    Bytes fName; // a counted string as QuickTime writes it
};

class VmhdAtom : public Atom {
public:
    VmhdAtom() : Atom(FCC("vmhd")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    FullHeader fHeader{0, 1};
    uint16_t fGraphicsMode = 0x40; // ditherCopy
    uint16_t fOpColor[3] = {0x8000, 0x8000, 0x8000};
};

class SmhdAtom : public Atom {
public:
    SmhdAtom() : Atom(FCC("smhd")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    FullHeader fHeader;
    int16_t fBalance = 0;
};

// The base media information of 'gmhd' (text, time code, QuickTime VR and other media).
class GminAtom : public Atom {
public:
    GminAtom() : Atom(FCC("gmin")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    FullHeader fHeader;
    uint16_t fGraphicsMode = 0x40;
    uint16_t fOpColor[3] = {0x8000, 0x8000, 0x8000};
    int16_t fBalance = 0;
};

// A data reference: its type ('alis' with flag 1 is the movie's own file), flags and data.
struct DataRefEntry {
    FourCC type = FCC("alis");
    FullHeader header{0, 1};
    Bytes data;
    bool SelfReference() const { return (header.flags & 1) != 0; }
};

class DrefAtom : public Atom {
public:
    DrefAtom() : Atom(FCC("dref")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return invalidDataRef; }
    FullHeader fHeader;
    std::vector<DataRefEntry> fEntries;
};

} // namespace tb::qtf
