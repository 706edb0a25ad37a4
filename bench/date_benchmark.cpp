// SPDX-License-Identifier: MIT
// Date's conversions beside std::chrono's on the same dates, in one run,
// with the ratios printed at the end. Two views: one conversion per
// iteration, and a whole column of dates converted in one loop and summed,
// where the compiler may pipeline and vectorise. A last run converts a
// column with 1 in 100 impossible dates, which only Date can take.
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

constexpr std::size_t columnLength = 4096;

struct Dates {
    std::vector<Date> fields;                // month, day, year
    std::vector<std::int32_t> dayNumbers;    // of the same dates
    std::vector<chr::year_month_day> civil;  // the same triples for <chrono>
    std::vector<chr::sys_days> days;         // and their day counts
};

// Existing dates with years spread evenly over [first, last]; with
// `impossibleEvery`, every so many of them get a day past their month's end.
Dates makeDates(int first, int last, int impossibleEvery = 0) {
    std::mt19937 random(12345);
    const std::int32_t lo = Date(1, 1, first).getDayNumber(), hi = Date(12, 31, last).getDayNumber();
    std::uniform_int_distribution<std::int32_t> pick(lo, hi);
    Dates d;
    for (std::size_t i = 0; i < columnLength; ++i) {
        Date date(pick(random));
        if (impossibleEvery != 0 && i % static_cast<std::size_t>(impossibleEvery) == 0) date.day += 31;
        d.fields.push_back(date);
        d.dayNumbers.push_back(date.getDayNumber());
        d.civil.emplace_back(chr::year{date.year}, chr::month{static_cast<unsigned>(date.month)},
                             chr::day{static_cast<unsigned>(date.day)});
        d.days.push_back(chr::sys_days{d.civil.back()});
    }
    return d;
}

// Range 0: years 1 to 9999; range 1: 1970 to 2100; range 2: years 1 to
// 9999 with 1 in 100 dates impossible.
const Dates& datesFor(std::int64_t range) {
    static const Dates allYears = makeDates(1, 9999), modern = makeDates(1970, 2100),
                       mixed = makeDates(1, 9999, 100);
    return range == 0 ? allYears : range == 1 ? modern : mixed;
}

// One conversion per iteration.

void dateToDayNumber(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        const Date& f = d.fields[i++ % columnLength];
        benchmark::DoNotOptimize(Date(f.month, f.day, f.year).getDayNumber());
    }
}

void chronoToDays(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(chr::sys_days{d.civil[i++ % columnLength]});
}

void dateFromDayNumber(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Date(d.dayNumbers[i++ % columnLength]));
}

void chronoFromDays(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(chr::year_month_day{d.days[i++ % columnLength]});
}

void dateRoundTrip(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        const Date& f = d.fields[i++ % columnLength];
        benchmark::DoNotOptimize(Date(Date(f.month, f.day, f.year).getDayNumber()));
    }
}

void chronoRoundTrip(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chr::year_month_day{chr::sys_days{d.civil[i++ % columnLength]}});
    }
}

// A whole column per iteration, summed; the time is reported per date.

std::int64_t fieldSum(const Date& date) { return std::int64_t{date.year} + date.month + date.day; }
std::int64_t fieldSum(const chr::year_month_day& date) {
    return std::int64_t{static_cast<int>(date.year())} + static_cast<unsigned>(date.month()) +
           static_cast<unsigned>(date.day());
}

template <typename Convert>
void column(benchmark::State& state, Convert convert) {
    for (auto _ : state) benchmark::DoNotOptimize(convert());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(columnLength));
}

void dateColumnToDayNumbers(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    column(state, [&] {
        std::int64_t sum = 0;
        for (const Date& f : d.fields) sum += Date(f.month, f.day, f.year).getDayNumber();
        return sum;
    });
}

void chronoColumnToDays(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    column(state, [&] {
        std::int64_t sum = 0;
        for (const chr::year_month_day& f : d.civil) sum += chr::sys_days{f}.time_since_epoch().count();
        return sum;
    });
}

void dateColumnFromDayNumbers(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    column(state, [&] {
        std::int64_t sum = 0;
        for (const std::int32_t n : d.dayNumbers) sum += fieldSum(Date(n));
        return sum;
    });
}

void chronoColumnFromDays(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    column(state, [&] {
        std::int64_t sum = 0;
        for (const chr::sys_days n : d.days) sum += fieldSum(chr::year_month_day{n});
        return sum;
    });
}

void dateColumnRoundTrip(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    column(state, [&] {
        std::int64_t sum = 0;
        for (const Date& f : d.fields) sum += fieldSum(Date(Date(f.month, f.day, f.year).getDayNumber()));
        return sum;
    });
}

void chronoColumnRoundTrip(benchmark::State& state) {
    const Dates& d = datesFor(state.range(0));
    column(state, [&] {
        std::int64_t sum = 0;
        for (const chr::year_month_day& f : d.civil) sum += fieldSum(chr::year_month_day{chr::sys_days{f}});
        return sum;
    });
}

// Every run is repeated and the fastest repetition counts: on a shared
// machine the other work only ever adds time, so the minimum is the figure
// least disturbed by it, for both sides alike.
void repeated(benchmark::internal::Benchmark* b) {
    b->Repetitions(7)->DisplayAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(dateToDayNumber)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(chronoToDays)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(dateFromDayNumber)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(chronoFromDays)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(dateRoundTrip)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(chronoRoundTrip)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(dateColumnToDayNumbers)->Arg(0)->Arg(1)->Arg(2)->Apply(repeated);
BENCHMARK(chronoColumnToDays)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(dateColumnFromDayNumbers)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(chronoColumnFromDays)->Arg(0)->Arg(1)->Apply(repeated);
BENCHMARK(dateColumnRoundTrip)->Arg(0)->Arg(1)->Arg(2)->Apply(repeated);
BENCHMARK(chronoColumnRoundTrip)->Arg(0)->Arg(1)->Apply(repeated);

// Keeps the fastest time per date of every benchmark and argument for the
// ratios, from the repetitions or from their "min".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!fastest && run.run_type != Run::RT_Iteration) continue;
            const std::string& name = run.run_name.function_name;
            const double perDate = run.GetAdjustedRealTime() /
                                   (name.find("Column") != std::string::npos ? double{columnLength} : 1.0);
            const auto [at, added] = nanoseconds_.try_emplace(name + '/' + run.run_name.args, perDate);
            if (!added) at->second = std::min(at->second, perDate);
        }
    }
    void printRatios() const {
        std::printf("\nDate / <chrono>, time per date (%s):\n", KRONVAR_BENCHMARK_BUILD);
        const char* ranges[] = {"years 1 to 9999", "years 1970 to 2100"};
        const char* pairs[][3] = {
            {"per call", "dateToDayNumber", "chronoToDays"},
            {"per call", "dateFromDayNumber", "chronoFromDays"},
            {"per call", "dateRoundTrip", "chronoRoundTrip"},
            {"in bulk", "dateColumnToDayNumbers", "chronoColumnToDays"},
            {"in bulk", "dateColumnFromDayNumbers", "chronoColumnFromDays"},
            {"in bulk", "dateColumnRoundTrip", "chronoColumnRoundTrip"},
        };
        for (const auto& [view, ours, theirs] : pairs) {
            for (int range = 0; range < 2; ++range) {
                const double a = at(ours, range), b = at(theirs, range);
                if (a > 0 && b > 0) {
                    std::printf("  %-8s  %-18s  %-24s %6.2f ns / %6.2f ns = %.2fx\n", view, ranges[range],
                                ours, a, b, a / b);
                }
            }
        }
        for (const char* ours : {"dateColumnToDayNumbers", "dateColumnRoundTrip"}) {
            const double mixed = at(ours, 2), valid = at(ours, 0);
            if (mixed > 0 && valid > 0) {
                std::printf("  1 in 100 impossible  %-24s %6.2f ns, %.2fx the valid column\n", ours, mixed,
                            mixed / valid);
            }
        }
    }

private:
    double at(const std::string& name, int range) const {
        const auto found = nanoseconds_.find(name + '/' + std::to_string(range));
        return found == nanoseconds_.end() ? 0 : found->second;
    }
    std::map<std::string, double> nanoseconds_;
};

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
