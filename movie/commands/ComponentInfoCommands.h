// The component information commands: the movie importers, exporters and codecs QuickTime has, and
// what one importer or exporter reads or writes. Component identifiers travel as longints.
#pragma once

#include "AtomContainers.h"
#include "MacTypes.h"

class CArray;

long KV_GetMovieImporters(CArray* importers);
long KV_GetMovieExporters(CArray* exporters);
long KV_GetCodecs(CArray* types, CArray* names);
long KV_GetMovieImporterInfo(long importer, unsigned char* subtype, unsigned char* name, unsigned char* info,
                             CArray* extensions, CArray* mimeTypes);
long KV_GetMovieExporterInfo(long exporter, unsigned char* subtype, unsigned char* name, unsigned char* info,
                             unsigned char* extension, unsigned char* mediaType);

// The atom's data as a length-prefixed string (at most 255 characters).
OSErr QTUtils_AtomToString(QTAtomContainer container, QTAtom atom, unsigned char* text);
// A component name or information handle (a length-prefixed string, or 1 to 4 bare characters) as a
// length-prefixed string; a NULL or empty handle gives the empty string.
void ComponentNameInQTMLHandleToString(Handle handle, unsigned char* text);
// Lower-cases the string in place, then appends each of its comma-separated items (a leading full stop
// dropped) that the array does not hold yet.
void CheckAppendCommaSeparatedItemsToArray(CArray* array, unsigned char* items);
// Merges the comma-separated items of `items` into `list`, without duplicates, keeping the order.
void CheckAppendCommaSeparatedItems(unsigned char* list, const unsigned char* items);
// Each character in its lower-case form; answers the length.
long tolowerp(unsigned char* text);
