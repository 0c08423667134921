// Text Utilities: search and replace inside handles, Mac-character-set comparisons and the calendar.
#include "TextUtils.h"

#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "MacMemory.h"

namespace {

// Mac Roman letters 0x80 to 0xFF: the upper-case form and the letter without its diacritical mark
// (0 where the character is not a letter with another form).
struct MacLetter {
    UInt8 code;
    UInt8 upper;
    UInt8 base;
};

const MacLetter kMacLetters[] = {
    {0x80, 0x80, 'A'}, {0x81, 0x81, 'A'}, {0x82, 0x82, 'C'}, {0x83, 0x83, 'E'}, {0x84, 0x84, 'N'},
    {0x85, 0x85, 'O'}, {0x86, 0x86, 'U'}, {0x87, 0xE7, 'a'}, {0x88, 0xCB, 'a'}, {0x89, 0xE5, 'a'},
    {0x8A, 0x80, 'a'}, {0x8B, 0xCC, 'a'}, {0x8C, 0x81, 'a'}, {0x8D, 0x82, 'c'}, {0x8E, 0x83, 'e'},
    {0x8F, 0xE9, 'e'}, {0x90, 0xE6, 'e'}, {0x91, 0xE8, 'e'}, {0x92, 0xEA, 'i'}, {0x93, 0xED, 'i'},
    {0x94, 0xEB, 'i'}, {0x95, 0xEC, 'i'}, {0x96, 0x84, 'n'}, {0x97, 0xEE, 'o'}, {0x98, 0xF1, 'o'},
    {0x99, 0xEF, 'o'}, {0x9A, 0x85, 'o'}, {0x9B, 0xCD, 'o'}, {0x9C, 0xF2, 'u'}, {0x9D, 0xF4, 'u'},
    {0x9E, 0xF3, 'u'}, {0x9F, 0x86, 'u'}, {0xAE, 0xAE, 0},   {0xAF, 0xAF, 'O'}, {0xBE, 0xAE, 0},
    {0xBF, 0xAF, 'o'}, {0xCB, 0xCB, 'A'}, {0xCC, 0xCC, 'A'}, {0xCD, 0xCD, 'O'}, {0xCE, 0xCE, 0},
    {0xCF, 0xCE, 0},   {0xD8, 0xD9, 'y'}, {0xD9, 0xD9, 'Y'}, {0xE5, 0xE5, 'A'}, {0xE6, 0xE6, 'E'},
    {0xE7, 0xE7, 'A'}, {0xE8, 0xE8, 'E'}, {0xE9, 0xE9, 'E'}, {0xEA, 0xEA, 'I'}, {0xEB, 0xEB, 'I'},
    {0xEC, 0xEC, 'I'}, {0xED, 0xED, 'I'}, {0xEE, 0xEE, 'O'}, {0xEF, 0xEF, 'O'}, {0xF1, 0xF1, 'O'},
    {0xF2, 0xF2, 'U'}, {0xF3, 0xF3, 'U'}, {0xF4, 0xF4, 'U'}, {0xF5, 'I', 'i'},
};

struct FoldTables {
    UInt8 upper[256];
    UInt8 strip[256];
    // Both tables start with each code standing for itself, so bytes without a rule below pass
    // through unchanged.
    FoldTables() {
        for (int c = 0; c < 256; c++)
            upper[c] = strip[c] = UInt8(c);
        for (int c = 'a'; c <= 'z'; c++)
            upper[c] = UInt8(c - 'a' + 'A');
        for (const MacLetter& l : kMacLetters) {
            upper[l.code] = l.upper;
            // A base of 0 keeps the identity entry, so stripping leaves that character as it is.
            if (l.base) strip[l.code] = l.base;
        }
    }
};

// The tables are built on the first call and shared by all later ones.
const FoldTables& Tables() {
    static const FoldTables tables;
    return tables;
}

// With both flags false, 0x8E is stripped to 'e' and then raised to 'E', so it equals a plain 'e'.
// With only diacSensitive set it becomes 0x83 and stays different from 'E'.
UInt8 Fold(UInt8 c, Boolean caseSensitive, Boolean diacSensitive) {
    const FoldTables& t = Tables();
    if (!diacSensitive) c = t.strip[c];
    if (!caseSensitive) c = t.upper[c];
    return c;
}

// Replaces `count` bytes at `at` of a handle by `length` bytes; the handle is unchanged on failure.
OSErr Splice(Handle h, long at, long count, const void* bytes, long length) {
    long size = GetHandleSize(h);
    std::vector<char> copy;
    try {
        // The new bytes may lie inside the same handle, so they are copied before the block is
        // resized or shifted.
        copy.assign(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + length);
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    long tail = size - at - count;
    // Growing needs the room before the tail can move up. Replacing 2 bytes at 1 by 4 in a block
    // of 6 resizes to 8 and moves the 3 tail bytes from 3 to 5. If the resize fails, nothing has
    // moved yet.
    if (length > count) {
        SetHandleSize(h, size - count + length);
        if (OSErr err = MemError()) return err;
        std::memmove(*h + at + length, *h + at + count, size_t(tail));
    } else if (length < count) {
        // Shrinking goes the other way round: the tail moves down first, because the resize would
        // cut it off.
        std::memmove(*h + at + length, *h + at + count, size_t(tail));
        SetHandleSize(h, size - count + length);
    }
    if (length > 0) std::memcpy(*h + at, copy.data(), size_t(length));
    return noErr;
}

long Find(Handle h, long from, const void* pattern, long length) {
    long size = GetHandleSize(h);
    // A start too close to the end for a whole pattern makes no comparison and answers -1.
    for (long i = from; i + length <= size; i++)
        if (std::memcmp(*h + i, pattern, size_t(length)) == 0) return i;
    return -1;
}

} // namespace

// Finds a range, then replaces it, and answers the position after the new bytes. In "abcabc",
// searching from 1 for "bc" and putting "X" finds 1 and returns 2. Negative results mean not found
// or an error.
long Munger(Handle h, long offset, const void* ptr1, long len1, const void* ptr2, long len2) {
    if (!h) return nilHandleErr;
    long size = GetHandleSize(h);
    if (offset < 0 || offset > size) return -1;
    long at = offset;
    long count = 0;
    if (!ptr1) {
        // Without a pattern the range is simply len1 bytes at the offset; a negative or too large
        // length reaches to the end.
        count = (len1 < 0 || len1 > size - offset) ? size - offset : len1;
    } else if (len1 > 0) {
        at = Find(h, offset, ptr1, len1);
        if (at < 0) return -1;
        // A pattern with len1 of 0 skips this branch and leaves an empty range at the offset, so
        // the replacement is inserted there.
        count = len1;
    } else if (len1 < 0) {
        return -1;
    }
    // A null replacement makes this a pure search. A non-null one with length 0 deletes the range
    // instead.
    if (!ptr2) return at;
    if (len2 < 0) len2 = 0;
    if (OSErr err = Splice(h, at, count, ptr2, len2)) return err;
    return at + len2;
}

// Builds the new text apart from the handle in one pass and stores it at the end, so baseText
// keeps its contents if memory runs out on the way.
short ReplaceText(Handle baseText, Handle substitutionText, ConstStr15Param key) {
    if (!baseText || !substitutionText) return nilHandleErr;
    if (!key || key[0] == 0 || key[0] > 15) return paramErr;
    long size = GetHandleSize(baseText);
    long keyLength = key[0];
    std::vector<char> result;
    long replaced = 0;
    try {
        // A copy of its own lets both parameters be the same handle.
        std::vector<char> substitution(*substitutionText,
                                       *substitutionText + GetHandleSize(substitutionText));
        const char* text = *baseText;
        long i = 0;
        while (i < size) {
            if (i + keyLength <= size && std::memcmp(text + i, key + 1, size_t(keyLength)) == 0) {
                result.insert(result.end(), substitution.begin(), substitution.end());
                // The scan continues after the match in the original text, so matches do not
                // overlap and inserted text is not searched. Replacing "aa" by "b" in "aaa" gives
                // "ba" and a count of 1.
                i += keyLength;
                replaced++;
            } else {
                result.push_back(text[i++]);
            }
        }
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    if (replaced == 0) return 0;
    SetHandleSize(baseText, long(result.size()));
    if (OSErr err = MemError()) return err;
    if (!result.empty()) std::memcpy(*baseText, result.data(), result.size());
    // Negative results are errors, so the count is held at 32767; 40000 replacements are still all
    // made.
    return short(replaced > 0x7FFF ? 0x7FFF : replaced);
}

Boolean EqualString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive,
                    Boolean diacSensitive) {
    // Folding turns one byte into one byte, so strings of different length can never become equal.
    if (str1[0] != str2[0]) return false;
    for (int i = 1; i <= str1[0]; i++)
        if (Fold(str1[i], caseSensitive, diacSensitive) != Fold(str2[i], caseSensitive, diacSensitive))
            return false;
    return true;
}

short RelString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive, Boolean diacSensitive) {
    int shorter = str1[0] < str2[0] ? str1[0] : str2[0];
    for (int i = 1; i <= shorter; i++) {
        UInt8 a = Fold(str1[i], caseSensitive, diacSensitive);
        UInt8 b = Fold(str2[i], caseSensitive, diacSensitive);
        if (a != b) return a < b ? -1 : 1;
    }
    // Up to the shorter length the strings are equal, so the shorter one sorts first: "ab" against
    // "abc" gives -1.
    if (str1[0] == str2[0]) return 0;
    return str1[0] < str2[0] ? -1 : 1;
}

void UpperString(StringPtr theString, Boolean diacSensitive) {
    for (int i = 1; i <= theString[0]; i++)
        theString[i] = Fold(theString[i], false, diacSensitive);
}

void NumToString(long theNum, StringPtr theString) {
    char digits[16];
    unsigned long magnitude =
        theNum < 0 ? 0UL - static_cast<unsigned long>(theNum) : static_cast<unsigned long>(theNum);
    int n = 0;
    // The digits come out lowest first and are turned round below: -42 collects '2', '4' and ends
    // as length 3 with "-42". Testing at the end of the loop gives 0 its one digit.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    if (theNum < 0) theString[++length] = '-';
    while (n > 0)
        theString[++length] = UInt8(digits[--n]);
    theString[0] = UInt8(length);
}

void StringToNum(ConstStr255Param theString, long* theNum) {
    int i = 1;
    bool negative = false;
    if (i <= theString[0] && (theString[i] == '-' || theString[i] == '+')) negative = theString[i++] == '-';
    unsigned long value = 0;
    // Reading stops at the first byte that is not a digit, so "12a" gives 12, and an empty string
    // or a lone sign gives 0.
    for (; i <= theString[0] && theString[i] >= '0' && theString[i] <= '9'; i++)
        value = value * 10 + unsigned(theString[i] - '0');
    *theNum = static_cast<long>(negative ? 0UL - value : value);
}

// The calendar: proleptic Gregorian, days counted from 1 January 1904 (a Friday).

namespace {

// Rounds towards minus infinity where C++ division rounds towards zero: -1 by 86400 gives -1, not
// 0. This keeps remainders non-negative for dates before the epoch.
SInt64 FloorDiv(SInt64 a, SInt64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Answers days relative to 1 January 1970. The month must be 1 to 12, but the day may be out of
// range because it is only added.
SInt64 DaysFromCivil(SInt64 y, SInt64 m, SInt64 d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    SInt64 era = FloorDiv(y, 400);
    SInt64 yoe = y - era * 400;
    // March becomes month 0 and February 11. The formula gives the days before each month: 0 for
    // March, 155 / 5 = 31 for April.
    SInt64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    SInt64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days, so the calculation within an era is the same for each
    // one.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(SInt64 z, SInt64* y, SInt64* m, SInt64* d) {
    z += 719468;
    SInt64 era = FloorDiv(z, 146097);
    SInt64 doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. On an era's last day, 146096 - 100 + 4 - 1 =
    // 145999 gives year 399 and not 400.
    SInt64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    SInt64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months again count from March; 10 and 11 are January and February, which is why the civil
    // year below goes up by one for them.
    SInt64 mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

// This is -24107; subtracting it makes 1 January 1904 day 0.
const SInt64 kEpochDays = DaysFromCivil(1904, 1, 1);

SInt64 ToSeconds(SInt64 year, SInt64 month, SInt64 day, SInt64 hour, SInt64 minute, SInt64 second) {
    // Months out of 1 to 12 carry into the year; days, hours, minutes and seconds simply add up.
    SInt64 m0 = month - 1;
    // Month 14 of 2000 becomes February 2001, and month 0 becomes December of the year before. The
    // year is adjusted first because the next line reduces m0.
    year += FloorDiv(m0, 12);
    m0 -= FloorDiv(m0, 12) * 12;
    SInt64 days = DaysFromCivil(year, m0 + 1, 1) + (day - 1) - kEpochDays;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

void LongDateToSeconds(const LongDateRec* lDate, LongDateTime* lSecs) {
    const auto& d = lDate->ld;
    *lSecs = ToSeconds(d.year, d.month, d.day, d.hour, d.minute, d.second);
}

void LongSecondsToDate(const LongDateTime* lSecs, LongDateRec* lDate) {
    // Seconds before 1904 work as well: -1 gives day -1 with 86399 seconds left, which is 23:59:59
    // on 31 December 1903.
    SInt64 days = FloorDiv(*lSecs, 86400);
    SInt64 rest = *lSecs - days * 86400;
    SInt64 y, m, d;
    CivilFromDays(days + kEpochDays, &y, &m, &d);
    // Clears the whole record, so parts not set below do not keep the caller's old contents.
    std::memset(lDate, 0, sizeof *lDate);
    auto& r = lDate->ld;
    r.year = SInt16(y);
    r.month = SInt16(m);
    r.day = SInt16(d);
    r.hour = SInt16(rest / 3600);
    r.minute = SInt16(rest / 60 % 60);
    r.second = SInt16(rest % 60);
    // Sunday is 1. Day 0 gives 5 + 1 = 6, a Friday, and the floored remainder keeps days before
    // 1904 within 1 to 7.
    r.dayOfWeek = SInt16((days + 5) - FloorDiv(days + 5, 7) * 7 + 1);
    r.dayOfYear = SInt16(days + kEpochDays - DaysFromCivil(y, 1, 1) + 1);
    // Weeks are blocks of seven days from 1 January, whatever its weekday: day 7 is in week 1 and
    // day 8 in week 2.
    r.weekOfYear = SInt16((r.dayOfYear - 1) / 7 + 1);
    r.pm = r.hour >= 12;
}

void DateToSeconds(const DateTimeRec* d, unsigned long* secs) {
    *secs = static_cast<unsigned long>(ToSeconds(d->year, d->month, d->day, d->hour, d->minute, d->second));
}

void SecondsToDate(unsigned long secs, DateTimeRec* d) {
    LongDateTime seconds = LongDateTime(secs);
    LongDateRec date;
    LongSecondsToDate(&seconds, &date);
    d->year = date.ld.year;
    d->month = date.ld.month;
    d->day = date.ld.day;
    d->hour = date.ld.hour;
    d->minute = date.ld.minute;
    d->second = date.ld.second;
    d->dayOfWeek = date.ld.dayOfWeek;
}

void GetDateTime(unsigned long* secs) {
    std::time_t now = std::time(nullptr);
    // The clock is converted to local time before counting, so the seconds since 1904 express
    // local time and not UTC.
    const std::tm* local = std::localtime(&now);
    if (!local) {
        *secs = 0;
        return;
    }
    *secs = static_cast<unsigned long>(ToSeconds(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                                                 local->tm_hour, local->tm_min, local->tm_sec));
}

short IUEqualString(ConstStr255Param aStr, ConstStr255Param bStr) {
    // The result is reversed compared with EqualString: 0 means equal. Case and diacritical marks
    // are ignored.
    return EqualString(aStr, bStr, false, false) ? 0 : 1;
}
