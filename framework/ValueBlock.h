// Conversions between the host's typed values (ValueBlock) and plain values: longints, reals, booleans,
// dates, times, texts and length-prefixed strings, with the named date and time formats of
// Value2String. Every conversion answers 0 or kValueKindErr for a kind it cannot take.
#pragma once

#include "framework/HostTypes.h"

enum { kValueKindErr = -1999 };

#pragma pack(push, 2)
// The value of a string variable (kind 24).
struct StringBlock {
    SInt16 fMaxLength;
    UInt8 fString[256];
};
#pragma pack(pop)
static_assert(sizeof(StringBlock) == 258, "string variable layout");

// Reals: truncation toward zero, as the processor's truncating conversion does (out of range: 0x80000000).
long REALToLong(REAL_U value);
short REALToShort(REAL_U value);
REAL_U LongToREAL(long value);
REAL_U ShortToREAL(short value);
double REALToDouble(const REAL_U& value);
REAL_U DoubleToREAL(double value);

// Dates and Mac long date-times (seconds since 1 January 1904).
void Date4D2LongDateTime(DateBlock* date, long long* seconds);
void LongDateTime2Date4D(long long seconds, DateBlock* date);

// Into a value; the block's kind, set by the caller, is the target.
short Long2ValueBlock(long value, ValueBlock* block);
short Time2ValueBlock(long seconds, ValueBlock* block);
short Boolean2ValueBlock(unsigned char value, ValueBlock* block);
short NativeReal2ValueBlock(double value, ValueBlock* block);
short REAL2ValueBlock(REAL_U value, ValueBlock* block);
short Text2ValueBlock(TextBlock* text, ValueBlock* block);
short Date2ValueBlock(DateBlock* date, ValueBlock* block);
short String2ValueBlock(StringBlock* string, ValueBlock* block);

// Out of a value (the output is cleared first).
short Value2Long(ValueBlock* block, long* value);
short Value2NativeReal(ValueBlock* block, double* value);
short Value2REAL(ValueBlock* block, REAL_U* value);
short Value2Boolean(ValueBlock* block, unsigned char* value);
short Value2Date(ValueBlock* block, DateBlock* date);

// Strings and texts; a format is a length-prefixed string, null or empty for none.
short TextToString(TextBlock* text, unsigned char* out, unsigned char* format);
void StringToText(unsigned char* string, TextBlock* text, unsigned char* format);
short Value2String(ValueBlock* block, unsigned char* out, unsigned char* format);
short Value2Text(ValueBlock* block, TextBlock* text, unsigned char* format);

// The numbers of the named formats (0 for none or an unknown one).
short DateFormatNumber(const unsigned char* format);
short TimeFormatNumber(const unsigned char* format);

short CoerseValueBlock(ValueBlock* source, ValueBlock* target);
// 0 when equal ignoring case and diacritical marks, otherwise non-zero.
short IUEqualStringPC(const unsigned char* pstring, const char* cstring);
// Releases what a value owns; arrays are left to CArray.
void FreeValueBlock(ValueBlock* block);
