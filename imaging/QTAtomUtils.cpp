// QTAtomUtils: typed access to the atoms of a container, by atom or by path. Every path operation
// parses and resolves its path before doing anything else and answers the first error of either.
#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "imaging/AtomPaths.h"
#include "imaging/Handles.h"

namespace {

// Reads and writes atoms of a QuickTime atom container as raw bytes, numbers, four-character types
// and strings. Most operations come in layers: the C-string form measures its path, the counted
// form resolves it to an atom, and the atom form calls the QuickTime atom routines. A failing step
// returns its error at once, so a bad path stops the work before the container is touched. Numbers
// are stored as four big-endian bytes on every machine, and the string reader accepts text both
// with and without a length byte.
constexpr OSType kContainerRootType = 0x7365616E; // 'sean'

// A null path counts as an empty one.
long Length(const char* path) {
    return path ? long(std::strlen(path)) : 0;
}

// Shifts make the result independent of the machine's byte order: 0x12345678 is stored as 12 34 56
// 78.
void PutBE32(UInt8 b[4], UInt32 v) {
    b[0] = UInt8(v >> 24), b[1] = UInt8(v >> 16), b[2] = UInt8(v >> 8), b[3] = UInt8(v);
}

UInt32 GetBE32(const UInt8 b[4]) {
    return (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | UInt32(b[3]);
}

} // namespace

// The shared first step of the path forms. The parsed steps live in a fixed array on the stack, so
// the parser is told its capacity.
OSErr QTAtomUtils::Find(QTAtomContainer c, const char* path, long pathLength, QTAtom* atom) {
    AtomSpec specs[kMaxAtomPathSpecs];
    long count = 0;
    const OSErr err = ParseAtomPath(path, pathLength, specs, kMaxAtomPathSpecs, &count);
    if (err != noErr) return err;
    return ResolveAtomOld(c, specs, count, atom);
}

// ---- the children of an atom

OSErr QTAtomUtils::GetTypes(QTAtomContainer c, const char* path, long pathLength, ChildrenTypeInfo*** types) {
    if (!types) return paramErr;
    *types = nullptr;
    QTAtom atom = 0;
    OSErr err = Find(c, path, pathLength, &atom);
    if (err != noErr) return err;
    std::vector<ChildrenTypeInfo> rows;
    QTAtomType type = 0;
    // Type 0 asks for the first child type, and each answer is fed back in to get the next; 0
    // coming back marks the end.
    while ((err = QTGetNextChildType(c, atom, type, &type)) == noErr && type != 0)
        rows.push_back({OSType(type), SInt32(QTCountChildrenOfType(c, atom, type))});
    // An error in mid-walk discards the rows gathered so far, so the caller gets a whole list or
    // null.
    if (err != noErr) return err;
    Handle h = nullptr;
    // Starting from a null handle forces a new one, which then belongs to the caller. The row
    // count is not returned separately: it is the handle's size divided by the row size.
    if ((err = ResizeOrNewQTMLHandle(&h, Size(rows.size() * sizeof(ChildrenTypeInfo)))) != noErr) return err;
    QTMLHLock(h);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!rows.empty()) std::memcpy(*h, rows.data(), rows.size() * sizeof(ChildrenTypeInfo));
    QTMLHUnlock(h);
    *types = reinterpret_cast<ChildrenTypeInfo**>(h);
    return noErr;
}

OSErr QTAtomUtils::GetTypes(QTAtomContainer c, const char* path, ChildrenTypeInfo*** types) {
    return GetTypes(c, path, Length(path), types);
}

OSErr QTAtomUtils::CountChildrenOfType(QTAtomContainer c, const char* path, long pathLength, OSType type,
                                       long* count) {
    // Cleared before the path is looked up, so a failure leaves 0 and not an old count.
    if (count) *count = 0;
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    if (err != noErr) return err;
    if (count) *count = QTCountChildrenOfType(c, atom, QTAtomType(type));
    return noErr;
}

OSErr QTAtomUtils::CountChildrenOfType(QTAtomContainer c, const char* path, OSType type, long* count) {
    return CountChildrenOfType(c, path, Length(path), type, count);
}

// ---- testing paths

OSErr QTAtomUtils::TestPath(QTAtomContainer c, const char* path, long pathLength, Boolean* exists) {
    // An atom that cannot be found gives both false and the lookup's error, so callers should not
    // treat every nonzero result as a broken container.
    if (exists) *exists = false;
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    if (err == noErr && exists) *exists = true;
    return err;
}

OSErr QTAtomUtils::TestPath(QTAtomContainer c, const char* path, Boolean* exists) {
    return TestPath(c, path, Length(path), exists);
}

// Chosen over the Boolean form by the pointer's type. It parses the path itself because Find has
// no way to hand back the depth that ResolveAtom reports.
OSErr QTAtomUtils::TestPath(QTAtomContainer c, const char* path, long pathLength, long* depth) {
    if (depth) *depth = 0;
    AtomSpec specs[kMaxAtomPathSpecs];
    long count = 0;
    const OSErr err = ParseAtomPath(path, pathLength, specs, kMaxAtomPathSpecs, &count);
    if (err != noErr) return err;
    QTAtom atom = 0;
    return ResolveAtom(c, specs, count, depth, &atom);
}

OSErr QTAtomUtils::TestPath(QTAtomContainer c, const char* path, long* depth) {
    return TestPath(c, path, Length(path), depth);
}

// Folds every error into false, so a malformed path looks the same as a missing atom. Use the
// OSErr forms where the difference matters.
Boolean QTAtomUtils::TestPath(QTAtomContainer c, const char* path, long pathLength) {
    Boolean exists = false;
    return TestPath(c, path, pathLength, &exists) == noErr && exists;
}

Boolean QTAtomUtils::TestPath(QTAtomContainer c, const char* path) {
    return TestPath(c, path, Length(path));
}

// ---- IDs, sizes and raw data

OSErr QTAtomUtils::SetID(QTAtomContainer c, const char* path, long pathLength, long id) {
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    return err != noErr ? err : QTSetAtomID(c, atom, id);
}

OSErr QTAtomUtils::SetID(QTAtomContainer c, const char* path, long id) {
    return SetID(c, path, Length(path), id);
}

OSErr QTAtomUtils::GetID(QTAtomContainer c, const char* path, long pathLength, long* id) {
    QTAtom atom = 0;
    OSErr err = Find(c, path, pathLength, &atom);
    if (err != noErr) return err;
    QTAtomID found = 0;
    // The caller's variable is written only on success; it is not cleared first, unlike in
    // GetLong.
    if ((err = QTGetAtomTypeAndID(c, atom, nullptr, &found)) == noErr && id) *id = found;
    return err;
}

OSErr QTAtomUtils::GetID(QTAtomContainer c, const char* path, long* id) {
    return GetID(c, path, Length(path), id);
}

// QuickTime gives the size together with a data pointer, and such a pointer needs a locked
// container. The pointer is not used, so the lock is dropped before the result is checked, on
// success and failure alike.
OSErr QTAtomUtils::GetSize(QTAtomContainer c, QTAtom atom, long* size) {
    OSErr err = QTLockContainer(c);
    if (err != noErr) return err;
    long found = 0;
    Ptr data = nullptr;
    err = QTGetAtomDataPtr(c, atom, &found, &data);
    QTUnlockContainer(c);
    if (err == noErr && size) *size = found;
    return err;
}

OSErr QTAtomUtils::GetSize(QTAtomContainer c, const char* path, long pathLength, long* size) {
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    return err != noErr ? err : GetSize(c, atom, size);
}

OSErr QTAtomUtils::GetSize(QTAtomContainer c, const char* path, long* size) {
    return GetSize(c, path, Length(path), size);
}

// QTSetAtomData takes the size before the data, the reverse of the order used here.
OSErr QTAtomUtils::SetData(QTAtomContainer c, QTAtom atom, const void* data, long size) {
    return QTSetAtomData(c, atom, size, data);
}

OSErr QTAtomUtils::SetData(QTAtomContainer c, const char* path, long pathLength, const void* data,
                           long size) {
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    return err != noErr ? err : SetData(c, atom, data, size);
}

OSErr QTAtomUtils::SetData(QTAtomContainer c, const char* path, const void* data, long size) {
    return SetData(c, path, Length(path), data, size);
}

// The size works both ways: the buffer's capacity going in, the bytes copied coming out. On an
// error it keeps the capacity.
OSErr QTAtomUtils::GetData(QTAtomContainer c, QTAtom atom, void* buffer, long* size) {
    if (!size) return paramErr;
    long copied = 0;
    // The true flag accepts an atom smaller than the buffer: with room for 256, a 10-byte atom
    // succeeds and sets the size to 10.
    const OSErr err = QTCopyAtomDataToPtr(c, atom, true, *size, buffer, &copied);
    if (err == noErr) *size = copied;
    return err;
}

OSErr QTAtomUtils::GetData(QTAtomContainer c, const char* path, long pathLength, void* buffer, long* size) {
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    return err != noErr ? err : GetData(c, atom, buffer, size);
}

OSErr QTAtomUtils::GetData(QTAtomContainer c, const char* path, void* buffer, long* size) {
    return GetData(c, path, Length(path), buffer, size);
}

// ---- inserting

OSErr QTAtomUtils::Insert(QTAtomContainer c, QTAtom parent, OSType type, long id, long index,
                          const void* data, long size, QTAtom* newAtom) {
    if (newAtom) *newAtom = 0;
    QTAtom atom = 0;
    // The index is narrowed to a short, so callers must keep it within 16 bits.
    const OSErr err = QTInsertChild(c, parent, QTAtomType(type), id, short(index), size, data, &atom);
    if (err == noErr && newAtom) *newAtom = atom;
    return err;
}

// Makes an atom with no data, as is wanted for one that will only hold children.
OSErr QTAtomUtils::Insert(QTAtomContainer c, QTAtom parent, OSType type, long id, long index,
                          QTAtom* newAtom) {
    return Insert(c, parent, type, id, index, nullptr, 0, newAtom);
}

// The path names the parent, which must already exist; the new atom's type, ID and index come as
// arguments.
OSErr QTAtomUtils::Insert(QTAtomContainer c, const char* parentPath, long pathLength, OSType type, long id,
                          long index, const void* data, long size) {
    QTAtom parent = 0;
    const OSErr err = Find(c, parentPath, pathLength, &parent);
    return err != noErr ? err : Insert(c, parent, type, id, index, data, size, nullptr);
}

OSErr QTAtomUtils::Insert(QTAtomContainer c, const char* parentPath, OSType type, long id, long index,
                          const void* data, long size) {
    return Insert(c, parentPath, Length(parentPath), type, id, index, data, size);
}

// Here the path names the new atom itself. All steps but the last find the parent, and the last
// supplies type, ID and index; a three-step path resolves two steps and inserts the third. Missing
// parents are not created.
OSErr QTAtomUtils::Insert(QTAtomContainer c, const char* fullPath, long pathLength, const void* data,
                          long size) {
    AtomSpec specs[kMaxAtomPathSpecs];
    long count = 0;
    OSErr err = ParseAtomPath(fullPath, pathLength, specs, kMaxAtomPathSpecs, &count);
    if (err != noErr) return err;
    // An empty path has no last step to describe the new atom, and count - 1 below would be
    // negative.
    if (count == 0) return paramErr;
    long depth = 0;
    QTAtom parent = 0;
    if ((err = ResolveAtom(c, specs, count - 1, &depth, &parent)) != noErr) return err;
    const AtomSpec& last = specs[count - 1];
    return Insert(c, parent, last.atomType, last.id, last.index, data, size, nullptr);
}

OSErr QTAtomUtils::Insert(QTAtomContainer c, const char* fullPath, const void* data, long size) {
    return Insert(c, fullPath, Length(fullPath), data, size);
}

OSErr QTAtomUtils::InsertString(QTAtomContainer c, QTAtom parent, OSType type, long id, long index,
                                ConstStr255Param value, QTAtom* newAtom) {
    // Insert clears the output by itself, but this exit comes before it, so it is cleared here
    // too.
    if (!value) {
        if (newAtom) *newAtom = 0;
        return paramErr;
    }
    // Only the characters are stored, without the length byte: a three-letter string makes a
    // three-byte atom.
    return Insert(c, parent, type, id, index, value + 1, value[0], newAtom);
}

OSErr QTAtomUtils::InsertString(QTAtomContainer c, const char* parentPath, long pathLength, OSType type,
                                long id, long index, ConstStr255Param value) {
    QTAtom parent = 0;
    const OSErr err = Find(c, parentPath, pathLength, &parent);
    // The path is resolved before the value is looked at, so with a bad path and a null value the
    // path's error is returned.
    return err != noErr ? err : InsertString(c, parent, type, id, index, value, nullptr);
}

OSErr QTAtomUtils::InsertString(QTAtomContainer c, const char* parentPath, OSType type, long id, long index,
                                ConstStr255Param value) {
    return InsertString(c, parentPath, Length(parentPath), type, id, index, value);
}

OSErr QTAtomUtils::InsertLong(QTAtomContainer c, QTAtom parent, OSType type, long id, long index, long value,
                              QTAtom* newAtom) {
    UInt8 bytes[4];
    // Only the low 32 bits are kept, so the atom is four bytes even where long is wider; -1 is
    // stored as FF FF FF FF.
    PutBE32(bytes, UInt32(value));
    return Insert(c, parent, type, id, index, bytes, 4, newAtom);
}

OSErr QTAtomUtils::InsertLong(QTAtomContainer c, const char* parentPath, long pathLength, OSType type,
                              long id, long index, long value) {
    QTAtom parent = 0;
    const OSErr err = Find(c, parentPath, pathLength, &parent);
    return err != noErr ? err : InsertLong(c, parent, type, id, index, value, nullptr);
}

OSErr QTAtomUtils::InsertLong(QTAtomContainer c, const char* parentPath, OSType type, long id, long index,
                              long value) {
    return InsertLong(c, parentPath, Length(parentPath), type, id, index, value);
}

// A four-character type goes through the number form, and big-endian order puts its characters in
// reading order: 'abcd' becomes 61 62 63 64.
OSErr QTAtomUtils::InsertOSType(QTAtomContainer c, const char* parentPath, long pathLength, OSType type,
                                long id, long index, OSType value) {
    return InsertLong(c, parentPath, pathLength, type, id, index, long(value));
}

OSErr QTAtomUtils::InsertOSType(QTAtomContainer c, const char* parentPath, OSType type, long id, long index,
                                OSType value) {
    return InsertOSType(c, parentPath, Length(parentPath), type, id, index, value);
}

// ---- removing

OSErr QTAtomUtils::Remove(QTAtomContainer c, const char* path, long pathLength, Boolean childrenOnly) {
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    if (err != noErr) return err;
    // With childrenOnly the atom stays and loses just what is below it; otherwise the atom itself
    // is removed.
    return childrenOnly ? QTRemoveChildren(c, atom) : QTRemoveAtom(c, atom);
}

OSErr QTAtomUtils::Remove(QTAtomContainer c, const char* path, Boolean childrenOnly) {
    return Remove(c, path, Length(path), childrenOnly);
}

// ---- typed values

OSErr QTAtomUtils::SetString(QTAtomContainer c, QTAtom atom, ConstStr255Param value) {
    // A null string is refused because its length byte is read next; an empty string is valid and
    // sets zero bytes.
    if (!value) return paramErr;
    return QTSetAtomData(c, atom, value[0], value + 1);
}

OSErr QTAtomUtils::SetString(QTAtomContainer c, const char* path, long pathLength, ConstStr255Param value) {
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    return err != noErr ? err : SetString(c, atom, value);
}

OSErr QTAtomUtils::SetString(QTAtomContainer c, const char* path, ConstStr255Param value) {
    return SetString(c, path, Length(path), value);
}

// Replaces the atom's whole data with four bytes, whatever size it had, in the same layout as
// InsertLong.
OSErr QTAtomUtils::SetLong(QTAtomContainer c, QTAtom atom, long value) {
    UInt8 bytes[4];
    PutBE32(bytes, UInt32(value));
    return QTSetAtomData(c, atom, 4, bytes);
}

OSErr QTAtomUtils::SetLong(QTAtomContainer c, const char* path, long pathLength, long value) {
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    return err != noErr ? err : SetLong(c, atom, value);
}

OSErr QTAtomUtils::SetLong(QTAtomContainer c, const char* path, long value) {
    return SetLong(c, path, Length(path), value);
}

// Shares SetLong's byte layout, so GetOSType reads the value back unchanged.
OSErr QTAtomUtils::SetOSType(QTAtomContainer c, const char* path, long pathLength, OSType value) {
    return SetLong(c, path, pathLength, long(value));
}

OSErr QTAtomUtils::SetOSType(QTAtomContainer c, const char* path, OSType value) {
    return SetOSType(c, path, Length(path), value);
}

OSErr QTAtomUtils::GetLong(QTAtomContainer c, QTAtom atom, long* value) {
    if (value) *value = 0;
    UInt8 bytes[4] = {0, 0, 0, 0};
    long size = 4;
    const OSErr err = GetData(c, atom, bytes, &size);
    // The cast through SInt32 restores the sign where long is 64 bits wide: FF FF FF FE reads as
    // -2, not 4294967294.
    if (err == noErr && value) *value = long(SInt32(GetBE32(bytes)));
    return err;
}

OSErr QTAtomUtils::GetLong(QTAtomContainer c, const char* path, long pathLength, long* value) {
    // Cleared here as well, because a failed lookup returns before the atom form can do it.
    if (value) *value = 0;
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    return err != noErr ? err : GetLong(c, atom, value);
}

OSErr QTAtomUtils::GetLong(QTAtomContainer c, const char* path, long* value) {
    return GetLong(c, path, Length(path), value);
}

OSErr QTAtomUtils::GetOSType(QTAtomContainer c, const char* path, long pathLength, OSType* value) {
    long v = 0;
    const OSErr err = GetLong(c, path, pathLength, &v);
    // Written on failure too; v is then 0, so the caller does not keep an old type.
    if (value) *value = OSType(v);
    return err;
}

OSErr QTAtomUtils::GetOSType(QTAtomContainer c, const char* path, OSType* value) {
    return GetOSType(c, path, Length(path), value);
}

// Returns a Pascal string from either stored form, plain text or text with a length byte. The
// caller's buffer must have room for 256 bytes, the longest result.
OSErr QTAtomUtils::GetString(QTAtomContainer c, QTAtom atom, StringPtr value) {
    if (!value) return paramErr;
    value[0] = 0;
    UInt8 buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    long size = sizeof buffer;
    const OSErr err = GetData(c, atom, buffer, &size);
    if (err != noErr) return err;
    // Drops C terminators and padding: 61 62 63 00 shrinks to three bytes. Its first byte, 97, is
    // not 2, so it is taken as plain text and given the length 3.
    while (size > 0 && buffer[size - 1] == 0)
        --size;
    // Empty or all-zero data is a valid empty string, not an error; this also ends the work before
    // the length test.
    if (size == 0) return noErr;
    // The first byte is a length if it counts exactly the bytes after it: 03 61 62 63 has size 4,
    // and 3 equals 4 - 1, so it is copied as it stands.
    if (long(buffer[0]) == size - 1) {
        // Already a length-prefixed string.
        std::memcpy(value, buffer, size_t(size));
        return noErr;
    }
    // A full buffer of 256 plain characters would not fit the length byte, so the last one is
    // dropped.
    if (size > 255) size = 255;
    value[0] = UInt8(size);
    std::memcpy(value + 1, buffer, size_t(size));
    return noErr;
}

OSErr QTAtomUtils::GetString(QTAtomContainer c, const char* path, long pathLength, StringPtr value) {
    // Gives an empty string when the path fails, before the atom form has run.
    if (value) value[0] = 0;
    QTAtom atom = 0;
    const OSErr err = Find(c, path, pathLength, &atom);
    return err != noErr ? err : GetString(c, atom, value);
}

OSErr QTAtomUtils::GetString(QTAtomContainer c, const char* path, StringPtr value) {
    return GetString(c, path, Length(path), value);
}

// ---- stored blocks

Boolean QTAtomUtils::IsValidContainerHeader(const void* block) {
    // The block must have at least 20 readable bytes, since no length is passed to check against.
    if (!block) return false;
    const UInt8* b = static_cast<const UInt8*>(block);
    // The first 12 bytes must be zero. Bytes 12 to 15 are not examined, so their content does not
    // affect the answer.
    for (int i = 0; i < 12; ++i)
        if (b[i] != 0) return false;
    // The root type is compared as a big-endian number at offset 16, so the test gives the same
    // answer on either byte order.
    return GetBE32(b + 16) == kContainerRootType;
}
