// A plug-in area: one rectangle of a host form that the plug-in draws and whose events it handles.
// CXArea keeps the area's state and the virtual operations an area kind overrides; HandleEvent turns a
// host area event into calls of them and writes the answer into the event record.
#pragma once

#include "MacWindows.h"
#include "Menus.h"
#include "framework/HostTypes.h"

class FourDDialog;
struct PA_DragAndDropInfo; // the host's drag-and-drop record, passed through unread

#pragma pack(push, 2)

// The host's record of an area made by the extended initialisation event (602).
struct InitXStruct {
    SInt16 fReserved;
    SInt16 fHeaderWord1;
    SInt16 fHeaderWord2;
    UInt8 fHeaderByte1;
    UInt8 fHeaderByte2;
    SInt32 fForeColor;
    SInt32 fBackColor;
    UInt32 fProperties; // address of the area's stored properties
    SInt32 fPropertiesSize;
    UInt8 fFormType;
    UInt8 fPrinting;
    SInt16 fPage;
    SInt16 fTable;
    UInt8 fReserved2[4];
    UInt8 fDraggable; // also the droppable flag
    UInt8 fReserved3;
};
static_assert(sizeof(InitXStruct) == 36, "InitXStruct");

#pragma pack(pop)

// The creation record the manager hands to a new area.
struct AreaParams {
    Str255 fName;
    SInt32 fProcess;
    SInt16 fHeaderWord1;
    UInt8 fHeaderByte1;
    UInt8 fHeaderByte2;
    SInt16 fHeaderWord2;
    SInt32 fForeColor;
    SInt32 fBackColor;
    UInt8 fFormType;
    UInt8 fPrinting;
    SInt16 fPage;
    SInt16 fTable;
    bool fExternalWindow;
    void* fProperties;
    SInt32 fPropertiesSize;
    bool fDraggable;
    bool fDroppable;
    GrafPtr fPort;
};

// Answers written into the event record's message.
enum : UInt32 {
    kAreaAnswerCanSelect = 101,
    kAreaAnswerDrewStructure = 102,
    kAreaAnswerKeepSelection = 103,
    kAreaAnswerPrintFrame = 104,
    kAreaAnswerNotHandled = 112,
    kAreaAnswerHandled = 301,
};

class CXArea {
public:
    CXArea();
    virtual ~CXArea();
    CXArea(const CXArea&) = delete;
    CXArea& operator=(const CXArea&) = delete;

    virtual void InitArea(AreaParams* params);
    virtual void InitAreaPort(GrafPtr port, Rect* rect);
    virtual void CloseArea() {}
    virtual void HandleDataFromField();
    virtual void HandleDataToField();
    virtual void LoadDataFromField() {}
    virtual void UnloadDataToField() {}
    virtual long GetTable() { return fBoundTable; }
    virtual long GetField() { return fBoundField; }
    virtual long GetRecordNum() { return fLastRecord; }
    virtual void DoIdle();
    virtual void DoCursor(Point* where);
    virtual bool DoMouseDown(EventRecord*) { return false; }
    virtual bool DoKeyEvent(EventRecord*) { return false; }
    virtual bool DoScrollWheelEvent(Point, long, unsigned short) { return false; }
    virtual void DoSwitchPageIn() {}
    virtual void DoSwitchPageOut() {}
    virtual void DoSelect() {}
    virtual void DoDeSelect() {}
    virtual void DoScroll(Rect* rect) { fAreaRect = *rect; }
    virtual void DoDraw() { fPendingInvalidations = 0; }
    virtual void DoInvalidate() { DoInvalAreaRect(nullptr); }
    virtual void DoInvalAreaRect(Rect* rect);
    virtual void DoUndo() {}
    virtual void DoCut() {}
    virtual void DoCopy() {}
    virtual void DoPaste() {}
    virtual void DoClear() {}
    virtual void DoSelectAll() {}
    virtual void InstallMenus() {}
    virtual void DeInstallMenus() {}
    virtual void DoMenuCommand(short, short) {}
    virtual void DoSetupMenus(MenuRef) {}
    virtual bool CanBeSelected() { return false; }
    virtual bool CanDeSelect() { return true; }
    virtual bool PrintVariableFrame() { return false; }
    virtual long GetPrintSize() { return 0; }
    virtual void PrintBand(Rect*) {}
    virtual void DoPrint() {}
    virtual bool IsDraggable();
    virtual bool IsDroppable();
    virtual bool CanAcceptDrag(PA_DragAndDropInfo*) { return false; }
    virtual void DoDragOver(PA_DragAndDropInfo*, Point, Rect*, long* answer) { *answer = 0; }
    virtual void DoDrop(PA_DragAndDropInfo*) {}
    virtual bool IsDoubleClick(EventRecord* event);
    virtual void SetupAreaRect(Rect* rect);
    virtual void TestArea(EventRecord* event);

    void HandleEvent(EventRecord* event, Rect* rect);

    bool InExternalWindow() const { return fParams.fExternalWindow; }
    bool InStandaloneWindow() const { return fStandalone; }
    bool InInputForm() const { return fParams.fFormType == 1 || fParams.fFormType == 2; }
    bool InListForm() const { return fParams.fFormType == 0; }
    void GetAreaRect(Rect* rect) const { *rect = fAreaRect; }
    void GetAreaName(unsigned char* name) const;
    SInt32 GetAreaProcess() const { return fParams.fProcess; }
    long GetBackColor() const { return fParams.fBackColor; }
    void SetBackColor(long color) { fParams.fBackColor = SInt32(color); }
    bool IsCompositingMode();
    void _SetAreaPage(long page);

    // The state the events maintain, for the area kinds and their tests.
    bool fInited;
    GrafPtr fPort;
    WindowRef fWindow;
#if defined(KV_TARGET_WIN32)
    void* fHWND; // the native window of the port
#endif
    FourDDialog* fDialog;
    Rect fAreaRect;
    AreaParams fParams;
    RGBColor fBackRGB;
    RGBColor fForeRGB;
    SInt32 fBoundTable;
    SInt32 fBoundField;
    SInt32 fBoundFieldType;
    Str31 fTableName;
    Str31 fFieldName;
    SInt32 fLastRecord;
    bool fStandalone;
    bool fSelected;
    bool fVisible;
    bool fHandled;
    Point fLastClick;
    UInt32 fLastClickTime;
    SInt32 fProcess;
    SInt32 fNesting;
    SInt32 fCompositing;
    SInt32 fPendingInvalidations;

private:
    void FirstEvent(Rect* rect);
    void AnswerInput(EventRecord* event, bool result);
};

// The field bound to an area named `areaName` on a form of `table`: the field "<area name>_" of that
// table. Field 0 and type -1 when there is none.
void CheckDatabaseFieldForArea(short table, unsigned char* areaName, unsigned char* tableName,
                               unsigned char* fieldName, short* field, short* type);
