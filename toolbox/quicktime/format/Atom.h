// Atoms of the QuickTime movie file: the base class, containers, raw and free atoms, and the factory that
// makes the class of a four-character code. Every parse reads from a reader bounded to the atom's own
// payload, so no atom can read past itself, its parent or the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "MacTypes.h"
#include "internal/ByteOrder.h"

namespace tb::qtf {

using FourCC = uint32_t;
using Bytes = std::vector<uint8_t>;

constexpr FourCC FCC(const char (&s)[5]) {
    return FOUR_CHAR_CODE(s);
}

class AtomFactory;

// What a parse needs besides its bytes: the factory for children and how deep the tree already is
// (bounded, so a file of nested containers cannot exhaust the stack).
struct ParseContext {
    const AtomFactory& factory;
    int depth = 0;
    static constexpr int kMaxDepth = 24;
};

class Atom {
public:
    explicit Atom(FourCC type) : fType(type) {}
    virtual ~Atom() = default;
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;

    FourCC Type() const { return fType; }
    // Reads the payload (everything after the header); noErr or the error of this kind of damage.
    virtual OSErr Parse(BEReader& in, const ParseContext& context) = 0;
    virtual void WritePayload(Bytes& out) const = 0;
    // The whole atom: a 32-bit size header, or size 1 and a 64-bit size when it does not fit.
    void Write(Bytes& out) const;
    // The result code a damaged atom of this kind gives.
    virtual OSErr DamageError() const { return invalidMovie; }

private:
    FourCC fType;
};

using AtomPtr = std::unique_ptr<Atom>;

// An atom header read from a byte range: the type, where the payload begins and how long it is.
struct AtomHeader {
    FourCC type = 0;
    uint64_t headerSize = 0;
    uint64_t payloadSize = 0;
};
// The header at the reader's position, its size checked against what remains (size 0: to the end).
// False for a header that is cut off or whose size passes the end.
bool ReadAtomHeader(BEReader& in, AtomHeader& header);

// Version and flags of a "full" atom.
struct FullHeader {
    uint8_t version = 0;
    uint32_t flags = 0;
    void Read(BEReader& in) {
        version = in.U8();
        flags = in.U24();
    }
    void Write(Bytes& out) const {
        AppendBE8(out, version);
        AppendBE24(out, flags);
    }
};

class ContainerAtom : public Atom {
public:
    explicit ContainerAtom(FourCC type, OSErr damage = invalidMovie) : Atom(type), fDamage(damage) {}
    OSErr Parse(BEReader& in, const ParseContext& context) override;
    void WritePayload(Bytes& out) const override;
    OSErr DamageError() const override { return fDamage; }

    const std::vector<AtomPtr>& Children() const { return fChildren; }
    void Add(AtomPtr child) { fChildren.push_back(std::move(child)); }
    // The first child of the type, or null; the typed form also checks the class.
    Atom* Find(FourCC type) const;
    template <typename T> T* Get(FourCC type) const { return dynamic_cast<T*>(Find(type)); }
    template <typename T> std::vector<T*> All(FourCC type) const {
        std::vector<T*> found;
        for (const auto& c : fChildren)
            if (c->Type() == type)
                if (T* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }

private:
    std::vector<AtomPtr> fChildren;
    OSErr fDamage;
};

// An atom of a type we do not interpret, kept byte for byte.
class RawAtom : public Atom {
public:
    explicit RawAtom(FourCC type) : Atom(type) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override { AppendBytes(out, fData.data(), fData.size()); }
    Bytes fData;
};

// 'free', 'skip', 'wide': padding; only its size matters.
class FreeAtom : public Atom {
public:
    explicit FreeAtom(FourCC type) : Atom(type) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override { out.resize(out.size() + fSize, 0); }
    size_t fSize = 0;
};

class AtomFactory {
public:
    using Maker = std::function<AtomPtr()>;
    // The factory of the movie file's atoms.
    static const AtomFactory& Movie();

    void Register(FourCC type, Maker maker) { fMakers[type] = std::move(maker); }
    // The class of the type, or a RawAtom.
    AtomPtr Create(FourCC type) const;

private:
    std::unordered_map<FourCC, Maker> fMakers;
};

// Parses one atom (header and payload) at the reader's position; on success the reader is past it.
OSErr ParseAtom(BEReader& in, const ParseContext& context, AtomPtr& atom, OSErr damage);

} // namespace tb::qtf
