// Text Utilities of our platform layer: Munger and ReplaceText over handles, string comparison in the
// Mac character set (with or without case and diacritical marks), numbers as text, and dates as
// seconds since 1 January 1904 (local time, no time zone arithmetic).
#pragma once

#include "ToolboxBinding.h"

typedef const unsigned char* ConstStr15Param;
typedef SInt64 LongDateTime;

#pragma pack(push, 2)
union LongDateRec {
    struct {
        SInt16 era;
        SInt16 year;
        SInt16 month;
        SInt16 day;
        SInt16 hour;
        SInt16 minute;
        SInt16 second;
        SInt16 dayOfWeek; // 1 = Sunday
        SInt16 dayOfYear;
        SInt16 weekOfYear;
        SInt16 pm;
        SInt16 res1;
        SInt16 res2;
        SInt16 res3;
    } ld;
    SInt16 list[14];
};

struct DateTimeRec {
    SInt16 year;
    SInt16 month;
    SInt16 day;
    SInt16 hour;
    SInt16 minute;
    SInt16 second;
    SInt16 dayOfWeek;
};
#pragma pack(pop)

static_assert(sizeof(LongDateRec) == 28, "LongDateRec");
static_assert(sizeof(DateTimeRec) == 14, "DateTimeRec");

#define TB_FUNCTION TB_DECLARE
#include "lists/TextUtils.inc"
#undef TB_FUNCTION
