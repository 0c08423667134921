// The owner of every live area of one kind: turns the host's area events into creation, deletion,
// design-mode answers and calls of the area's operations. The area reference the host keeps is the
// address of the CXArea.
#pragma once

#include "framework/CXArea.h"
#include "framework/utils/generic_list.h"

class CXAreaManager {
public:
    CXAreaManager();
    virtual ~CXAreaManager();
    CXAreaManager(const CXAreaManager&) = delete;
    CXAreaManager& operator=(const CXAreaManager&) = delete;

    virtual void LinkArea(CXArea* area);
    virtual void UnlinkArea(CXArea* area);
    virtual bool IsAnArea(CXArea* area);
    virtual CXArea* CreateArea();
    virtual void HandleNewArea(AreaParams* params, CXArea** reference);
    virtual void DispatchEvent(EventRecord* event, Rect* rect, unsigned char* name, CXArea** reference);
    virtual void DoDrawStructure(Rect* rect, unsigned char* name, long modifiers);
    virtual bool SupportsAdvancedProperties() { return false; }
    virtual long DoAdvancedProperties(InitXStruct*, unsigned char*, Rect*) { return 0; }
    virtual long DisposeAdvancedProperties(void*) { return 0; }
    virtual long GetMenuIconID() { return 0; }
    virtual void DoDesignInit() {}

    void DoToAllAreas(void (*fn)(CXArea* area, void* data), void* data);
    unsigned int CountAreas() const { return num_of_objects(fAreas); }

protected:
    generic_list* fAreas;
};
