// Graphics importers and the factory that makes, registers and destroys them: the importer's image
// data is always a QuickTime-memory copy that the factory owns, and its image description is repaired
// for pictures whose colour information QuickTime reads wrongly.
#pragma once

#include "Movies.h"
#include "QuickDraw.h"
#include "QuickTimeComponents.h"

struct generic_list;

class CImporter {
public:
    CImporter();
    virtual ~CImporter();
    virtual OSErr CountImages(long* count);
    virtual OSErr SetCurrentImage(long index);
    virtual OSErr GetCurrentImage(long* index);
    virtual OSErr LoadImageDesc();

    OSErr LoadComponentDescription();
    Boolean IsPICTImporter();
    OSErr GetNaturalBounds(Rect* bounds);
    OSErr GetImageDesc(ImageDescriptionHandle* description);
    OSErr GetSize(Point* size);
    OSErr GetDepth(short* depth);
    OSErr DrawOnOffscreen(GWorldPtr world, long quality, long mode, const RGBColor* opColor);
    long GetRepairFlags() const { return repairFlags; }

    GraphicsImportComponent importer;
    ImageDescriptionHandle imageDesc;
    UserData metadata;
    Handle profile;
    ComponentDescription componentDesc;
    Handle imageFlags;
    Handle pageIndex;
    long repairFlags;

private:
    void ReleaseCaches();
    void RepairIndexed();
    OSErr RepairDeepComponents();
    void RepairThirtyTwo();
};

class CImporterFactory {
public:
    virtual ~CImporterFactory() {}
    virtual CImporter* CreateImporter();

    static void InitFactory();
    static void DeinitFactory();
    static OSErr NewImporter(OSType subtype, GraphicsImportComponent* importer);
    static OSErr NewImporter(OSType subtype, CImporter** importer);
    static OSErr NewImporterForData(Handle data, OSType subtype, GraphicsImportComponent* importer);
    static OSErr NewImporterForData(Handle data, OSType subtype, CImporter** importer);
    static OSErr NewImporterForBuffer(const void* buffer, long size, OSType subtype,
                                      GraphicsImportComponent* importer);
    static OSErr NewImporterForBuffer(const void* buffer, long size, OSType subtype, CImporter** importer);
    static OSErr NewImporterForPict(PicHandle picture, GraphicsImportComponent* importer);
    static OSErr NewImporterForPict(PicHandle picture, CImporter** importer);
    static OSErr NewImporterForASIData(Handle data, OSType subtype, GraphicsImportComponent* importer);
    static OSErr NewImporterForASIData(Handle data, OSType subtype, CImporter** importer);
    static OSErr NewImporterForASIPict(PicHandle picture, GraphicsImportComponent* importer);
    static OSErr NewImporterForASIPict(PicHandle picture, CImporter** importer);
    static void DestroyImporter(CImporter* importer);
    static void DestroyImporter(GraphicsImportComponent importer);

    static void LinkImporter(CImporter* importer);
    static void UnlinkImporter(CImporter* importer);
    static Boolean IsAnImporter(CImporter* importer);
    static void LinkComponent(GraphicsImportComponent importer);
    static void UnlinkComponent(GraphicsImportComponent importer);
    static Boolean IsAComponent(GraphicsImportComponent importer);

    static CImporterFactory* fImporterFactory;
    static generic_list* fImporters;
    static generic_list* fComponents;
};

extern CImporterFactory gImporterFactory;
