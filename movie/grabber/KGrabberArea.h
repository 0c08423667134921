// The video-capture area: a plug-in area that shows the preview of a sequence grabber with up to four
// capture channels, keeps it running at idle time and copies a grabbed frame to the scrap. Nothing in
// this edition creates its manager, so no such area exists unless InitKGrabberArea runs.
#pragma once

#include "SequenceGrabber.h"
#include "framework/CXAreaManager.h"

struct GrabberChannelSlot {
    SGChannel fChannel; // null: a free slot
    OSType fType;
    Rect fRect; // area-relative
};

class CKGrabberArea : public CXArea {
public:
    enum { kChannelSlots = 4, kRegions = 4 };

    CKGrabberArea();
    ~CKGrabberArea() override;

    void InitArea(AreaParams* params) override;
    void InitAreaPort(GrafPtr port, Rect* rect) override;
    void DoIdle() override;
    void DoCursor(Point* where) override;
    bool DoMouseDown(EventRecord* event) override;
    bool DoKeyEvent(EventRecord*) override { return false; }
    void DoSwitchPageIn() override;
    void DoSwitchPageOut() override;
    void DoScroll(Rect* rect) override;
    void DoDraw() override;
    void DoUndo() override {}
    void DoCut() override {}
    void DoCopy() override;
    void DoPaste() override {}
    void DoClear() override {}
    void DoSelectAll() override {}
    void InstallMenus() override {}
    void DeInstallMenus() override {}
    void DoMenuCommand(short, short) override {}
    void DoSetupMenus(MenuRef menu) override;
    bool CanBeSelected() override { return true; }
    void SetupAreaRect(Rect* rect) override;

    // Channels by slot number, 1 to 4.
    OSErr NewChannel(OSType type, long* slot);
    OSErr DisposeChannel(long slot);
    OSErr SetChannelRect(long slot, Rect* rect);
    void GetChannelRect(long slot, Rect* rect) const;
    void SetupChannelPlacement(long slot);
    void SetupAllChannelPlacements();
    long GetGrabberChannelRefIndex(SGChannel channel) const;
    void CalcAreaContentRgn();
    OSErr SetVisible(Boolean visible);
    void GrabberTask();

    static void FitChannelRect(const Rect* source, const Rect* box, Rect* out, Boolean centred);

    Boolean fVisibleArea;
    SeqGrabComponent fGrabber;
    Boolean fPreview;
    SGOutput fOutput;
    GrabberChannelSlot fChannels[kChannelSlots];
    RgnHandle fRegions[kRegions];
    CGrafPtr fQTPort; // QuickTime's port for the area's native window, where it has one of its own

private:
    GrabberChannelSlot* Slot(long slot);
    void AfterRectChange(const Rect& old);
};

class CKGrabberAreaManager : public CXAreaManager {
public:
    CXArea* CreateArea() override;
    void DoDrawStructure(Rect* rect, unsigned char* name, long modifiers) override;
};

extern CKGrabberAreaManager* gKGrabberAreaManager;

void InitKGrabberArea();
void DeinitKGrabberArea();
