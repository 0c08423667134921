// Descriptors hold their data in a handle. A list's handle holds its items one after the other, each
// as its type, its big-endian data size and its data; reads are bounded by the handle's size.
#include "AppleEvents.h"

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/ByteOrder.h"

namespace {

// Builds, reads, copies and disposes of Apple event descriptors, and counts the events handed in
// for processing. List calls unpack the whole handle into a vector of items and work on that; a
// change packs the vector back into the same handle. Descriptors own their handles, so a caller
// ends each one with AEDisposeDesc. The event count is the only state kept here.
long gProcessedEvents = 0;

struct Item {
    DescType type;
    std::vector<uint8_t> data;
};

// False means the descriptor is no list or its bytes do not parse; items may then hold those read
// before the fault. A list without a handle is a valid empty list.
bool ReadItems(const AEDescList* list, std::vector<Item>* items) {
    items->clear();
    if (!list || list->descriptorType != typeAEList) return false;
    if (!list->dataHandle) return true;
    if (!IsHandleValid(list->dataHandle)) return false;
    Size size = GetHandleSize(list->dataHandle);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*list->dataHandle);
    Size at = 0;
    // Each item has an 8-byte header, so one with 4 bytes of data advances the offset by 12.
    while (at + 8 <= size) {
        Item item;
        item.type = tb::ReadBE32(p + at);
        Size n = Size(tb::ReadBE32(p + at + 4));
        // The claimed size is compared with the bytes left by subtraction, since adding it to the
        // offset could overflow.
        if (n < 0 || n > size - at - 8) return false;
        item.data.assign(p + at + 8, p + at + 8 + n);
        items->push_back(item);
        at += 8 + n;
    }
    // One to seven bytes left over cannot form a header and make the list malformed.
    return at == size;
}

// Packs the items into one buffer first, then creates the handle or resizes the existing one, so
// the list keeps its handle across changes.
OSErr WriteItems(AEDescList* list, const std::vector<Item>& items) {
    std::vector<uint8_t> bytes;
    for (const Item& item : items) {
        tb::AppendBE32(bytes, item.type);
        tb::AppendBE32(bytes, uint32_t(item.data.size()));
        tb::AppendBytes(bytes, item.data.data(), item.data.size());
    }
    if (!list->dataHandle) {
        list->dataHandle = NewHandle(Size(bytes.size()));
        if (!list->dataHandle) return MemError();
    } else {
        SetHandleSize(list->dataHandle, Size(bytes.size()));
        if (OSErr error = MemError()) return error;
    }
    if (!bytes.empty()) std::memcpy(*list->dataHandle, bytes.data(), bytes.size());
    return noErr;
}

} // namespace

// The result is made an empty typeNull descriptor before the other checks and takes its real type
// last, so a failure leaves nothing to dispose of. Zero bytes of data give a typed descriptor with
// a null handle.
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result) {
    if (!result) return paramErr;
    result->descriptorType = typeNull;
    result->dataHandle = nullptr;
    if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
    if (dataSize > 0) {
        Handle h = NewHandle(dataSize);
        if (!h) return MemError();
        std::memcpy(*h, dataPtr, size_t(dataSize));
        result->dataHandle = h;
    }
    result->descriptorType = typeCode;
    return noErr;
}

// No handle is allocated here; the first AEPutPtr makes it.
OSErr AECreateList(const void*, Size, Boolean isRecord, AEDescList* resultList) {
    if (!resultList) return paramErr;
    resultList->descriptorType = typeNull;
    resultList->dataHandle = nullptr;
    if (isRecord) return paramErr; // records are not needed by anything here
    resultList->descriptorType = typeAEList;
    return noErr;
}

OSErr AEPutPtr(AEDescList* theAEDescList, long index, DescType typeCode, const void* dataPtr, Size dataSize) {
    std::vector<Item> items;
    if (!ReadItems(theAEDescList, &items)) return errAENotAEDesc;
    if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
    // The data is copied into the item before the list's handle is resized, so dataPtr may point
    // into that handle.
    Item item{typeCode, {}};
    if (dataSize > 0)
        item.data.assign(static_cast<const uint8_t*>(dataPtr),
                         static_cast<const uint8_t*>(dataPtr) + dataSize);
    // Index 0 (or past the end) appends; an index in the list replaces that item.
    if (index <= 0 || size_t(index) > items.size())
        items.push_back(item);
    else
        items[size_t(index - 1)] = item;
    return WriteItems(theAEDescList, items);
}

OSErr AECountItems(const AEDescList* theAEDescList, long* theCount) {
    if (!theCount) return paramErr;
    *theCount = 0;
    std::vector<Item> items;
    if (!ReadItems(theAEDescList, &items)) return errAEWrongDataType;
    *theCount = long(items.size());
    return noErr;
}

// Indexes count from 1. The type must match exactly unless the wildcard is asked for.
OSErr AEGetNthPtr(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
    std::vector<Item> items;
    if (!ReadItems(theAEDescList, &items)) return errAEWrongDataType;
    if (index < 1 || size_t(index) > items.size()) return errAEBadListItem;
    const Item& item = items[size_t(index - 1)];
    if (desiredType != typeWildCard && desiredType != item.type) return errAECoercionFail;
    if (theAEKeyword) *theAEKeyword = 0;
    if (typeCode) *typeCode = item.type;
    // The full size is reported even when the copy is cut short: a 10-byte item read with a
    // maximum of 4 copies 4 bytes and reports 10.
    if (actualSize) *actualSize = Size(item.data.size());
    if (maximumSize > 0 && dataPtr)
        std::memcpy(dataPtr, item.data.data(), std::min(size_t(maximumSize), item.data.size()));
    return noErr;
}

OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result) {
    if (!theAEDesc || !result) return paramErr;
    result->descriptorType = typeNull;
    result->dataHandle = nullptr;
    // Only the identity coercion exists: a descriptor of another type cannot become this one.
    if (theAEDesc->descriptorType != toType && toType != typeWildCard) return errAECoercionFail;
    Handle copy = theAEDesc->dataHandle;
    if (copy) {
        if (!IsHandleValid(copy)) return errAENotAEDesc;
        // HandToHand replaces the handle in copy with a new duplicate, so source and result own
        // separate data.
        if (HandToHand(&copy) != noErr) return MemError();
    }
    // The source's type is used because toType may be the wildcard.
    result->descriptorType = theAEDesc->descriptorType;
    result->dataHandle = copy;
    return noErr;
}

// Clearing the fields makes a second call on the same descriptor harmless.
OSErr AEDisposeDesc(AEDesc* theAEDesc) {
    if (!theAEDesc) return paramErr;
    if (theAEDesc->dataHandle && IsHandleValid(theAEDesc->dataHandle)) DisposeHandle(theAEDesc->dataHandle);
    theAEDesc->descriptorType = typeNull;
    theAEDesc->dataHandle = nullptr;
    return noErr;
}

// No handler is ever looked up: the event is counted and reported as not handled.
OSErr AEProcessAppleEvent(const EventRecord* theEventRecord) {
    if (!theEventRecord) return paramErr;
    ++gProcessedEvents;
    return errAEEventNotHandled;
}

long TBAE_ProcessedEvents(void) {
    return gProcessedEvents;
}

namespace tb {
void ResetAppleEvents() {
    gProcessedEvents = 0;
}
} // namespace tb
