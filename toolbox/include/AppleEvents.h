// Apple Event Manager of our platform layer: descriptors over handles, descriptor lists (what the
// Navigation Services replies hold), coercion between equal types, and a count of the high-level
// events handed to it.
#pragma once

#include "ToolboxBinding.h"

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;
typedef Handle AEDataStorage;

#pragma pack(push, 2)
struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
#pragma pack(pop)
typedef AEDesc AEDescList;
typedef AEDesc AEAddressDesc;

enum : DescType {
    typeNull = 0x6E756C6C,     // 'null'
    typeWildCard = 0x2A2A2A2A, // '****'
    typeAEList = 0x6C697374,   // 'list'
    typeFSS = 0x66737320,      // 'fss '
};

constexpr OSErr errAECoercionFail = -1700;
constexpr OSErr errAEDescNotFound = -1701;
constexpr OSErr errAEWrongDataType = -1703;
constexpr OSErr errAENotAEDesc = -1704;
constexpr OSErr errAEBadListItem = -1705;
constexpr OSErr errAEEventNotHandled = -1708;

#define TB_FUNCTION TB_DECLARE
#include "lists/AppleEvents.inc"
#undef TB_FUNCTION
