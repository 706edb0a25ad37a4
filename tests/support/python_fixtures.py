#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fixtures whose values come from Python, not from the program:

  tests/calendar/fixtures/clock-zoneinfo.txt  instants turned into local time by zoneinfo
  tests/front/fixtures/iso-values.txt         the values of -I for fixed clocks and day offsets

Dates from 15 October 1582 on are datetime's proleptic Gregorian dates
(date.fromordinal(n - 2) is the day of day number n), earlier ones the
Julian calendar's from the Julian Day Number formulas; ISO weeks are
isocalendar()'s and months' lengths calendar.monthrange()'s. Run it from the
top of the tree with Python 3.9 or later and the system's zoneinfo (tzdata).
"""
import calendar
import datetime
from zoneinfo import ZoneInfo

UTC = datetime.timezone.utc
FIRST_GREGORIAN = 577738  # 15 October 1582
JDN_OF_DAY_0 = 1721423


def julian_fields(n):
    """Year, month, day of day number n in the Julian calendar (Richards' algorithm)."""
    c = n + JDN_OF_DAY_0 + 32082
    d = (4 * c + 3) // 1461
    e = c - 1461 * d // 4
    m = (5 * e + 2) // 153
    return d - 4800 + m // 10, m + 3 - 12 * (m // 10), e - (153 * m + 2) // 5 + 1


def julian_day_number(y, m, d):
    """Day number of a Julian calendar date: the JDN formula, checked by its inverse."""
    n = 367 * y - (7 * (y + 5001 + (m - 9) // 7)) // 4 + (275 * m) // 9 + d + 1729777 - JDN_OF_DAY_0
    assert julian_fields(n) == (y, m, d)
    return n


def fields(n):
    if n >= FIRST_GREGORIAN:
        g = datetime.date.fromordinal(n - 2)
        return g.year, g.month, g.day
    return julian_fields(n)


def last_day(n):
    y, m, _ = fields(n)
    if (y, m) == (1582, 10):
        return 31  # the month's last day, though it had 21
    if n >= FIRST_GREGORIAN:
        return calendar.monthrange(y, m)[1]
    return [31, 29 if y % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]


def iso_week(n):
    # Day numbers 1 and 2 lie before datetime's first day: 400 years later
    # the weeks are the same (146097 days are 20871 weeks).
    lift = 0 if n >= 3 else 146097
    year, week, _ = datetime.date.fromordinal(n - 2 + lift).isocalendar()
    return f"{year - (400 if lift else 0):04d}-W{week:02d}"


def day_number(d):
    return d.toordinal() + 2


def utc_offset(offset):
    """+HHMM of an offset, truncated toward zero to whole minutes."""
    minutes = int(offset.total_seconds() / 60)
    sign = "-" if minutes < 0 else "+"
    return f"{sign}{abs(minutes) // 60:02d}{abs(minutes) % 60:02d}"


def clock_rows():
    """Instants on both sides of a change of summer time, and fractions of a second."""
    rows = [
        ("UTC", "2027-03-14T07:30:00", 0),
        ("America/New_York", "2027-03-14T06:30:00", 0),  # 01:30 EST
        ("America/New_York", "2027-03-14T07:30:00", 0),  # 03:30 EDT
        ("America/New_York", "2027-11-07T05:30:00", 0),  # 01:30 EDT
        ("America/New_York", "2027-11-07T06:30:00", 0),  # 01:30 EST, again
        ("Europe/Berlin", "2027-03-28T00:30:00", 0),
        ("Europe/Berlin", "2027-03-28T01:30:00", 0),
        ("Europe/Berlin", "2027-10-31T00:30:00", 0),
        ("Europe/Berlin", "2027-10-31T01:30:00", 0),
        ("Asia/Kolkata", "2027-01-02T05:14:19", 892000000),
        ("Asia/Kathmandu", "2027-01-02T05:14:19", 250700000),  # 250 ms, not 251
        ("America/St_Johns", "2027-03-14T05:29:00", 999999000),  # 999 ms
        ("America/St_Johns", "2027-03-14T05:31:00", 999999999),
        ("Australia/Lord_Howe", "2027-04-03T14:30:00", 42000000),
        ("Australia/Lord_Howe", "2027-04-03T15:30:00", 0),
        ("Australia/Lord_Howe", "2027-10-02T15:00:00", 0),
        ("Australia/Lord_Howe", "2027-10-02T16:00:00", 0),
        ("Pacific/Chatham", "2027-01-15T00:00:00", 0),
        ("Pacific/Chatham", "2027-06-15T00:00:00", 0),
        ("Pacific/Kiritimati", "2027-01-01T10:00:00", 0),  # 2 January already
        ("Pacific/Pago_Pago", "2027-01-01T10:00:00", 0),  # still 31 December
        # Offsets of the zones' local mean time, in seconds: truncated
        # toward zero, -4:56:02 is -0456.
        ("America/New_York", "1880-06-01T12:00:00", 0),
        ("Europe/Amsterdam", "1930-06-01T12:00:00", 0),
        ("Africa/Monrovia", "1960-06-01T12:00:00", 0),
    ]
    for zone, utc, nanos in rows:
        instant = datetime.datetime.fromisoformat(utc).replace(tzinfo=UTC)
        local = instant.astimezone(ZoneInfo(zone))
        yield zone, int(instant.timestamp()), nanos, local, nanos // 1000000, int(local.utcoffset().total_seconds())


def iso_rows():
    """(zone, local clock, milliseconds, -N) rows for -I."""
    berlin = "Europe/Berlin"
    rows = [(berlin, datetime.datetime(2026, 12, 28) + datetime.timedelta(days=i, hours=6, minutes=14, seconds=19), 892, 0)
            for i in range(8)]  # 2026-W53 to 2027-W01
    for y, m, d in [(2020, 12, 31), (2021, 1, 3), (2024, 12, 30), (2000, 2, 29), (2028, 2, 29), (2100, 2, 28), (2027, 4, 30)]:
        rows.append((berlin, datetime.datetime(y, m, d, 6, 14, 19), 892, 0))
    clock = datetime.datetime(2027, 1, 5, 14, 30, 0)
    here = day_number(clock.date())
    targets = [1, 2, 3, day_number(datetime.date(9999, 12, 31))]  # days 1 and 2 are in 0000-W52
    targets += [julian_day_number(1582, 10, 1), julian_day_number(1582, 10, 4)]
    targets += [day_number(datetime.date(1582, 10, d)) for d in (15, 31)]
    targets += [julian_day_number(1500, 2, 29), julian_day_number(1300, 2, 10), day_number(datetime.date(1700, 2, 2))]
    rows += [("UTC", clock, 0, target - here) for target in targets]
    times = [
        ("UTC", datetime.datetime(2027, 1, 2, 0, 0, 0), 0),
        ("Pacific/Kiritimati", datetime.datetime(2027, 1, 2, 23, 59, 59), 999),
        ("Asia/Kathmandu", datetime.datetime(2027, 1, 2, 12, 0, 0), 250),
        ("Asia/Kolkata", datetime.datetime(2027, 1, 2, 10, 44, 19), 42),
        ("America/New_York", datetime.datetime(2027, 3, 14, 1, 30, 0), 0),
        ("America/New_York", datetime.datetime(2027, 3, 14, 3, 30, 0), 0),
        ("America/St_Johns", datetime.datetime(2027, 1, 2, 6, 14, 19), 892),
        ("America/St_Johns", datetime.datetime(2027, 7, 2, 6, 14, 19), 892),
        ("Australia/Lord_Howe", datetime.datetime(2027, 1, 2, 6, 14, 19), 892),
        ("Australia/Lord_Howe", datetime.datetime(2027, 7, 2, 6, 14, 19), 892),
        ("Pacific/Chatham", datetime.datetime(2027, 1, 2, 6, 14, 19), 892),
        ("Pacific/Chatham", datetime.datetime(2027, 7, 2, 6, 14, 19), 892),
        ("Pacific/Pago_Pago", datetime.datetime(2027, 1, 2, 6, 14, 19), 892),
        ("America/New_York", datetime.datetime(1880, 6, 1, 7, 3, 58), 0),
        ("Africa/Monrovia", datetime.datetime(1960, 6, 1, 11, 15, 30), 0),
    ]
    rows += [(zone, local, ms, 0) for zone, local, ms in times]
    for zone, local, ms, offset in rows:
        aware = local.replace(tzinfo=ZoneInfo(zone))
        yield local, ms, int(aware.utcoffset().total_seconds()), offset, aware.utcoffset()


def main():
    with open("tests/calendar/fixtures/clock-zoneinfo.txt", "w") as out:
        out.write("# Instants as Python's zoneinfo turns them into local time (tests/support/python_fixtures.py):\n"
                  "# zone, seconds since 1970, nanoseconds; local year month day hour minute second,\n"
                  "# milliseconds, local time minus UTC in seconds.\n")
        for zone, seconds, nanos, local, ms, offset in clock_rows():
            out.write(f"{zone} {seconds} {nanos} {local:%Y %m %d %H %M %S} {ms} {offset}\n")
    with open("tests/front/fixtures/iso-values.txt", "w") as out:
        out.write("# The -I values by Python (tests/support/python_fixtures.py): the clock's local year month\n"
                  "# day hour minute second, milliseconds and UTC offset in seconds; the -N offset; then\n"
                  "# KVISODATE KVISOWEEK KVLASTDAY KVDAYNUM KVISOTIME KVSECOFDAY KVMSEC KVUTCOFFSET.\n")
        for local, ms, offset, days, delta in iso_rows():
            n = day_number(local.date()) + days
            y, m, d = fields(n)
            values = [f"{y:04d}-{m:02d}-{d:02d}", iso_week(n), str(last_day(n)), str(n),
                      f"{local:%H:%M:%S}", str(local.hour * 3600 + local.minute * 60 + local.second),
                      f"{ms:03d}", utc_offset(delta)]
            out.write(f"{local:%Y %m %d %H %M %S} {ms} {offset} {days} {' '.join(values)}\n")


if __name__ == "__main__":
    main()
