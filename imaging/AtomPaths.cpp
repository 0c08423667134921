// The atom-path parser and the two resolvers that walk a parsed path down an atom container.
#include <cstdio>
#include <cstring>

#include "imaging/AtomPaths.h"

namespace {

// Turns a text path into rows of type, index and ID, then walks an atom container from its root,
// one child lookup per row. ParseAtomPath cuts the text at each '/' and ParseComponent reads one
// piece. ResolveAtomOld follows one number per row, while ResolveAtom also checks the second
// number and tells how far it came.
constexpr long kMaxComponentLength = 256;

// The first character goes into the high byte: "PLAC" gives 0x504C4143. The UInt8 casts keep
// characters above 127 from being sign-extended into the other bytes.
OSType TypeOf(const char c[4]) {
    return (OSType(UInt8(c[0])) << 24) | (OSType(UInt8(c[1])) << 16) | (OSType(UInt8(c[2])) << 8) |
           OSType(UInt8(c[3]));
}

// One component (without its "/"): four type characters, a separator and a number, and optionally a
// second separator and number. The numbers follow the C conversion %li (sign, 0x hex, leading-0 octal).
OSErr ParseComponent(const char* text, AtomSpec* spec) {
    char c[4], sep1 = 0, sep2 = 0;
    long n1 = 0, n2 = 0;
    // All eight conversions succeed only with two numbers: "PLAC?7:2" gives ID 7 and index 2. Text
    // after the second number is ignored.
    if (std::sscanf(text, "%c%c%c%c%c%li%c%li", &c[0], &c[1], &c[2], &c[3], &sep1, &n1, &sep2, &n2) == 8) {
        spec->atomType = TypeOf(c);
        if (sep1 == ':' && sep2 == '?') {
            *spec = {spec->atomType, SInt32(n1), SInt32(n2), kAtomSpecIndexThenID};
        } else if (sep1 == '?' && sep2 == ':') {
            *spec = {spec->atomType, SInt32(n2), SInt32(n1), kAtomSpecIDThenIndex};
        } else {
            *spec = {spec->atomType, 0, 0, kAtomSpecNone};
        }
        return noErr;
    }
    // Six conversions mean one number, as in "KVDI:1". A type alone gives only four and is
    // refused.
    if (std::sscanf(text, "%c%c%c%c%c%li", &c[0], &c[1], &c[2], &c[3], &sep1, &n1) != 6) return paramErr;
    const OSType type = TypeOf(c);
    if (sep1 == ':') {
        *spec = {type, SInt32(n1), 0, kAtomSpecIndex};
    } else if (sep1 == '?') {
        *spec = {type, 0, SInt32(n1), kAtomSpecID};
    } else {
        *spec = {type, 0, 0, kAtomSpecNone};
    }
    return noErr;
}

} // namespace

OSErr ParseAtomPath(const char* path, long length, AtomSpec* specs, long maxSpecs, long* count) {
    if (count) *count = 0;
    if (!count || (length > 0 && (!path || !specs))) return paramErr;
    OSErr err = noErr;
    long pos = 0;
    while (err == noErr && pos < length && *count < maxSpecs) {
        if (path[pos] != '/') {
            err = paramErr;
            break;
        }
        ++pos;
        const long start = pos;
        // A component longer than the limit is cut there; the next pass then finds no '/' and
        // returns paramErr, unless the table is already full.
        while (pos < length && path[pos] != '/' && pos - start < kMaxComponentLength)
            ++pos;
        // An empty component ("/", "//", a trailing "/") ends the path.
        if (pos == start) break;
        char component[kMaxComponentLength + 1];
        std::memcpy(component, path + start, size_t(pos - start));
        component[pos - start] = 0;
        AtomSpec spec = {};
        err = ParseComponent(component, &spec);
        // Rows parsed before a bad component stay counted, so on an error *count tells how many
        // are valid.
        if (err == noErr) specs[(*count)++] = spec;
    }
    return err;
}

OSErr ResolveAtomOld(QTAtomContainer container, const AtomSpec* specs, long count, QTAtom* atom) {
    QTAtom current = kParentAtomIsContainer;
    for (long i = 0; i < count; ++i) {
        const AtomSpec& s = specs[i];
        // The index wins when both numbers are given, and the ID is then not compared: "PLAC?7:2"
        // takes the second PLAC whatever its ID.
        current = s.index != 0 ? QTFindChildByIndex(container, current, QTAtomType(s.atomType),
                                                    short(s.index), nullptr)
                               : QTFindChildByID(container, current, QTAtomType(s.atomType), s.id, nullptr);
        if (current == 0) break;
    }
    if (atom) *atom = current;
    // The root itself has the value 0 in QuickTime, so an empty path needs its own test to
    // succeed.
    return (count <= 0 || current != 0) ? noErr : paramErr;
}

OSErr ResolveAtom(QTAtomContainer container, const AtomSpec* specs, long count, long* depth, QTAtom* atom) {
    if (depth) *depth = 0;
    if (atom) *atom = 0;
    QTAtom current = kParentAtomIsContainer;
    for (long i = 0; i < count; ++i) {
        const AtomSpec& s = specs[i];
        const QTAtomType type = QTAtomType(s.atomType);
        QTAtom found = 0;
        OSErr missing = noErr, mismatch = noErr;
        switch (s.form) {
        case kAtomSpecIDThenIndex: {
            short index = 0;
            found = QTFindChildByID(container, current, type, s.id, &index);
            missing = invalidAtomErr;
            // If ID 7 sits at index 3, "PLAC?7:2" ends here. The error names the number that
            // disagreed, not the one used for the lookup.
            if (found && index != s.index) mismatch = atomIndexInvalidErr;
            break;
        }
        case kAtomSpecIndexThenID: {
            QTAtomID id = 0;
            found = QTFindChildByIndex(container, current, type, short(s.index), &id);
            missing = atomIndexInvalidErr;
            if (found && id != s.id) mismatch = invalidAtomErr;
            break;
        }
        case kAtomSpecIndex:
            found = QTFindChildByIndex(container, current, type, short(s.index), nullptr);
            missing = atomIndexInvalidErr;
            break;
        case kAtomSpecID:
            found = QTFindChildByID(container, current, type, s.id, nullptr);
            missing = invalidAtomErr;
            break;
        default:
            // A row without a usable number looks nothing up, so found stays 0 and the walk ends
            // below.
            missing = invalidAtomErr;
            break;
        }
        if (!found) return missing;
        if (mismatch != noErr) {
            // On a mismatch the caller still gets the atom that was found, but the row is not
            // counted in *depth; when nothing is found, *atom stays 0.
            if (atom) *atom = found;
            return mismatch;
        }
        current = found;
        if (depth) ++*depth;
    }
    if (atom) *atom = current;
    return noErr;
}
