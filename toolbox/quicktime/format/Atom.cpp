// The atom base classes and the factory of the movie file's atom types.
#include "quicktime/format/Atom.h"

#include "quicktime/format/MovieAtoms.h"
#include "quicktime/format/SampleTableAtoms.h"
#include "quicktime/format/UserDataAtom.h"

namespace tb::qtf {

// The size is known only after the payload is written, so a zero holds its place and is patched at
// the end. Children write themselves through this same method into the same buffer, which is why
// the position is kept as an offset and not as a pointer that a growing vector would invalidate.
void Atom::Write(Bytes& out) const {
    const size_t start = out.size();
    AppendBE32(out, 0);
    AppendBE32(out, fType);
    WritePayload(out);
    const uint64_t size = out.size() - start;
    if (size <= 0xFFFFFFFFu) {
        WriteBE32(out.data() + start, uint32_t(size));
        return;
    }
    // Too big for 32 bits: size 1 and the 64-bit size after the type.
    uint8_t large[8];
    // The 8 added bytes are the large size field itself, which counts as part of the atom. It goes
    // in at start + 8, right after the type, and moves the payload up by 8.
    WriteBE64(large, size + 8);
    out.insert(out.begin() + long(start) + 8, large, large + 8);
    WriteBE32(out.data() + start, 1);
}

// On success the reader stands at the first payload byte. With 100 bytes remaining, a size of 24
// gives a payload of 16, a size of 0 gives 92, and a size of 4 or 101 is refused.
bool ReadAtomHeader(BEReader& in, AtomHeader& header) {
    const size_t available = in.Remaining();
    if (available < 8) return false;
    const uint32_t size32 = in.U32();
    header.type = in.U32();
    uint64_t size = size32;
    header.headerSize = 8;
    if (size32 == 1) {
        if (in.Remaining() < 8) return false;
        size = in.U64();
        header.headerSize = 16;
    } else if (size32 == 0) {
        size = available;
    }
    // A size smaller than its own header would make the subtraction below wrap around.
    if (size < header.headerSize || size > available) return false;
    header.payloadSize = size - header.headerSize;
    return in.ok();
}

// The damage argument is the caller's error code for a bad header, a cut-off payload or too deep a
// nesting; errors inside the payload come from the atom itself.
OSErr ParseAtom(BEReader& in, const ParseContext& context, AtomPtr& atom, OSErr damage) {
    AtomHeader header;
    if (!ReadAtomHeader(in, header)) return damage;
    const uint8_t* payload = in.Bytes(size_t(header.payloadSize));
    if (!payload && header.payloadSize) return damage;
    atom = context.factory.Create(header.type);
    BEReader body(payload, size_t(header.payloadSize));
    const ParseContext inner{context.factory, context.depth + 1};
    // The limit is tested before the atom parses its children. A context at depth 23 still gives
    // 24 and passes; one at 24 gives 25 and is damage.
    if (inner.depth > ParseContext::kMaxDepth) return damage;
    const OSErr err = atom->Parse(body, inner);
    if (err != noErr) return err;
    // An atom may return noErr after reading past its payload, so the reader's own state has the
    // last word.
    return body.ok() ? noErr : atom->DamageError();
}

OSErr ContainerAtom::Parse(BEReader& in, const ParseContext& context) {
    while (in.Remaining() > 0) {
        // A header needs 8 bytes, so a shorter rest cannot be a child and passes only if every
        // byte is zero.
        if (in.Remaining() < 8) {
            // QuickTime ends some lists with a 32-bit zero; anything else is a cut-off child.
            while (in.Remaining() > 0)
                if (in.U8() != 0) return fDamage;
            break;
        }
        AtomPtr child;
        const OSErr err = ParseAtom(in, context, child, fDamage);
        if (err != noErr) return err;
        fChildren.push_back(std::move(child));
    }
    return noErr;
}

void ContainerAtom::WritePayload(Bytes& out) const {
    for (const auto& c : fChildren)
        c->Write(out);
}

Atom* ContainerAtom::Find(FourCC type) const {
    for (const auto& c : fChildren)
        if (c->Type() == type) return c.get();
    return nullptr;
}

OSErr RawAtom::Parse(BEReader& in, const ParseContext&) {
    const size_t n = in.Remaining();
    const uint8_t* p = in.Bytes(n);
    if (n) fData.assign(p, p + n);
    return noErr;
}

// The contents are not kept. WritePayload puts out the same number of zeros, so the atom keeps its
// length.
OSErr FreeAtom::Parse(BEReader& in, const ParseContext&) {
    fSize = in.Remaining();
    in.Skip(fSize);
    return noErr;
}

AtomPtr AtomFactory::Create(FourCC type) const {
    const auto it = fMakers.find(type);
    if (it != fMakers.end()) return it->second();
    return std::make_unique<RawAtom>(type);
}

namespace {

template <typename T> AtomFactory::Maker Make() {
    return [] { return std::make_unique<T>(); };
}
AtomFactory::Maker Container(FourCC type, OSErr damage) {
    return [type, damage] { return std::make_unique<ContainerAtom>(type, damage); };
}
AtomFactory::Maker Free(FourCC type) {
    return [type] { return std::make_unique<FreeAtom>(type); };
}

AtomFactory MakeMovieFactory() {
    AtomFactory f;
    for (const char* c : {"moov", "trak", "mdia", "minf", "edts", "dinf", "gmhd", "tref"}) {
        // Reading the four characters big-endian gives the same value as FCC, which takes only a
        // literal of exactly four characters.
        const FourCC t = FourCC(ReadBE32(c));
        f.Register(t, Container(t, invalidMovie));
    }
    // The sample table is registered apart from the other containers because a broken child header
    // in it must report invalidSampleTable.
    f.Register(FCC("stbl"), Container(FCC("stbl"), invalidSampleTable));
    for (const char* c : {"free", "skip", "wide"})
        f.Register(FourCC(ReadBE32(c)), Free(FourCC(ReadBE32(c))));
    f.Register(FCC("ftyp"), Make<FtypAtom>());
    f.Register(FCC("mvhd"), Make<MvhdAtom>());
    f.Register(FCC("tkhd"), Make<TkhdAtom>());
    f.Register(FCC("elst"), Make<ElstAtom>());
    f.Register(FCC("mdhd"), Make<MdhdAtom>());
    f.Register(FCC("hdlr"), Make<HdlrAtom>());
    f.Register(FCC("vmhd"), Make<VmhdAtom>());
    f.Register(FCC("smhd"), Make<SmhdAtom>());
    f.Register(FCC("gmin"), Make<GminAtom>());
    f.Register(FCC("dref"), Make<DrefAtom>());
    f.Register(FCC("stsd"), Make<StsdAtom>());
    f.Register(FCC("stts"), Make<SttsAtom>());
    f.Register(FCC("stsc"), Make<StscAtom>());
    f.Register(FCC("stsz"), Make<StszAtom>());
    // Both codes make the same class and differ only in the flag, so a change to StcoAtom affects
    // both.
    f.Register(FCC("stco"), [] { return std::make_unique<StcoAtom>(false); });
    f.Register(FCC("co64"), [] { return std::make_unique<StcoAtom>(true); });
    f.Register(FCC("stss"), Make<StssAtom>());
    f.Register(FCC("ctts"), Make<CttsAtom>());
    f.Register(FCC("udta"), Make<UserDataAtom>());
    return f;
}

} // namespace

const AtomFactory& AtomFactory::Movie() {
    // The factory is built on the first call and then shared, so the reference stays good until
    // the program exits.
    static const AtomFactory factory = MakeMovieFactory();
    return factory;
}

} // namespace tb::qtf
