// Reading and writing the movie file's header atoms. A version this code does not know, or a payload
// shorter than its version's fields, is damage.
#include "quicktime/format/MovieAtoms.h"

namespace tb::qtf {

Matrix IdentityMatrix() {
    // The first two columns are 16.16 fixed point, where 0x10000 is 1.0, but the last column is
    // 2.30, where 1.0 is 0x40000000.
    return Matrix{0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
}

void ReadMatrix(BEReader& in, Matrix& m) {
    for (auto& v : m)
        v = in.S32();
}

void WriteMatrix(Bytes& out, const Matrix& m) {
    for (const auto v : m)
        AppendBE32(out, uint32_t(v));
}

namespace {

// A date or duration that is 32-bit in version 0 and 64-bit in version 1.
uint64_t ReadVersioned(BEReader& in, uint8_t version) {
    // Anything but version 1 reads as 32 bits, so callers refuse versions above 1 before they come
    // here.
    return version == 1 ? in.U64() : in.U32();
}
void WriteVersioned(Bytes& out, uint8_t version, uint64_t v) {
    if (version == 1)
        AppendBE64(out, v);
    else
        AppendBE32(out, uint32_t(v));
}
bool Needs64(std::initializer_list<uint64_t> values) {
    // One large value is enough to widen all the versioned fields of an atom: 0xFFFFFFFF still
    // fits, 0x100000000 does not.
    for (const auto v : values)
        if (v > 0xFFFFFFFFu) return true;
    return false;
}

} // namespace

OSErr FtypAtom::Parse(BEReader& in, const ParseContext&) {
    fMajorBrand = in.U32();
    fMinorVersion = in.U32();
    fCompatibleBrands.clear();
    // Brands are read while a whole one is left; up to 3 stray bytes after them are skipped and
    // not written back.
    while (in.ok() && in.Remaining() >= 4)
        fCompatibleBrands.push_back(in.U32());
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidMovie;
}

void FtypAtom::WritePayload(Bytes& out) const {
    AppendBE32(out, fMajorBrand);
    AppendBE32(out, fMinorVersion);
    for (const auto b : fCompatibleBrands)
        AppendBE32(out, b);
}

OSErr MvhdAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    // The version decides the width of the fields that follow, so it must be checked before any of
    // them is read.
    if (fHeader.version > 1) return invalidMovie;
    fCreationTime = ReadVersioned(in, fHeader.version);
    fModificationTime = ReadVersioned(in, fHeader.version);
    fTimeScale = in.U32();
    fDuration = ReadVersioned(in, fHeader.version);
    fPreferredRate = in.S32();
    fPreferredVolume = in.S16();
    // Ten reserved bytes lie between the volume and the matrix; WritePayload puts zeros there.
    in.Skip(10);
    ReadMatrix(in, fMatrix);
    fPreviewTime = in.U32();
    fPreviewDuration = in.U32();
    fPosterTime = in.U32();
    fSelectionTime = in.U32();
    fSelectionDuration = in.U32();
    fCurrentTime = in.U32();
    fNextTrackID = in.U32();
    // A longer payload is accepted, but its extra bytes are dropped and will be missing when the
    // atom is written again.
    in.Skip(in.Remaining());
    // One check covers all the reads above. A version 0 payload needs 100 bytes, and version 1
    // needs 112 because three fields grow by 4 bytes each.
    return in.ok() ? noErr : invalidMovie;
}

void MvhdAtom::WritePayload(Bytes& out) const {
    FullHeader h = fHeader;
    // The version is chosen from the present values, not from the one that was read. An atom read
    // as version 1 goes out as version 0 when its dates and duration fit, and an edit that makes
    // the duration too long switches it to version 1. The flags are kept.
    h.version = Needs64({fCreationTime, fModificationTime, fDuration}) ? 1 : 0;
    h.Write(out);
    WriteVersioned(out, h.version, fCreationTime);
    WriteVersioned(out, h.version, fModificationTime);
    AppendBE32(out, fTimeScale);
    WriteVersioned(out, h.version, fDuration);
    AppendBE32(out, uint32_t(fPreferredRate));
    AppendBE16(out, uint16_t(fPreferredVolume));
    out.resize(out.size() + 10, 0);
    WriteMatrix(out, fMatrix);
    // These seven go out in the order in which Parse reads them; a change to one side needs the
    // same change to the other.
    for (const auto v : {fPreviewTime, fPreviewDuration, fPosterTime, fSelectionTime, fSelectionDuration,
                         fCurrentTime, fNextTrackID})
        AppendBE32(out, v);
}

OSErr TkhdAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    if (fHeader.version > 1) return invalidTrack;
    fCreationTime = ReadVersioned(in, fHeader.version);
    fModificationTime = ReadVersioned(in, fHeader.version);
    fTrackID = in.U32();
    // Reserved bytes here, after the duration and after the volume are skipped; WritePayload
    // writes zeros of the same widths, 4, 8 and 2, to keep the later fields in place.
    in.Skip(4);
    fDuration = ReadVersioned(in, fHeader.version);
    in.Skip(8);
    fLayer = in.S16();
    fAlternateGroup = in.S16();
    fVolume = in.S16();
    in.Skip(2);
    ReadMatrix(in, fMatrix);
    fWidth = in.S32();
    fHeight = in.S32();
    in.Skip(in.Remaining());
    // The fields take 84 bytes in version 0 and 96 in version 1; less than that is damage to the
    // track.
    return in.ok() ? noErr : invalidTrack;
}

void TkhdAtom::WritePayload(Bytes& out) const {
    FullHeader h = fHeader;
    h.version = Needs64({fCreationTime, fModificationTime, fDuration}) ? 1 : 0;
    h.Write(out);
    WriteVersioned(out, h.version, fCreationTime);
    WriteVersioned(out, h.version, fModificationTime);
    AppendBE32(out, fTrackID);
    AppendBE32(out, 0);
    WriteVersioned(out, h.version, fDuration);
    AppendBE64(out, 0);
    AppendBE16(out, uint16_t(fLayer));
    AppendBE16(out, uint16_t(fAlternateGroup));
    AppendBE16(out, uint16_t(fVolume));
    AppendBE16(out, 0);
    WriteMatrix(out, fMatrix);
    AppendBE32(out, uint32_t(fWidth));
    AppendBE32(out, uint32_t(fHeight));
}

OSErr ElstAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    if (fHeader.version > 1) return badEditList;
    const uint32_t count = in.U32();
    // An entry is a duration, a media time and a rate: 4 + 4 + 4 bytes in version 0, 8 + 8 + 4 in
    // version 1.
    const size_t entrySize = fHeader.version == 1 ? 20 : 12;
    // The count is checked against the bytes present before the resize, so a damaged count cannot
    // ask for a huge allocation. With 36 bytes left, version 0 allows 3 entries and a count of 4
    // is refused.
    if (!in.ok() || count > in.Remaining() / entrySize) return badEditList;
    fEntries.resize(count);
    for (auto& e : fEntries) {
        if (fHeader.version == 1) {
            e.duration = in.U64();
            e.mediaTime = int64_t(in.U64());
        } else {
            e.duration = in.U32();
            // The signed read keeps a media time of -1, which marks an empty edit, as -1 in the
            // 64-bit field.
            e.mediaTime = in.S32();
        }
        e.rate = in.S32();
    }
    in.Skip(in.Remaining());
    return in.ok() ? noErr : badEditList;
}

void ElstAtom::WritePayload(Bytes& out) const {
    bool wide = false;
    // Needs64 does not serve here, because the media time is signed and -1 taken as unsigned would
    // look too large. In version 0 a -1 is written as 0xFFFFFFFF, which Parse reads back as -1.
    // One entry that is out of range widens the whole list.
    for (const auto& e : fEntries)
        wide = wide || e.duration > 0xFFFFFFFFu || e.mediaTime > 0x7FFFFFFF || e.mediaTime < -0x7FFFFFFF;
    FullHeader h = fHeader;
    h.version = wide ? 1 : 0;
    h.Write(out);
    AppendBE32(out, uint32_t(fEntries.size()));
    for (const auto& e : fEntries) {
        WriteVersioned(out, h.version, e.duration);
        WriteVersioned(out, h.version, uint64_t(e.mediaTime));
        AppendBE32(out, uint32_t(e.rate));
    }
}

OSErr MdhdAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    // Damage here is reported as invalidMedia, so a caller can tell a bad media header from a bad
    // movie or track header.
    if (fHeader.version > 1) return invalidMedia;
    fCreationTime = ReadVersioned(in, fHeader.version);
    fModificationTime = ReadVersioned(in, fHeader.version);
    fTimeScale = in.U32();
    fDuration = ReadVersioned(in, fHeader.version);
    fLanguage = in.U16();
    fQuality = in.U16();
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidMedia;
}

void MdhdAtom::WritePayload(Bytes& out) const {
    FullHeader h = fHeader;
    h.version = Needs64({fCreationTime, fModificationTime, fDuration}) ? 1 : 0;
    h.Write(out);
    WriteVersioned(out, h.version, fCreationTime);
    WriteVersioned(out, h.version, fModificationTime);
    AppendBE32(out, fTimeScale);
    WriteVersioned(out, h.version, fDuration);
    AppendBE16(out, fLanguage);
    AppendBE16(out, fQuality);
}

OSErr HdlrAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    fComponentType = in.U32();
    fComponentSubtype = in.U32();
    fManufacturer = in.U32();
    fFlags = in.U32();
    fFlagsMask = in.U32();
    // The fixed fields must be complete before the rest is taken as the name.
    if (!in.ok()) return invalidMedia;
    const size_t n = in.Remaining();
    const uint8_t* p = in.Bytes(n);
    // The name is kept as raw bytes, with any length byte or terminator it has, and goes back out
    // unchanged.
    fName.assign(p, p + n);
    return noErr;
}

void HdlrAtom::WritePayload(Bytes& out) const {
    // The version is neither checked on reading nor recalculated here, since no field of this atom
    // changes width with it.
    fHeader.Write(out);
    for (const auto v : {fComponentType, fComponentSubtype, fManufacturer, fFlags, fFlagsMask})
        AppendBE32(out, v);
    AppendBytes(out, fName.data(), fName.size());
}

OSErr VmhdAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    fGraphicsMode = in.U16();
    for (auto& c : fOpColor)
        c = in.U16();
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidMedia;
}

void VmhdAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE16(out, fGraphicsMode);
    for (const auto c : fOpColor)
        AppendBE16(out, c);
}

OSErr SmhdAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    fBalance = in.S16();
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidMedia;
}

void SmhdAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE16(out, uint16_t(fBalance));
    // Two reserved bytes follow the balance. Parse drops them with the rest of the payload and
    // also accepts an atom that ends right after the balance, so such an atom comes out 2 bytes
    // longer.
    AppendBE16(out, 0);
}

OSErr GminAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    fGraphicsMode = in.U16();
    for (auto& c : fOpColor)
        c = in.U16();
    fBalance = in.S16();
    // As in the sound header, the reserved bytes after the balance are skipped here and written as
    // zeros.
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidMedia;
}

void GminAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE16(out, fGraphicsMode);
    for (const auto c : fOpColor)
        AppendBE16(out, c);
    AppendBE16(out, uint16_t(fBalance));
    AppendBE16(out, 0);
}

OSErr DrefAtom::Parse(BEReader& in, const ParseContext&) {
    fHeader.Read(in);
    const uint32_t count = in.U32();
    // The smallest entry is 12 bytes, an 8-byte atom header plus version and flags, so 30
    // remaining bytes can hold at most 2 entries.
    if (!in.ok() || count > in.Remaining() / 12) return invalidDataRef;
    for (uint32_t i = 0; i < count; ++i) {
        AtomHeader header;
        // ReadAtomHeader has checked that the payload lies within the reader; at least 4 bytes are
        // required so that version and flags can be read.
        if (!ReadAtomHeader(in, header) || header.payloadSize < 4) return invalidDataRef;
        DataRefEntry e;
        e.type = header.type;
        // Taking the bytes moves the outer reader to the next entry, while the inner reader keeps
        // this entry's data within its own payload.
        BEReader body(in.Bytes(size_t(header.payloadSize)), size_t(header.payloadSize));
        e.header.Read(body);
        const size_t n = body.Remaining();
        const uint8_t* p = body.Bytes(n);
        if (n) e.data.assign(p, p + n);
        fEntries.push_back(std::move(e));
    }
    in.Skip(in.Remaining());
    return in.ok() ? noErr : invalidDataRef;
}

void DrefAtom::WritePayload(Bytes& out) const {
    fHeader.Write(out);
    AppendBE32(out, uint32_t(fEntries.size()));
    for (const auto& e : fEntries) {
        // The entry's size is worked out in advance, not patched in afterwards as in Atom::Write:
        // 12 for an entry without data, 22 for one with 10 bytes of it.
        AppendBE32(out, uint32_t(12 + e.data.size()));
        AppendBE32(out, e.type);
        e.header.Write(out);
        AppendBytes(out, e.data.data(), e.data.size());
    }
}

} // namespace tb::qtf
