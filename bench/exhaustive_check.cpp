// SPDX-License-Identifier: MIT
// Date's conversions against a reference build of the calendar headers (an
// earlier commit's, in namespace kronvar_reference; exhaustive-check.sh
// makes it): every 32-bit day number to the fields, both views, the ISO
// week and the day of the year, and back; the fields of every day 1 to 31
// of every month of every year from -5879489 to 5879611 to a day number,
// checked and unchecked, in Date's calendar and in both proleptic ones;
// and 2^32 random triples of any month, day and year. Prints the first
// ten mismatches and the count of each part; exits 1 on any.
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "kronvar/date.h"
#include "reference/kronvar/date.h"

namespace {

using New = kronvar::Date;
using Old = kronvar_reference::Date;

std::atomic<std::uint64_t> mismatches{0};

void mismatch(const char* what, std::int64_t a, std::int64_t b, std::int64_t c) {
    if (++mismatches <= 10)
        std::printf("mismatch: %s at %" PRId64 " %" PRId64 " %" PRId64 "\n", what, a, b, c);
}

bool same(const kronvar::YearMonthDay& a, const kronvar_reference::YearMonthDay& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Runs body(first, last) over [from, to) in as many pieces as there are cores.
void inParallel(std::int64_t from, std::int64_t to,
                const std::function<void(std::int64_t, std::int64_t)>& body) {
    const std::int64_t workers = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t piece = (to - from + workers - 1) / workers;
    std::vector<std::thread> threads;
    for (std::int64_t first = from; first < to; first += piece)
        threads.emplace_back(body, first, std::min(first + piece, to));
    for (std::thread& t : threads) t.join();
}

void everyDayNumber() {
    inParallel(INT32_MIN, std::int64_t{INT32_MAX} + 1, [](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i < last; ++i) {
            const auto n = static_cast<std::int32_t>(i);
            const New a(n);
            const Old b(n);
            if (a.month != b.month || a.day != b.day || a.year != b.year) mismatch("fields of n", n, 0, 0);
            if (!same(a.julian(), b.julian()) || !same(a.gregorian(), b.gregorian()))
                mismatch("views of n", n, 0, 0);
            if (a.isoWeek() != b.isoWeek() || a.isoWeekYear() != b.isoWeekYear() ||
                a.dayOfYear() != b.dayOfYear())
                mismatch("ISO week or day of the year of n", n, 0, 0);
            if (New(a.month, a.day, a.year).getDayNumber() != n) mismatch("round trip of n", n, 0, 0);
        }
    });
}

void everyYearMonthDay() {
    inParallel(-5879489, 5879611 + 1, [](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i < last; ++i) {
            const auto y = static_cast<std::int32_t>(i);
            for (int m = 1; m <= 12; ++m) {
                for (int d = 1; d <= 31; ++d) {
                    const auto month = static_cast<New::Month>(m);
                    if (New(month, d, y).getDayNumber() != Old(month, d, y).getDayNumber())
                        mismatch("day number of y m d", y, m, d);
                    const auto a = New::fromYearMonthDay(y, m, d);
                    const auto b = Old::fromYearMonthDay(y, m, d);
                    if (a.has_value() != b.has_value() || (a && a->getDayNumber() != b->getDayNumber()))
                        mismatch("fromYearMonthDay", y, m, d);
                    const auto aj = New::fromJulian(y, m, d), ag = New::fromGregorian(y, m, d);
                    const auto bj = Old::fromJulian(y, m, d), bg = Old::fromGregorian(y, m, d);
                    if (aj.has_value() != bj.has_value() ||
                        (aj && aj->getDayNumber() != bj->getDayNumber()) ||
                        ag.has_value() != bg.has_value() || (ag && ag->getDayNumber() != bg->getDayNumber()))
                        mismatch("fromJulian or fromGregorian", y, m, d);
                }
            }
        }
    });
}

void randomTriples() {
    inParallel(0, std::int64_t{1} << 32, [](std::int64_t first, std::int64_t last) {
        std::mt19937_64 random(static_cast<std::uint64_t>(first));
        for (std::int64_t i = first; i < last; ++i) {
            const std::uint64_t r = random();
            const auto m = static_cast<New::Month>(r >> 56);
            const auto d = static_cast<std::int32_t>(r);
            // Years of every size: all 32 bits, or within 2^k of 0.
            const auto y = static_cast<std::int32_t>(static_cast<std::int32_t>(r >> 24) >> (r >> 32 & 31));
            if (New(m, d, y).getDayNumber() != Old(m, d, y).getDayNumber())
                mismatch("day number of m d y", m, d, y);
        }
    });
}

}  // namespace

int main() {
    everyDayNumber();
    std::printf("every 32-bit day number: %" PRIu64 " mismatches\n", mismatches.load());
    const std::uint64_t before = mismatches;
    everyYearMonthDay();
    std::printf("every day 1 to 31 of every month of the years -5879489 to 5879611: %" PRIu64 " mismatches\n",
                mismatches - before);
    const std::uint64_t beforeRandom = mismatches;
    randomTriples();
    std::printf("2^32 random month, day and year triples: %" PRIu64 " mismatches\n",
                mismatches - beforeRandom);
    return mismatches == 0 ? 0 : 1;
}
