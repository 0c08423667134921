// Value formatting, the size of reals, and string comparison. The formats are the host's own and
// deliberately plain: decimal longints, %g reals, True/False, numbered date and time formats.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"

namespace kvh {

namespace {

constexpr SInt32 kTagReal = 0x7265616C; // 'real'

// Indexed by month minus one, so a date has to pass the range check in FormatDate before its month
// is looked up.
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// 0 = Sunday (Gregorian calendar).
int DayOfWeek(int day, int month, int year) {
    static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the year before, so a leap day affects only the
    // dates after it. For 1 March 2000 the sum is 2000 + 500 - 20 + 5 + 2 + 1 = 2488, and 2488 % 7
    // = 3, Wednesday.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

std::string FormatDate(const DateBlock& d, SInt64 format) {
    char b[96];
    bool valid = d.fMonth >= 1 && d.fMonth <= 12 && d.fDay >= 1 && d.fDay <= 31 && d.fYear > 0;
    bool longYear = format == 4 || format == 7;
    // The all-zero date is answered before the range check result is used, because it prints as
    // zeros in every format, even those that spell out a month.
    if (d.fDay == 0 && d.fMonth == 0 && d.fYear == 0) return longYear ? "00/00/0000" : "00/00/00";
    // Out-of-range dates fall back to digits here, which keeps the name lookups below within their
    // arrays. 5 March 2024 gives 03/05/24 in format 1 and 03/05/2024 in formats 4 and 7.
    if (!valid || format < 2 || longYear) {
        if (longYear)
            std::snprintf(b, sizeof b, "%02d/%02d/%04d", d.fMonth, d.fDay, d.fYear);
        else
            std::snprintf(b, sizeof b, "%02d/%02d/%02d", d.fMonth, d.fDay, d.fYear % 100);
        return b;
    }
    const char* month = kMonths[d.fMonth - 1];
    const char* day = kDays[DayOfWeek(d.fDay, d.fMonth, d.fYear)];
    switch (format) {
    case 2:
        std::snprintf(b, sizeof b, "%.3s, %.3s %d, %d", day, month, d.fDay, d.fYear);
        break;
    case 3:
        std::snprintf(b, sizeof b, "%s, %s %d, %d", day, month, d.fDay, d.fYear);
        break;
    case 5:
        std::snprintf(b, sizeof b, "%s %d, %d", month, d.fDay, d.fYear);
        break;
    // Formats above 7 land here too and print like format 6, for example "Mar 5, 2024".
    default:
        std::snprintf(b, sizeof b, "%.3s %d, %d", month, d.fDay, d.fYear);
        break; // 6
    }
    return b;
}

std::string Plural(long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// Hours are not wrapped at a day except in format 5: 93784 seconds give 26:03:04 by default but
// 2:03 AM in format 5. The sign is split off first, so the divisions work on a positive count.
std::string FormatTime(SInt32 seconds, SInt64 format) {
    char b[96];
    long s = std::labs(long(seconds));
    const char* sign = seconds < 0 ? "-" : "";
    long h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    switch (format) {
    case 2:
        std::snprintf(b, sizeof b, "%s%02ld:%02ld", sign, h, m);
        return b;
    case 3:
        return sign + Plural(h, "hour") + " " + Plural(m, "minute") + " " + Plural(sec, "second");
    case 4:
        return sign + Plural(h, "hour") + " " + Plural(m, "minute");
    case 5: {
        // Hours 0 and 12 both show as 12 on a twelve-hour clock; the AM or PM text tells them
        // apart.
        long h12 = h % 12 == 0 ? 12 : h % 12;
        std::snprintf(b, sizeof b, "%s%ld:%02ld %s", sign, h12, m, (h % 24) < 12 ? "AM" : "PM");
        return b;
    }
    default:
        std::snprintf(b, sizeof b, "%s%02ld:%02ld:%02ld", sign, h, m, sec);
        return b;
    }
}

// A boolean format "yes;no" names both texts; anything else gives True and False.
std::string FormatBoolean(bool value, const std::string& format) {
    size_t semi = format.find(';');
    // Only the first semicolon divides the format, so a later one stays in the text for false.
    if (semi != std::string::npos) return value ? format.substr(0, semi) : format.substr(semi + 1);
    return value ? "True" : "False";
}

} // namespace

SInt16 AnswerFormatValue(HostImpl&, CallFields& f, FDEngineBlock*) {
    // The string field carries the format in and the result out, so it is copied before anything
    // is written back.
    std::string format = FromPString(f.string);
    std::string out;
    char b[64];
    switch (f.param1) {
    case kKindLongint:
        out = std::to_string(f.longValue);
        break;
    case kKindBoolean:
        out = FormatBoolean(f.shortValue != 0, format);
        break;
    case kKindReal: {
        double v;
        std::memcpy(&v, f.real.bytes, sizeof v);
        std::snprintf(b, sizeof b, "%g", v);
        out = b;
        break;
    }
    case kKindDate:
        out = FormatDate(f.date, f.param2);
        break;
    case kKindTime:
        out = FormatTime(f.longValue, f.param2);
        break;
    case 0:
        out = FromPString(f.name);
        break;
    // An unknown kind returns before the string field is written, so the caller's format stays in
    // place.
    default:
        return -1;
    }
    ToPString(out, f.string, sizeof f.string);
    return noErr;
}

SInt16 AnswerRealSize(HostImpl&, CallFields& f, FDEngineBlock*) {
    if (f.longValue != kTagReal) return -1;
    f.shortValue = 8;
    return noErr;
}

// The host keeps reals as 8-byte doubles, so both directions leave the value as it is.
SInt16 AnswerSwapReal(HostImpl&, CallFields&, FDEngineBlock*) {
    return noErr;
}

// Both strings are folded before the comparison, so the flag tells only whether they fold alike,
// not which sorts first.
SInt16 AnswerCompareStrings(HostImpl&, CallFields& f, FDEngineBlock*) {
    f.flag = FoldMacRoman(FromPString(f.string)) == FoldMacRoman(FromPString(f.name)) ? 1 : 0;
    return noErr;
}

} // namespace kvh
