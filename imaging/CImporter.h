// Graphics importers and the factory that makes, registers and destroys them: the importer's image
// data is always a QuickTime-memory copy that the factory owns, and its image description is repaired
// for pictures whose colour information QuickTime reads wrongly.
#pragma once

#include "Movies.h"
#include "QuickDraw.h"
#include "QuickTimeComponents.h"

// Declares a wrapper around one QuickTime graphics importer component and a factory that opens,
// tracks and closes such components. The factory works at two levels: raw components, and
// CImporter objects that hold a component in their importer field. Both kinds are kept in static
// lists, and destruction acts only on what is listed, so anything made elsewhere must be linked
// first. A CImporter loads its facts about the image on demand, keeps them in its public fields
// and frees them when the current image changes or the object dies. Handles in those fields belong
// to the object.
struct generic_list;
class COffscreen;
class CQTOffscreen;

// One item of an importer's metadata: its type and its data.
#pragma pack(push, 2)
struct ImageMeta {
    OSType type;
    // With two-byte packing this field directly follows the four-byte type at offset 4, whatever
    // the size of a pointer.
    Handle data;
};
#pragma pack(pop)

// Roles of the images of a multi-image file, from their 'nth?' metadata items.
enum : unsigned long {
    // The values are single bits, so roles can be combined: a page that is also a thumbnail is 4 |
    // 1 = 5. Test them with & and not with ==.
    kIndexedImageThumbnail = 1,  // 'n=th'
    kIndexedImageLayer = 2,      // 'n=ly'
    kIndexedImagePage = 4,       // 'n=pg'
    kIndexedImageResolution = 8, // 'n=rs'
};

// Owns one importer component and what has been loaded from it. Create objects through
// CImporterFactory, which registers them, and end them with DestroyImporter: a plain delete would
// leave a dangling pointer in the factory's list.
class CImporter {
public:
    CImporter();
    // Virtual because the factory deletes objects through a CImporter pointer, including those of
    // a subclass.
    virtual ~CImporter();
    // The three image calls need QuickTime 4 and an importer, and the two that report a value set
    // it to 0 before anything can fail.
    virtual OSErr CountImages(long* count);
    // Changing the image also resets the matrix and sets the source rectangle to the new image's
    // natural bounds, so set your own geometry after this call.
    virtual OSErr SetCurrentImage(long index);
    virtual OSErr GetCurrentImage(long* index);
    // Fills imageDesc; GetImageDesc and GetSize call it before they read that field, so an
    // override changes what they report.
    virtual OSErr LoadImageDesc();

    // Loads once: later calls return noErr at once while componentDesc has a nonzero type.
    OSErr LoadComponentDescription();
    // Answers false when the component description can't be loaded.
    Boolean IsPICTImporter();
    Boolean IsJP2Importer();
    Boolean IsPDFImporter();
    Boolean IsTIFFImporter();
    Boolean IsFlashPixImporter();
    Boolean IsJPEGImporter();

    // Forwards to the importer (0x80008001 without one).
    OSErr GetImportComponentInfo(ComponentDescription* description, Handle name, Handle info, Handle icon);
    Boolean CanDo(short selector);
    OSErr GetDataRef(Handle* dataRef, OSType* dataRefType);
    OSErr GetDataFile(FSSpec* file);
    OSErr GetDataOffsetAndLimit(unsigned long* offset, unsigned long* limit);
    OSErr SetDataOffsetAndLimit(unsigned long offset, unsigned long limit);
    OSErr GetDataOffsetAndSize(unsigned long* offset, unsigned long* size);
    OSErr ReadData(void* buffer, unsigned long offset, unsigned long size);
    OSErr Validate(Boolean* valid);
    OSErr SetMatrix(const MatrixRecord* matrix);
    OSErr GetMatrix(MatrixRecord* matrix);
    OSErr SetSourceRect(const Rect* source);
    OSErr GetSourceRect(Rect* source);
    OSErr SetBounds(const Rect* bounds);
    OSErr GetBounds(Rect* bounds);
    // Sets the rectangle to empty first, so without an importer the caller sees zero bounds
    // together with the error.
    OSErr GetNaturalBounds(Rect* bounds);
    OSErr SetGWorld(CGrafPtr world, GDHandle device);
    OSErr GetGWorld(CGrafPtr* world, GDHandle* device);
    OSErr SetGraphicsMode(long mode, const RGBColor* opColor);
    OSErr GetGraphicsMode(long* mode, RGBColor* opColor);
    OSErr SetQuality(UInt32 quality);
    OSErr GetQuality(UInt32* quality);
    OSErr Draw();
    OSErr SetProgress(ICMProgressProcRecordPtr progress);
    OSErr GetProgress(ICMProgressProcRecordPtr progress);
    OSErr GetMIMETypeList(QTAtomContainer* list);
    OSErr GetAsPicture(PicHandle* picture);

    // Replacing the data forgets what was learnt of the old data.
    OSErr SetDataFile(const FSSpec* file);
    OSErr SetDataHandle(Handle data);
    OSErr SetPictDataHandle(PicHandle picture);
    OSErr SetASIDataHandle(Handle data);
    OSErr SetASIPictDataHandle(PicHandle picture);
    OSErr GetDataHandle(Handle* data);
    OSErr GetASIDataHandle(Handle* data);
    OSErr GetCompressedData(Handle* data);

    // Hands out a copy that the caller must dispose; a null pointer argument gives paramErr.
    OSErr GetImageDesc(ImageDescriptionHandle* description);
    // Height goes in the vertical field and width in the horizontal one; the size stays zero when
    // there is no description.
    OSErr GetSize(Point* size);
    OSErr GetDepth(short* depth);
    OSErr GetColors(CTabHandle* colors);
    OSErr GetRes(Fixed* hRes, Fixed* vRes);
    OSErr GetColorSpace(OSType* space);
    OSErr DrawOnOffscreen(GWorldPtr world, long quality, long mode, const RGBColor* opColor);
    // Offscreen objects (the Mac build only).
    OSErr DrawOnOffscreen(COffscreen* offscreen, long quality, long mode, const RGBColor* opColor);
    OSErr GetAsOffscreen(COffscreen** offscreen, short depth);
    OSErr GetAsQTOffscreen(CQTOffscreen** offscreen, short depth);
    // The importer's raw data decompressed into the object through the importer's matrix (the
    // description given, else the importer's own; a sequence on the codec when it is a component).
    OSErr DecompressOnOffscreen(COffscreen* offscreen, ImageDescriptionHandle description, long quality,
                                short mode, DecompressorComponent codec);

    // Thumbnails, export, pictures and names (the Mac build only).
    OSErr GetThumbnail(PicHandle* picture, short boxWidth, short boxHeight, short depth,
                       const RGBColor* background, const Rect* sourceRect);
    OSErr CreateThumbnail(COffscreen** thumbnail, short maxWidth, short maxHeight, short depth, long quality);
    OSErr CreateThumbnailStd(COffscreen** thumbnail, short maxWidth, short maxHeight, short depth,
                             long quality);
    OSErr CreateThumbnailThruOffscreen(COffscreen** thumbnail, short maxWidth, short maxHeight, short depth,
                                       long quality);
    OSErr CreateThumbnailPict(PicHandle* picture, short maxWidth, short maxHeight, short depth, long quality);
    OSErr ExportToDataRef(Handle dataRef, OSType dataRefType, Component exporter, Handle* settings,
                          unsigned long flags);
    OSErr ExportToHandle(Handle* out, OSType fileType, Handle* settings, unsigned long flags);
    OSErr ExportToFile(const FSSpec* file, OSType fileType, Handle* settings, unsigned long flags);
    OSErr ExportToFileWithPrompt(ConstStr255Param windowTitle, FSSpec* file, OSType* fileType,
                                 Handle* settings, unsigned long flags);
    OSErr GetAsPictureOfSameResolution(PicHandle* picture);
    OSErr GetFileName(Str255 name);
    OSErr GetBaseFileName(Str255 name);
    OSErr GetFileNameC(char* name);

    // What the image file says about itself.
    OSErr LoadMetaData();
    OSErr GetMetaDataItem(OSType type, Handle* item);
    OSErr GetImageMeta(ImageMeta*** table);
    OSErr GetMetaData(Handle flattened);
    OSErr GetTagContainer(Handle* flattened);
    OSErr LoadProfile();
    OSErr GetProfile(Handle* copy);
    OSErr GetProfileName(Str255 name);
    OSErr LoadIndexedImageInfo();
    OSErr InjectFakeFlashPixIndexedImageInfo(Boolean markThumbnail);
    OSErr LoadPageImageInfo();
    OSErr GetIndexedImageType(long image, unsigned long* flags);
    OSErr CountPages(long* count);
    OSErr GetCurrentPage(long* page);
    OSErr SetCurrentPage(long page);
    OSErr CountPagesStrict(long* count);
    OSErr GetCurrentPageStrict(long* page);
    OSErr SetCurrentPageStrict(long page);
    OSErr GetThumbnailIndex(long* index);
    OSErr GetEmbeddedThumbnail(PicHandle* picture);
    // JPEG streams read through the importer's data; offsets count bytes of the data.
    OSErr FirstMarker(unsigned long* offset, UInt8* marker);
    OSErr NextMarker(unsigned long* offset, UInt8* marker);
    OSErr SkipSegment(unsigned long* offset);
    OSErr ReadSegment(unsigned long* offset, Handle* segment, Boolean scanToNextMarker);
    OSErr GetAPP13Marker(Handle* data);
    long GetRepairFlags() const { return repairFlags; }

    // Filled in by the factory's object forms and null if the open failed. The destructor closes
    // it through the factory, which ignores components that are not registered, so one assigned by
    // hand must be passed to LinkComponent.
    GraphicsImportComponent importer;
    // Describes the current image only and is null until loaded; don't keep the handle across
    // SetCurrentImage.
    ImageDescriptionHandle imageDesc;
    // Freed with DisposeUserData and not as a plain handle; like imageDesc, it is dropped when the
    // image changes.
    UserData metadata;
    // Dropped with the other per-image caches.
    Handle profile;
    // Describes the component and not the image, so it stays valid across changes of image.
    ComponentDescription componentDesc;
    // Kept when the current image changes and disposed only by the destructor in the same way as
    // pageIndex, so neither may hold anything that depends on which image is current.
    Handle imageFlags;
    Handle pageIndex;
    // Starts at zero; ReleaseCaches does not reset it.
    long repairFlags;

private:
    // Frees imageDesc, metadata and profile and sets them to null. SetCurrentImage and the
    // destructor both rely on it, so a new per-image cache should be released here too.
    void ReleaseCaches();
    void ReleaseDataCaches();
    OSErr DrawThroughTemporary(GWorldPtr world, const MatrixRecord& matrix);
    Boolean IsOfSubtype(OSType subtype);
    void RepairIndexed();
    OSErr RepairDeepComponents();
    void RepairThirtyTwo();
};

// The role entries of a metadata list, without an importer object.
OSErr IsIndexedImageOfType(GraphicsImportComponent importer, OSType role, Boolean* isOfType);
OSErr SetImageIndexInfo(UserData list, OSType role);
OSErr ReportIndexedImageTypes();

// Apart from CreateImporter the members are static, so the lists are shared by the whole program
// whichever factory object is installed. Nothing in the list handling takes a lock.
class CImporterFactory {
public:
    virtual ~CImporterFactory() {}
    // The hook for subclasses: point fImporterFactory at another factory and the object forms
    // build its kind of importer.
    virtual CImporter* CreateImporter();

    // Creates only the lists that don't exist yet, so calling it again is harmless to existing
    // entries; linking calls it too.
    static void InitFactory();
    // Destroys every registered object and component, so pointers to them still held elsewhere are
    // dead afterwards.
    static void DeinitFactory();
    // Opens a component without data. The out pointer is written without a test, so it must not be
    // null.
    static OSErr NewImporter(OSType subtype, GraphicsImportComponent* importer);
    // Object form: on an error from the open, *importer may still hold a registered object that
    // needs destroying.
    static OSErr NewImporter(OSType subtype, CImporter** importer);
    // Null data gives nilHandleErr, and a subtype with no importer gives cantFindHandler.
    static OSErr NewImporterForData(Handle data, OSType subtype, GraphicsImportComponent* importer);
    static OSErr NewImporterForData(Handle data, OSType subtype, CImporter** importer);
    // A null buffer or a size below 1 gives nilHandleErr.
    static OSErr NewImporterForBuffer(const void* buffer, long size, OSType subtype,
                                      GraphicsImportComponent* importer);
    static OSErr NewImporterForBuffer(const void* buffer, long size, OSType subtype, CImporter** importer);
    // The subtype is not a parameter because the picture is always converted to PICT data.
    static OSErr NewImporterForPict(PicHandle picture, GraphicsImportComponent* importer);
    static OSErr NewImporterForPict(PicHandle picture, CImporter** importer);
    // Differs from NewImporterForData only in the routine that copies the handle into QuickTime
    // memory.
    static OSErr NewImporterForASIData(Handle data, OSType subtype, GraphicsImportComponent* importer);
    static OSErr NewImporterForASIData(Handle data, OSType subtype, CImporter** importer);
    static OSErr NewImporterForASIPict(PicHandle picture, GraphicsImportComponent* importer);
    static OSErr NewImporterForASIPict(PicHandle picture, CImporter** importer);
    static OSErr NewImporterForFile(const FSSpec* file, GraphicsImportComponent* importer);
    static OSErr NewImporterForFile(const FSSpec* file, CImporter** importer);
    static OSErr NewImporterForURL(Handle url, GraphicsImportComponent* importer);
    static OSErr NewImporterForURL(Handle url, CImporter** importer);
    static OSErr NewImporterForURL(const char* url, long length, GraphicsImportComponent* importer);
    static OSErr NewImporterForURL(const char* url, long length, CImporter** importer);
    // Also closes the object's component and frees its data, through the destructor.
    static void DestroyImporter(CImporter* importer);
    // For bare components. Don't use it on one held by a CImporter, whose importer field would
    // keep pointing at the closed component.
    static void DestroyImporter(GraphicsImportComponent importer);

    static OSErr SetImporterData(GraphicsImportComponent importer, Handle data);
    static OSErr SetImporterData(CImporter* importer, Handle data);
    static OSErr SetImporterASIData(GraphicsImportComponent importer, Handle data);
    static OSErr SetImporterASIData(CImporter* importer, Handle data);
    static OSErr SetImporterPictData(GraphicsImportComponent importer, PicHandle picture);
    static OSErr SetImporterPictData(CImporter* importer, PicHandle picture);
    static OSErr SetImporterASIPictData(GraphicsImportComponent importer, PicHandle picture);
    static OSErr SetImporterASIPictData(CImporter* importer, PicHandle picture);
    static OSErr GetImporterData(GraphicsImportComponent importer, Handle* data);
    static OSErr GetImporterData(CImporter* importer, Handle* data);
    static OSErr GetImporterASIData(GraphicsImportComponent importer, Handle* data);
    static OSErr GetImporterASIData(CImporter* importer, Handle* data);

    // Adding an object twice has no effect, and a null is not added.
    static void LinkImporter(CImporter* importer);
    static void UnlinkImporter(CImporter* importer);
    static Boolean IsAnImporter(CImporter* importer);
    static void LinkComponent(GraphicsImportComponent importer);
    // Only removes the entry; the component stays open and DestroyImporter will then ignore it.
    static void UnlinkComponent(GraphicsImportComponent importer);
    static Boolean IsAComponent(GraphicsImportComponent importer);

    // Starts out pointing at gImporterFactory. If it is null, the object forms return memFullErr.
    static CImporterFactory* fImporterFactory;
    // Null until the first link or InitFactory, and null again after DeinitFactory.
    static generic_list* fImporters;
    // Holds the components of CImporter objects as well as bare ones.
    static generic_list* fComponents;
};

extern CImporterFactory gImporterFactory;
