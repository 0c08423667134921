// The movie area's stored properties: a block 4D keeps with the form, taken as the area takes it
// (header check, then every option read), packed again and read back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AtomContainers.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "movie/area/KavimoProps.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = TBMem_LiveHandles();
    if (size < size_t(kMinPropertiesContainerSize) || !IsPropertiesContainerBlock(data, long(size))) return 0;
    Handle h = fuzz::HandleOf(data, size);
    if (!h) return 0;
    KavimoProps props;
    CKavimoAreaProps::UnpackPropertiesFromContainer(QTAtomContainer(h), &props);
    if (props.eventMethod[0] > 31) __builtin_trap(); // the method's name is at most 31 characters

    // What the area stores again reads back as it was.
    CKavimoAreaProps::PackPropertiesIntoContainer(&props, QTAtomContainer(h));
    KavimoProps again;
    CKavimoAreaProps::UnpackPropertiesFromContainer(QTAtomContainer(h), &again);
    QTDisposeAtomContainer(QTAtomContainer(h));
    QTAtomContainer fresh = nullptr;
    if (CKavimoAreaProps::GetDefaultPropertiesContainer(&fresh) == noErr && fresh) {
        CKavimoAreaProps::PackPropertiesIntoContainer(&props, fresh);
        KavimoProps third;
        CKavimoAreaProps::UnpackPropertiesFromContainer(fresh, &third);
        if (std::memcmp(&props, &third, offsetof(KavimoProps, eventMethod)) != 0 ||
            std::memcmp(props.eventMethod, third.eventMethod, size_t(props.eventMethod[0]) + 1) != 0)
            __builtin_trap();
        QTDisposeAtomContainer(fresh);
    }
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
