// Catalogues of the QuickTime components that read and write images and movies (graphics importers,
// movie importers, graphics exporters) with their names, MIME types, file types and extensions; the
// file tests the open dialogs filter with; component look-ups; the data references through which
// graphics importers are pointed at memory or files.
#pragma once

#include "Components.h"
#include "Files.h"
#include "QuickTimeComponents.h"

#pragma pack(push, 2)
// One import component; a catalogue is a handle of these records.
struct ImporterInfo {
    Component component; // never an alias
    ComponentDescription description;
    ComponentInstance instance; // opened by the validation test, closed with the catalogue
    Str255 name;
    Str255 mimeType;
    Handle aliases;         // Component values
    Handle extraFileTypes;  // OSType values
    Handle extraExtensions; // OSType values, four characters, blank-padded
};
// One export component.
struct ExporterInfo {
    Component component;
    UInt32 flags;
    OSType subtype;
    OSType fileType;
    OSType creator;
    Str255 name;
    Str255 mimeType;
};
#pragma pack(pop)
#if !defined(_WIN64)
static_assert(sizeof(ImporterInfo) == 552, "ImporterInfo");
static_assert(sizeof(ExporterInfo) == 532, "ExporterInfo");
#endif

typedef ImporterInfo** ImporterInfoHandle;
typedef ExporterInfo** ExporterInfoHandle;

// Test flags of QTUtils_CanImporterOpenFile.
enum { kImporterTestFileType = 1, kImporterTestFileName = 2, kImporterTestValidate = 4 };

void QTUtils_Init();
void QTUtils_Deinit();

ImporterInfoHandle QTUtils_BuildGraphicImporterInfoHandle();
ImporterInfoHandle QTUtils_BuildMovieImporterInfoHandle();
ExporterInfoHandle QTUtils_BuildGraphicExporterInfoHandle();
// Shared catalogues: built on first use, owned here until QTUtils_Deinit.
ImporterInfoHandle QTUtils_GetSharedGraphicImporterInfoHandle();
ImporterInfoHandle QTUtils_GetSharedMovieImporterInfoHandle();
ExporterInfoHandle QTUtils_GetSharedGraphicExporterInfoHandle();
ImporterInfoHandle QTUtils_GetSharedSortedGraphicImporterInfoHandle();
ImporterInfoHandle QTUtils_GetSharedSortedMovieImporterInfoHandle();
ExporterInfoHandle QTUtils_GetSharedSortedGraphicExporterInfoHandle();
// Deep copies of the sorted catalogues, for the caller to dispose.
ImporterInfoHandle QTUtils_CopySortedGraphicImporterInfoHandle();
ImporterInfoHandle QTUtils_CopySortedMovieImporterInfoHandle();
ExporterInfoHandle QTUtils_CopySortedGraphicExporterInfoHandle();
void QTUtils_SortImporterInfoHandle(ImporterInfoHandle catalogue);
void QTUtils_SortExporterInfoHandle(ExporterInfoHandle catalogue);
void QTUtils_DisposeImporterInfoHandle(ImporterInfoHandle catalogue);
void QTUtils_DisposeExporterInfoHandle(ExporterInfoHandle catalogue);
ImporterInfoHandle QTUtils_GetGraphicsImporterInfoHandle(GraphicsImportComponent importer);
long QTUtils_CountGraphicExporters();
OSType QTUtils_NormalExporterType_(OSType type);
OSType QTUtils_RealExporterType_(OSType type);

Boolean QTUtils_CanImporterOpenFileType(const ImporterInfo* record, OSType fileType);
Boolean QTUtils_CanImporterOpenFileName(const ImporterInfo* record, ConstStr255Param fileName);
Boolean QTUtils_CanImporterValidateFile(ImporterInfo* record, const FSSpec* file);
Boolean QTUtils_CanImporterOpenFile(ImporterInfo* record, const FSSpec* file, OSType fileType,
                                    UInt32 testFlags);
void QTUtils_GetGraphicsImporterInfoMimeTypesAndExtensions(const ImporterInfo* record, Str255 mimeTypes,
                                                           Str255 extensions);

void QTUtils_GetImportExportComponentName(const ComponentDescription* description, Component component,
                                          Str255 name);
void QTUtils_GetImportExportComponentMime(const ComponentDescription* description, Component component,
                                          Str255 mime);
OSErr QTUtils_GetComponentName(Component component, Str255 name);
OSErr QTUtils_GetComponentNameC(Component component, char* name);
Component QTUtils_GetComponent(OSType type, OSType subtype);
Boolean QTUtils_IsComponentAvailable(OSType type, OSType subtype);
Component QTUtils_GetComponentFromInstance(ComponentInstance instance);
OSType QTUtils_GetComponentSubType(Component component);

OSErr QTUtils_GetDataRefFileName(Handle dataRef, OSType dataRefType, Str255 name);
OSErr QTUtils_GetDataRefFileNameC(Handle dataRef, OSType dataRefType, char* name);
// The name a ColorSync profile gives itself; -50 for a NULL profile.
OSErr QTUtils_GetProfileName(Handle profile, Str255 name);
OSErr QTUtils_GetProfileNameC(Handle profile, char* name);
OSErr QTUtils_SetGraphicsImporterDataHandleThruDataRef(GraphicsImportComponent importer, Handle data);
OSErr QTUtils_SetGraphicsImporterDataFileThruDataRef(GraphicsImportComponent importer, const FSSpec* file);
OSErr QTUtils_AddFileNameExtensionToHandleDataRef(Handle dataRef, ConstStr255Param fileName);
OSErr QTUtils_AddFileTypeExtensionToHandleDataRef(Handle dataRef, OSType fileType);
OSErr QTUTils_AddMIMETypeExtensionToHandleDataRef(Handle dataRef, ConstStr255Param mimeType);
