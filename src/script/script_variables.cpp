// SPDX-License-Identifier: MIT
#include "script/script_variables.h"

#include "script/date_format.h"
#include "script/decimal.h"

namespace kronvar {
namespace {

// Local time minus UTC as +HHMM or -HHMM, truncated toward zero to whole
// minutes, as the seconds of a time are: -4:56:02 is -0456, and an
// offset under a minute is +0000.
std::string utcOffsetText(std::int32_t seconds) {
    const std::int64_t minutes = seconds / 60;
    const std::int64_t size = minutes < 0 ? -minutes : minutes;
    std::string text(1, minutes < 0 ? '-' : '+');
    appendDecimal(text, size / 60, 2);
    appendDecimal(text, size % 60, 2);
    return text;
}

}  // namespace

std::vector<Variable> scriptVariables(const Settings& s, const Date& day, const ClockReading& now) {
    std::vector<Variable> all;
    const auto add = [&all](std::string_view name, std::string value) {
        all.push_back({name, std::move(value)});
    };
    add("KVDATE", formatDate(s.dateFormat, s.separator, day));
    if (s.monthNames && s.longNames) add("KVMONTHL", format(day, "%B"));
    if (s.monthNames && s.shortNames) add("KVMONTHS", format(day, "%b"));
    if (s.dayNames && s.longNames) add("KVDAYL", format(day, "%A"));
    if (s.dayNames && s.shortNames) add("KVDAYS", format(day, "%a"));
    if (s.weekdayNumber) add("KVDOW", decimal(day.dayOfWeek()));
    if (s.dayOfYearNumber) add("KVDOY", decimal(day.dayOfYear()));
    if (s.fidoDayOfYear) {
        // Three digits; the short form drops the first of them.
        const std::string fido = decimal(day.dayOfYear(), 3);
        add("KVFFDOY", fido);
        add("KVFDOY", fido.substr(1));
    }
    add("KVDAY", decimal(day.day));
    add("KVMONTH", decimal(day.month));
    add("KVYEAR", decimal(day.year));
    if (s.timeOfDay) {
        const std::tm& t = now.local;
        // The 12-hour clock reads 12 for the hours 0 and 12.
        const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        add("KVHOUR", decimal(s.twelveHour ? hour12 : t.tm_hour, 2));
        add("KVMINUTE", decimal(t.tm_min, 2));
        if (s.seconds) add("KVSECONDS", decimal(t.tm_sec, 2));
        if (s.twelveHour) add("KVAMPM", t.tm_hour < 12 ? "AM" : "PM");
    }
    if (s.isoValues) {
        // ISO 8601's forms, of the date in the calendar's own view (Julian
        // before 15 October 1582) and of its proleptic Gregorian week.
        add("KVISODATE", day.toString());
        add("KVISOWEEK", decimal(day.isoWeekYear(), 4) + "-W" + decimal(day.isoWeek(), 2));
        add("KVLASTDAY", decimal(day.lastDayOfMonth()));
        add("KVDAYNUM", decimal(day.getDayNumber()));
        if (s.timeOfDay) {
            const std::tm& t = now.local;
            add("KVISOTIME", decimal(t.tm_hour, 2) + ':' + decimal(t.tm_min, 2) + ':' + decimal(t.tm_sec, 2));
            add("KVSECOFDAY",
                decimal(std::int64_t{t.tm_hour} * 3600 + std::int64_t{t.tm_min} * 60 + t.tm_sec));
            add("KVMSEC", decimal(now.millisecond, 3));
            add("KVUTCOFFSET", utcOffsetText(now.utcOffset));
        }
    }
    return all;
}

}  // namespace kronvar
