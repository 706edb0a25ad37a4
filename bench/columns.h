// SPDX-License-Identifier: MIT
// The columns of dates both sides convert, the conversions of each side, and
// one pass over a column for each way of calling them, shared by the
// benchmark and by the instruction counts (conversion_cost.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "kronvar/date.h"

namespace bench {

using kronvar::Date;
namespace chr = std::chrono;

constexpr std::size_t columnLength = std::size_t{1} << 16;

struct Column {
    std::vector<Date> fields;                // month, day, year
    std::vector<std::int32_t> dayNumbers;    // of the same dates
    std::vector<chr::year_month_day> civil;  // the same days for <chrono>
    std::vector<chr::sys_days> days;         // and their day counts
};

inline void add(Column& c, const Date& date) {
    c.fields.push_back(date);
    c.dayNumbers.push_back(date.getDayNumber());
    const chr::year_month_day civil{date.toSysDays()};
    c.civil.push_back(civil);
    c.days.push_back(chr::sys_days{civil});
}

// Days drawn at random from years [first, last]; `sorted`: consecutive days
// from a random one, wrapping inside the range.
inline Column makeColumn(int first, int last, bool sorted = false) {
    std::mt19937_64 random(20261224);
    const std::int32_t lo = Date(1, 1, first).getDayNumber(), hi = Date(12, 31, last).getDayNumber();
    std::uniform_int_distribution<std::int32_t> pick(lo, hi);
    Column c;
    std::int32_t n = pick(random);
    for (std::size_t i = 0; i < columnLength; ++i) {
        add(c, Date(sorted ? n : pick(random)));
        if (++n > hi) n = lo;
    }
    return c;
}

// The years 1 to 9999 column with 1 in 100 dates, at random places, far
// outside the usual ones: days below 1 or beyond 2^22, years beyond 5
// million or below 1; day numbers below 1 or beyond 2 * 10^9. Each
// conversion takes them the way it takes every other value, and this
// column shows that they cost no more.
inline Column makeFarValuesColumn() {
    Column c = makeColumn(1, 9999);
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::size_t> where(0, columnLength - 1);
    std::uniform_int_distribution<int> kind(0, 3);
    for (std::size_t k = 0; k < columnLength / 100; ++k) {
        const std::size_t i = where(random);
        Date& f = c.fields[i];
        switch (kind(random)) {
        case 0: f.day = -f.day; break;
        case 1: f.day += 1 << 22; break;
        case 2: f.year += 5000000; break;
        default: f.year = -f.year; break;
        }
        c.dayNumbers[i] = i % 2 ? -c.dayNumbers[i] : c.dayNumbers[i] + 2000000000;
    }
    return c;
}

enum ColumnKind { years1To9999, years1600To9999, years1970To2100, sorted1970To2100, farValues, columnKinds };
inline const char* const columnNames[columnKinds] = {"random 1-9999", "random 1600-9999", "random 1970-2100",
                                                     "sorted 1970-2100", "1% far values"};

// Each column, and an equal copy of it in memory of its own: the same
// conversions over the copy measure what the machine alone moves.
inline const Column& column(ColumnKind kind, bool copy = false) {
    static const auto make = [] {
        return std::vector<Column>{makeColumn(1, 9999), makeColumn(1600, 9999), makeColumn(1970, 2100),
                                   makeColumn(1970, 2100, true), makeFarValuesColumn()};
    };
    static const std::vector<Column> columns[2] = {make(), make()};
    return columns[copy ? 1 : 0][kind];
}

inline std::int64_t fieldSum(const Date& date) { return std::int64_t{date.year} + date.month + date.day; }
inline std::int64_t fieldSum(const chr::year_month_day& date) {
    return std::int64_t{static_cast<int>(date.year())} + static_cast<unsigned>(date.month()) +
           static_cast<unsigned>(date.day());
}

// The conversions, each side from the column it reads. Each is inlined into
// the loop that calls it, as a conversion written in the loop would be:
// whether a compiler inlines a wrapper of two conversions (clang does not
// inline DateSide's round trip unasked) is not what the ratios compare.
struct DateSide {
    static const std::vector<Date>& fieldsOf(const Column& c) { return c.fields; }
    static const std::vector<std::int32_t>& daysOf(const Column& c) { return c.dayNumbers; }
    [[gnu::always_inline]] static std::int64_t forward(const Date& f) {
        return Date(f.month, f.day, f.year).getDayNumber();
    }
    [[gnu::always_inline]] static std::int64_t backward(std::int32_t n) { return fieldSum(Date(n)); }
    [[gnu::always_inline]] static std::int64_t roundTrip(const Date& f) {
        return fieldSum(Date(Date(f.month, f.day, f.year).getDayNumber()));
    }
};
struct ChronoSide {
    static const std::vector<chr::year_month_day>& fieldsOf(const Column& c) { return c.civil; }
    static const std::vector<chr::sys_days>& daysOf(const Column& c) { return c.days; }
    [[gnu::always_inline]] static std::int64_t forward(const chr::year_month_day& f) {
        return chr::sys_days{f}.time_since_epoch().count();
    }
    [[gnu::always_inline]] static std::int64_t backward(chr::sys_days n) {
        return fieldSum(chr::year_month_day{n});
    }
    [[gnu::always_inline]] static std::int64_t roundTrip(const chr::year_month_day& f) {
        return fieldSum(chr::year_month_day{chr::sys_days{f}});
    }
};

enum Direction { forward, backward, roundTrip, directions };
inline const char* const directionNames[directions] = {"forward", "backward", "round trip"};

template <typename Side, Direction direction, typename Input>
[[gnu::always_inline]] inline std::int64_t convert(const Input& in) {
    if constexpr (direction == forward) return Side::forward(in);
    if constexpr (direction == backward) return Side::backward(in);
    if constexpr (direction == roundTrip) return Side::roundTrip(in);
}

template <typename Side, Direction direction>
const auto& inputs(const Column& c) {
    if constexpr (direction == backward) {
        return Side::daysOf(c);
    } else {
        return Side::fieldsOf(c);
    }
}

// One conversion at a time, each input's address and each result through
// an optimisation barrier: neither side can be vectorised or hoisted.
template <typename Side, Direction direction>
void perCallPass(const Column& c) {
    const auto& in = inputs<Side, direction>(c);
    for (std::size_t i = 0, n = in.size(); i < n; ++i) {
        const auto* value = &in[i];
        benchmark::DoNotOptimize(value);
        std::int64_t out = convert<Side, direction>(*value);
        benchmark::DoNotOptimize(out);
    }
}

// A whole column converted and summed in a plain loop, which the compiler
// may pipeline and vectorise.
template <typename Side, Direction direction>
std::int64_t bulkPass(const Column& c) {
    const auto& in = inputs<Side, direction>(c);
    std::int64_t sum = 0;
    for (std::size_t i = 0, n = in.size(); i < n; ++i) sum += convert<Side, direction>(in[i]);
    return sum;
}

}  // namespace bench
