// Area events from the host: creation (16, 602), deletion (17), the design-mode and advanced-property
// requests, and everything else handed to the live area the reference names.
#include <cstring>

#include "QuickDraw.h"
#include "framework/CXAreaManager.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"

namespace {

// Codes that DispatchEvent answers itself; other codes go on to the area's HandleEvent. CXArea
// also lists 604, but here it is taken before an area can see it.
enum : UInt16 {
    kInitArea = 16,
    kCloseArea = 17,
    kDrawStructure = 26,
    kAdvancedProperties = 600,
    kDisposeAdvancedProperties = 601,
    kInitAreaX = 602,
    kAdvancedSupported = 603,
    kMenuIcon = 604,
    kDesignInit = 605,
};

const UInt16 kInitXAnswer = 0x600;
// Equals 603, the code of the kAdvancedSupported event, so a positive answer repeats the event's
// own number.
const UInt32 kAdvancedSupportedAnswer = 0x25B;

// Clears the whole record first, so whatever a creation event does not supply is zero, false or
// null. A null name becomes an empty one.
void BaseParams(AreaParams& p, const unsigned char* name) {
    std::memset(&p, 0, sizeof p);
    CopyPStr(name ? name : reinterpret_cast<const unsigned char*>(""), p.fName);
    p.fProcess = FourD::CurrentProcess();
    GetPort(&p.fPort);
}

} // namespace

CXAreaManager::CXAreaManager() : fAreas(nullptr) {
    initialize_list(&fAreas);
}

// Each area gets CloseArea before its deletion, because its overrides can no longer be reached
// from the base destructor. The list itself goes last, once it is empty.
CXAreaManager::~CXAreaManager() {
    while (CXArea* area = static_cast<CXArea*>(remove_from_beginning(fAreas))) {
        area->CloseArea();
        delete area;
    }
    destroy_list(&fAreas);
}

void CXAreaManager::LinkArea(CXArea* area) {
    add_to_list(fAreas, area);
}

// Only takes the area off the list; deleting it is left to the caller.
void CXAreaManager::UnlinkArea(CXArea* area) {
    remove_from_list(fAreas, area);
}

bool CXAreaManager::IsAnArea(CXArea* area) {
    return area && is_in_list(fAreas, area);
}

// Managers of other area kinds override this to return their own class. The manager later frees
// the result with delete, so it must come from new.
CXArea* CXAreaManager::CreateArea() {
    return new CXArea;
}

// The area is linked before InitArea, so it already counts as live while it initialises. The
// host's reference is written last. Without a reference the area still belongs to the list and is
// freed with the manager.
void CXAreaManager::HandleNewArea(AreaParams* params, CXArea** reference) {
    CXArea* area = CreateArea();
    if (area) {
        LinkArea(area);
        area->InitArea(params);
    }
    if (reference) *reference = area;
}

void CXAreaManager::DoDrawStructure(Rect* rect, unsigned char* name, long) {
    EraseRect(rect);
    // The pen is placed on the text baseline: for left 100 and top 40 it goes to (102, 54).
    MoveTo(short(rect->left + 2), short(rect->top + 14));
    DrawString(name);
}

// The position of the walk is kept with the list, as next_in_list is given no item. The callback
// must therefore not start another walk of the same list.
void CXAreaManager::DoToAllAreas(void (*fn)(CXArea* area, void* data), void* data) {
    for (void* item = first_in_list(fAreas); item; item = next_in_list(fAreas))
        fn(static_cast<CXArea*>(item), data);
}

void CXAreaManager::DispatchEvent(EventRecord* event, Rect* rect, unsigned char* name, CXArea** reference) {
    switch (event->what) {
    case kInitArea: {
        AreaParams p;
        BaseParams(p, name);
        p.fHeaderWord1 = 3;
        p.fHeaderByte1 = 9;
        p.fBackColor = 0xFFFFFF;
        // Modifiers 1 and 2 pass through as the form type; any other value becomes 0, which
        // InListForm tests for.
        p.fFormType = event->modifiers == 1 ? 1 : event->modifiers == 2 ? 2 : 0;
        // A message of -1 marks printing. The value is 0xFF for form types 1 and 2 and 0xFE for
        // type 0; both are non-zero, which is what CXArea tests.
        if (SInt32(event->message) == -1) p.fPrinting = p.fFormType ? 0xFF : 0xFE;
        // The table is the low word of `when`. For an external window `when` is -1, which makes
        // the table -1 too, so InitArea skips the field binding.
        p.fTable = SInt16(event->when & 0xFFFF);
        p.fExternalWindow = SInt32(event->when) == -1;
        HandleNewArea(&p, reference);
        break;
    }
    case kInitAreaX: {
        AreaParams p;
        BaseParams(p, name);
        const InitXStruct* x = reinterpret_cast<const InitXStruct*>(uintptr_t(event->message));
        if (x) {
            p.fHeaderWord1 = x->fHeaderWord1;
            p.fHeaderWord2 = x->fHeaderWord2;
            p.fHeaderByte1 = x->fHeaderByte1;
            p.fHeaderByte2 = x->fHeaderByte2;
            p.fForeColor = x->fForeColor;
            p.fBackColor = x->fBackColor;
            p.fProperties = reinterpret_cast<void*>(uintptr_t(x->fProperties));
            p.fPropertiesSize = x->fPropertiesSize;
            p.fFormType = x->fFormType;
            p.fPrinting = x->fPrinting;
            p.fPage = x->fPage;
            p.fTable = x->fTable;
            p.fDraggable = x->fDraggable != 0;
            // The record has one flag for both directions, but dropping also needs a version word
            // above 0x800.
            p.fDroppable = FourD::VersionWord() > 0x800 && x->fDraggable != 0;
        }
        p.fExternalWindow = SInt32(event->when) == -1;
        // A creation event without its record makes no area.
        if (x)
            HandleNewArea(&p, reference);
        else if (reference)
            *reference = nullptr;
        // Answered whether or not an area was made; the reference tells the host which.
        event->modifiers = kInitXAnswer;
        break;
    }
    case kCloseArea:
        if (reference && *reference) {
            CXArea* area = *reference;
            // Only a live area of this manager is deleted: a stale reference is forgotten.
            if (IsAnArea(area)) {
                // CloseArea runs while the area is still listed and whole. Unlinking comes before
                // the delete, so the list never holds a freed address.
                area->CloseArea();
                UnlinkArea(area);
                delete area;
            }
        }
        if (reference) *reference = nullptr;
        break;
    case kDrawStructure:
        event->message = kAreaAnswerDrewStructure;
        DoDrawStructure(rect, name, event->modifiers);
        break;
    case kAdvancedProperties:
        // Without support the event is left exactly as it came, modifiers included.
        if (SupportsAdvancedProperties())
            event->modifiers = UInt16(
                DoAdvancedProperties(reinterpret_cast<InitXStruct*>(uintptr_t(event->message)), name, rect));
        break;
    case kDisposeAdvancedProperties:
        if (SupportsAdvancedProperties())
            event->modifiers =
                UInt16(DisposeAdvancedProperties(reinterpret_cast<void*>(uintptr_t(event->message))));
        break;
    case kAdvancedSupported:
        event->message = SupportsAdvancedProperties() ? kAdvancedSupportedAnswer : 0;
        break;
    case kMenuIcon: {
        long id = GetMenuIconID();
        // An id of 0 means no icon and leaves the event unchanged. Otherwise the message repeats
        // 604 and `when` carries the id.
        if (id) {
            event->message = kMenuIcon;
            event->when = UInt32(id);
        }
        break;
    }
    case kDesignInit:
        DoDesignInit();
        break;
    default:
        // Events for an address that is not a live area of this manager are ignored.
        if (reference && *reference && IsAnArea(*reference)) (*reference)->HandleEvent(event, rect);
        break;
    }
}
