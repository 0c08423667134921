// Atom paths: atoms of a QuickTime atom container named by text such as "/KVDI:1/PLAC:1" (type, then
// ":index" and/or "?ID"), their parser and resolvers, and QTAtomUtils, which gets, sets, inserts, removes,
// counts and tests atoms and their data by path or by atom. Longs and types are stored big-endian.
#pragma once

#include "AtomContainers.h"

// Which numbers a path component gives.
enum : SInt32 {
    kAtomSpecNone = 0,
    kAtomSpecIndex = 2,        // TYPE:n
    kAtomSpecID = 4,           // TYPE?m
    kAtomSpecIndexThenID = 6,  // TYPE:n?m
    kAtomSpecIDThenIndex = 14, // TYPE?m:n
};

// Every path operation parses into this many components; a longer path is cut to them.
constexpr long kMaxAtomPathSpecs = 64;

#pragma pack(push, 2)
// One parsed path component.
struct AtomSpec {
    OSType atomType;
    SInt32 index; // one-based among the siblings of that type; 0 when not given
    SInt32 id;    // 0 when not given
    SInt32 form;  // kAtomSpec...
};
static_assert(sizeof(AtomSpec) == 16, "AtomSpec");

// A row of the table QTAtomUtils::GetTypes makes.
struct ChildrenTypeInfo {
    OSType type;
    SInt32 count;
};
static_assert(sizeof(ChildrenTypeInfo) == 8, "ChildrenTypeInfo");
#pragma pack(pop)

// Parses `length` characters into at most `maxSpecs` rows; *count is the number filled. paramErr for a
// malformed component; an empty component ends the path.
OSErr ParseAtomPath(const char* path, long length, AtomSpec* specs, long maxSpecs, long* count);
// Follows the rows from the container's root, each by its index when it has one, else by its ID.
// paramErr when a row finds nothing (*atom is then 0).
OSErr ResolveAtomOld(QTAtomContainer container, const AtomSpec* specs, long count, QTAtom* atom);
// Follows the rows checking both numbers of two-number rows; *depth is the number of rows resolved.
// atomIndexInvalidErr or invalidAtomErr for the first row that fails.
OSErr ResolveAtom(QTAtomContainer container, const AtomSpec* specs, long count, long* depth, QTAtom* atom);

class QTAtomUtils {
public:
    // A QuickTime handle of one row per distinct child type of the atom (NULL on any error).
    static OSErr GetTypes(QTAtomContainer c, const char* path, long pathLength, ChildrenTypeInfo*** types);
    static OSErr GetTypes(QTAtomContainer c, const char* path, ChildrenTypeInfo*** types);
    static OSErr CountChildrenOfType(QTAtomContainer c, const char* path, long pathLength, OSType type,
                                     long* count);
    static OSErr CountChildrenOfType(QTAtomContainer c, const char* path, OSType type, long* count);

    static OSErr TestPath(QTAtomContainer c, const char* path, long pathLength, Boolean* exists);
    static OSErr TestPath(QTAtomContainer c, const char* path, Boolean* exists);
    static OSErr TestPath(QTAtomContainer c, const char* path, long pathLength, long* depth);
    static OSErr TestPath(QTAtomContainer c, const char* path, long* depth);
    static Boolean TestPath(QTAtomContainer c, const char* path, long pathLength);
    static Boolean TestPath(QTAtomContainer c, const char* path);

    static OSErr SetID(QTAtomContainer c, const char* path, long pathLength, long id);
    static OSErr SetID(QTAtomContainer c, const char* path, long id);
    static OSErr GetID(QTAtomContainer c, const char* path, long pathLength, long* id);
    static OSErr GetID(QTAtomContainer c, const char* path, long* id);

    static OSErr GetSize(QTAtomContainer c, QTAtom atom, long* size);
    static OSErr GetSize(QTAtomContainer c, const char* path, long pathLength, long* size);
    static OSErr GetSize(QTAtomContainer c, const char* path, long* size);
    static OSErr SetData(QTAtomContainer c, QTAtom atom, const void* data, long size);
    static OSErr SetData(QTAtomContainer c, const char* path, long pathLength, const void* data, long size);
    static OSErr SetData(QTAtomContainer c, const char* path, const void* data, long size);
    // *size: the buffer's size on entry, the bytes copied on return (a shorter atom is fine).
    static OSErr GetData(QTAtomContainer c, QTAtom atom, void* buffer, long* size);
    static OSErr GetData(QTAtomContainer c, const char* path, long pathLength, void* buffer, long* size);
    static OSErr GetData(QTAtomContainer c, const char* path, void* buffer, long* size);

    static OSErr Insert(QTAtomContainer c, QTAtom parent, OSType type, long id, long index, const void* data,
                        long size, QTAtom* newAtom);
    static OSErr Insert(QTAtomContainer c, QTAtom parent, OSType type, long id, long index, QTAtom* newAtom);
    static OSErr Insert(QTAtomContainer c, const char* parentPath, long pathLength, OSType type, long id,
                        long index, const void* data, long size);
    static OSErr Insert(QTAtomContainer c, const char* parentPath, OSType type, long id, long index,
                        const void* data, long size);
    // The last component of the path names the new atom (its type, ID and index).
    static OSErr Insert(QTAtomContainer c, const char* fullPath, long pathLength, const void* data,
                        long size);
    static OSErr Insert(QTAtomContainer c, const char* fullPath, const void* data, long size);

    static OSErr InsertString(QTAtomContainer c, QTAtom parent, OSType type, long id, long index,
                              ConstStr255Param value, QTAtom* newAtom);
    static OSErr InsertString(QTAtomContainer c, const char* parentPath, long pathLength, OSType type,
                              long id, long index, ConstStr255Param value);
    static OSErr InsertString(QTAtomContainer c, const char* parentPath, OSType type, long id, long index,
                              ConstStr255Param value);
    static OSErr InsertLong(QTAtomContainer c, QTAtom parent, OSType type, long id, long index, long value,
                            QTAtom* newAtom);
    static OSErr InsertLong(QTAtomContainer c, const char* parentPath, long pathLength, OSType type, long id,
                            long index, long value);
    static OSErr InsertLong(QTAtomContainer c, const char* parentPath, OSType type, long id, long index,
                            long value);
    static OSErr InsertOSType(QTAtomContainer c, const char* parentPath, long pathLength, OSType type,
                              long id, long index, OSType value);
    static OSErr InsertOSType(QTAtomContainer c, const char* parentPath, OSType type, long id, long index,
                              OSType value);

    // The atom's children only, or the atom itself.
    static OSErr Remove(QTAtomContainer c, const char* path, long pathLength, Boolean childrenOnly);
    static OSErr Remove(QTAtomContainer c, const char* path, Boolean childrenOnly);

    static OSErr SetString(QTAtomContainer c, QTAtom atom, ConstStr255Param value);
    static OSErr SetString(QTAtomContainer c, const char* path, long pathLength, ConstStr255Param value);
    static OSErr SetString(QTAtomContainer c, const char* path, ConstStr255Param value);
    static OSErr SetLong(QTAtomContainer c, QTAtom atom, long value);
    static OSErr SetLong(QTAtomContainer c, const char* path, long pathLength, long value);
    static OSErr SetLong(QTAtomContainer c, const char* path, long value);
    static OSErr SetOSType(QTAtomContainer c, const char* path, long pathLength, OSType value);
    static OSErr SetOSType(QTAtomContainer c, const char* path, OSType value);

    // Up to 4 bytes, big-endian (a shorter atom fills the high bytes); 0 on any error.
    static OSErr GetLong(QTAtomContainer c, QTAtom atom, long* value);
    static OSErr GetLong(QTAtomContainer c, const char* path, long pathLength, long* value);
    static OSErr GetLong(QTAtomContainer c, const char* path, long* value);
    static OSErr GetOSType(QTAtomContainer c, const char* path, long pathLength, OSType* value);
    static OSErr GetOSType(QTAtomContainer c, const char* path, OSType* value);
    // The atom's characters (or the length-prefixed string it holds), at most 255; empty on any error.
    static OSErr GetString(QTAtomContainer c, QTAtom atom, StringPtr value);
    static OSErr GetString(QTAtomContainer c, const char* path, long pathLength, StringPtr value);
    static OSErr GetString(QTAtomContainer c, const char* path, StringPtr value);

    // A block whose first 12 bytes are zero and whose bytes 16 to 19 are 'sean'; false for NULL.
    static Boolean IsValidContainerHeader(const void* block);

private:
    static OSErr Find(QTAtomContainer c, const char* path, long pathLength, QTAtom* atom);
};

inline Boolean QTAtomUtils_IsValidContainerHeader(const void* block) {
    return QTAtomUtils::IsValidContainerHeader(block);
}
