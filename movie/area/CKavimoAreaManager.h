// The one owner of every movie area: creates them, draws the form editor's placeholder and runs the
// area's properties dialog; the procedures the areas install on their controllers live beside it.
#pragma once

#include "MovieController.h"
#include "QuickTimeVR.h"
#include "framework/CXAreaManager.h"

class CKavimoArea;
class CMovie;

class CKavimoAreaManager : public CXAreaManager {
public:
    CKavimoAreaManager();
    ~CKavimoAreaManager() override;

    CXArea* CreateArea() override;
    void DoDrawStructure(Rect* rect, unsigned char* name, long modifiers) override;
    bool SupportsAdvancedProperties() override { return true; }
    long DoAdvancedProperties(InitXStruct* init, unsigned char* name, Rect* rect) override;
    long DisposeAdvancedProperties(void* data) override;

    // The live movie area that shows a live movie, else null.
    static CKavimoArea* GetAreaFromMovie(CMovie* movie);
    // The live movie area of a reference, else null.
    static CKavimoArea* LiveArea(long reference);
};

extern CKavimoAreaManager* gKavimoAreaManager;
extern MCActionFilterWithRefConUPP gKavimoAreaActionFilter;
extern QTVREnteringNodeUPP gEnterNodeProc;
extern QTVRLeavingNodeUPP gLeaveNodeProc;
extern QTVRInterceptUPP gInterceptProc;
extern QTVRMouseOverHotSpotUPP gMouseOverHotSpotProc;

void InitKavimoArea();
void DeinitKavimoArea();
