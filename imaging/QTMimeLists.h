// Reading the MIME type lists of importers and exporters: atom containers whose root holds 'desc',
// 'mime' and 'ext ' string atoms (or, for exporters, 'expo' atoms holding them).
#pragma once

#include "QuickTimeComponents.h"

namespace mimelist {

// Number of children of that type under the root (under the index-th atom of parentType when given).
long CountChildren(QTAtomContainer container, OSType type);
// A string atom under the root by ID or by one-based index; empty when there is none.
void StringByID(QTAtomContainer container, OSType type, long id, Str255 text);
void StringByIndex(QTAtomContainer container, OSType type, long index, Str255 text);
// The first child of childType of the index-th root atom of parentType.
void NestedString(QTAtomContainer container, OSType parentType, long parentIndex, OSType childType,
                  Str255 text);

} // namespace mimelist
