// SPDX-License-Identifier: MIT
// Date's conversions beside std::chrono's on the same dates, in one run,
// with the ratios printed at the end. The dates are columns of 2^16, drawn
// at random (so no branch predictor can learn them), or consecutive days as
// a log holds them. Two views walk the same columns: one conversion at a
// time, each input and result through an optimisation barrier, and a whole
// column converted and summed in a plain loop, which the compiler may
// pipeline and vectorise. Both sides use the same containers and loops;
// Date only its public per-date interface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kronvar/date.h"

namespace {

using kronvar::Date;
namespace chr = std::chrono;

constexpr std::size_t columnLength = std::size_t{1} << 16;

struct Column {
    std::vector<Date> fields;                // month, day, year
    std::vector<std::int32_t> dayNumbers;    // of the same dates
    std::vector<chr::year_month_day> civil;  // the same days for <chrono>
    std::vector<chr::sys_days> days;         // and their day counts
};

void add(Column& c, const Date& date) {
    c.fields.push_back(date);
    c.dayNumbers.push_back(date.getDayNumber());
    const chr::year_month_day civil{date.toSysDays()};
    c.civil.push_back(civil);
    c.days.push_back(chr::sys_days{civil});
}

// Days drawn at random from years [first, last]; `sorted`: consecutive days
// from a random one, wrapping inside the range.
Column makeColumn(int first, int last, bool sorted = false) {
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
Column makeFarValuesColumn() {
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
const char* const columnNames[columnKinds] = {"random 1-9999", "random 1600-9999", "random 1970-2100",
                                              "sorted 1970-2100", "1% far values"};

const Column& column(ColumnKind kind) {
    static const Column columns[columnKinds] = {makeColumn(1, 9999), makeColumn(1600, 9999),
                                                makeColumn(1970, 2100), makeColumn(1970, 2100, true),
                                                makeFarValuesColumn()};
    return columns[kind];
}

std::int64_t fieldSum(const Date& date) { return std::int64_t{date.year} + date.month + date.day; }
std::int64_t fieldSum(const chr::year_month_day& date) {
    return std::int64_t{static_cast<int>(date.year())} + static_cast<unsigned>(date.month()) +
           static_cast<unsigned>(date.day());
}

// The conversions, each side from the column it reads.
struct DateSide {
    static const std::vector<Date>& fieldsOf(const Column& c) { return c.fields; }
    static const std::vector<std::int32_t>& daysOf(const Column& c) { return c.dayNumbers; }
    static std::int64_t forward(const Date& f) { return Date(f.month, f.day, f.year).getDayNumber(); }
    static std::int64_t backward(std::int32_t n) { return fieldSum(Date(n)); }
    static std::int64_t roundTrip(const Date& f) {
        return fieldSum(Date(Date(f.month, f.day, f.year).getDayNumber()));
    }
};
struct ChronoSide {
    static const std::vector<chr::year_month_day>& fieldsOf(const Column& c) { return c.civil; }
    static const std::vector<chr::sys_days>& daysOf(const Column& c) { return c.days; }
    static std::int64_t forward(const chr::year_month_day& f) {
        return chr::sys_days{f}.time_since_epoch().count();
    }
    static std::int64_t backward(chr::sys_days n) { return fieldSum(chr::year_month_day{n}); }
    static std::int64_t roundTrip(const chr::year_month_day& f) {
        return fieldSum(chr::year_month_day{chr::sys_days{f}});
    }
};

enum Direction { forward, backward, roundTrip, directions };
const char* const directionNames[directions] = {"forward", "backward", "round trip"};

template <typename Side, Direction direction, typename Input>
std::int64_t convert(const Input& in) {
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

// One conversion at a time: neither side can be vectorised or hoisted.
template <typename Side, Direction direction>
void perCall(benchmark::State& state, ColumnKind kind) {
    const auto& in = inputs<Side, direction>(column(kind));
    for (auto _ : state) {
        for (std::size_t i = 0, n = in.size(); i < n; ++i) {
            auto value = in[i];
            benchmark::DoNotOptimize(value);
            std::int64_t out = convert<Side, direction>(value);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// A whole column, summed.
template <typename Side, Direction direction>
void bulk(benchmark::State& state, ColumnKind kind) {
    const auto& in = inputs<Side, direction>(column(kind));
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t i = 0, n = in.size(); i < n; ++i) sum += convert<Side, direction>(in[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// name "<side>/<direction>/<view>/<column>" -> median nanoseconds per date
std::map<std::string, double> medians;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime() / double{columnLength};
            }
        }
    }
};

double at(const std::string& side, int direction, const char* view, int kind) {
    const auto found =
        medians.find(side + '/' + directionNames[direction] + '/' + view + '/' + columnNames[kind]);
    return found == medians.end() ? 0 : found->second;
}

void printRatios() {
    std::printf("\nDate / <chrono>, median time per date of 5 repetitions, columns of %zu dates (%s):\n",
                columnLength, KRONVAR_BENCHMARK_BUILD);
    std::printf("  %-22s", "");
    for (int kind = 0; kind < farValues; ++kind) std::printf(" %17s", columnNames[kind]);
    std::printf("\n");
    for (const char* view : {"per call", "bulk"}) {
        for (int direction = 0; direction < directions; ++direction) {
            if (at("Date", direction, view, 0) == 0) continue;  // filtered out
            std::printf("  %-8s %-13s", view, directionNames[direction]);
            for (int kind = 0; kind < farValues; ++kind) {
                const double a = at("Date", direction, view, kind), b = at("chrono", direction, view, kind);
                if (a > 0 && b > 0) std::printf("   %5.2f/%5.2f=%4.2fx", a, b, a / b);
            }
            std::printf("\n");
        }
    }
    std::printf("Date alone: 1 in 100 dates far outside the usual ones, against the random 1-9999 column:\n");
    for (const char* view : {"per call", "bulk"}) {
        for (int direction = 0; direction < directions; ++direction) {
            const double a = at("Date", direction, view, farValues),
                         b = at("Date", direction, view, years1To9999);
            if (a > 0 && b > 0)
                std::printf("  %-8s %-13s %5.2f ns / %5.2f ns = %.2fx\n", view, directionNames[direction], a,
                            b, a / b);
        }
    }
}

template <typename Side>
void registerSide(const char* side) {
    const auto add = [&](int direction, const char* view, int kind, auto function) {
        const std::string name =
            std::string(side) + '/' + directionNames[direction] + '/' + view + '/' + columnNames[kind];
        benchmark::RegisterBenchmark(name.c_str(), function, static_cast<ColumnKind>(kind))
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    const bool dateSide = std::string(side) == "Date";  // <chrono> takes no such values
    for (int kind = 0; kind < columnKinds; ++kind) {
        if (kind == farValues && !dateSide) continue;
        add(forward, "per call", kind, perCall<Side, forward>);
        add(backward, "per call", kind, perCall<Side, backward>);
        add(roundTrip, "per call", kind, perCall<Side, roundTrip>);
        add(forward, "bulk", kind, bulk<Side, forward>);
        add(backward, "bulk", kind, bulk<Side, backward>);
        add(roundTrip, "bulk", kind, bulk<Side, roundTrip>);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The repetitions of all benchmarks run in a shuffled order unless the
    // command line says otherwise, so that a slow spell of the machine
    // falls on a few repetitions of several benchmarks, not on all of one.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    registerSide<DateSide>("Date");
    registerSide<ChronoSide>("chrono");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios();
    benchmark::Shutdown();
    return 0;
}
