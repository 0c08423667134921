// QuickTime atom containers: typed, numbered atoms nested in one handle of QuickTime memory, stored in
// the container layout QuickTime writes, so a container saved by one build reads the same on another.
#pragma once

#include "MacErrors.h"
#include "ToolboxBinding.h"

typedef Handle QTAtomContainer;
typedef long QTAtom;
typedef long QTAtomType;
typedef long QTAtomID;

// The container itself, as the parent of the atoms at its top level.
constexpr QTAtom kParentAtomIsContainer = 0;

// What the calls answer besides noErr:
//   paramErr                   no container (or not a live handle), a negative size, a missing buffer,
//                              an index past the atoms of that type
//   invalidAtomContainerErr    bytes that are not a well-formed container (sizes that overrun their
//                              parent, a child count that disagrees with the children, no 'sean' root)
//   invalidAtomErr             an atom value that names no atom of the container
//   duplicateAtomTypeAndIDErr  a sibling of the same type already has that ID
//   cannotBeLeafAtomErr        data asked of, or set on, an atom that has children; a child for an atom
//                              that has data
//   memFullErr                 a container that cannot grow (a locked one cannot move)
// The finders answer 0 (and the counter 0) for anything they cannot find, damaged containers included.

#define QT_FUNCTION QT_DECLARE
#include "lists/AtomContainers.inc"
#undef QT_FUNCTION
