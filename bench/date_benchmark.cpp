// SPDX-License-Identifier: MIT
// Date's conversions beside std::chrono's on the same dates, in one run,
// with the ratios printed at the end.
#include <benchmark/benchmark.h>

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

struct Dates {
    std::vector<Date> fields;                // month, day, year
    std::vector<std::int32_t> dayNumbers;    // of the same dates
    std::vector<chr::year_month_day> civil;  // the same triples for <chrono>
    std::vector<chr::sys_days> days;         // and their day counts
};

// 4096 existing dates with years spread evenly over [first, last].
Dates makeDates(int first, int last) {
    std::mt19937 random(12345);
    const std::int32_t lo = Date(1, 1, first).getDayNumber(), hi = Date(12, 31, last).getDayNumber();
    std::uniform_int_distribution<std::int32_t> pick(lo, hi);
    Dates d;
    for (int i = 0; i < 4096; ++i) {
        const Date date(pick(random));
        d.fields.push_back(date);
        d.dayNumbers.push_back(date.getDayNumber());
        d.civil.emplace_back(chr::year{date.year}, chr::month{static_cast<unsigned>(date.month)},
                             chr::day{static_cast<unsigned>(date.day)});
        d.days.push_back(chr::sys_days{d.civil.back()});
    }
    return d;
}

const Dates& datesFor(int range) {
    static const Dates allYears = makeDates(1, 9999), modern = makeDates(1970, 2100);
    return range == 0 ? allYears : modern;
}

void dateToDayNumber(benchmark::State& state) {
    const Dates& d = datesFor(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Date& f = d.fields[i++ & 4095];
        benchmark::DoNotOptimize(Date(f.month, f.day, f.year).getDayNumber());
    }
}

void chronoToDays(benchmark::State& state) {
    const Dates& d = datesFor(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(chr::sys_days{d.civil[i++ & 4095]});
}

void dateFromDayNumber(benchmark::State& state) {
    const Dates& d = datesFor(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Date(d.dayNumbers[i++ & 4095]));
}

void chronoFromDays(benchmark::State& state) {
    const Dates& d = datesFor(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(chr::year_month_day{d.days[i++ & 4095]});
}

void dateRoundTrip(benchmark::State& state) {
    const Dates& d = datesFor(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Date& f = d.fields[i++ & 4095];
        benchmark::DoNotOptimize(Date(Date(f.month, f.day, f.year).getDayNumber()));
    }
}

void chronoRoundTrip(benchmark::State& state) {
    const Dates& d = datesFor(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(chr::year_month_day{chr::sys_days{d.civil[i++ & 4095]}});
}

// Range 0: years 1 to 9999; range 1: 1970 to 2100.
BENCHMARK(dateToDayNumber)->Arg(0)->Arg(1);
BENCHMARK(chronoToDays)->Arg(0)->Arg(1);
BENCHMARK(dateFromDayNumber)->Arg(0)->Arg(1);
BENCHMARK(chronoFromDays)->Arg(0)->Arg(1);
BENCHMARK(dateRoundTrip)->Arg(0)->Arg(1);
BENCHMARK(chronoRoundTrip)->Arg(0)->Arg(1);

// Keeps the time per iteration of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                nanoseconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void printRatios() const {
        std::printf("\nDate / <chrono>, time per operation:\n");
        const char* ranges[] = {"years 1 to 9999", "years 1970 to 2100"};
        const std::pair<const char*, const char*> pairs[] = {{"dateToDayNumber", "chronoToDays"},
                                                             {"dateFromDayNumber", "chronoFromDays"},
                                                             {"dateRoundTrip", "chronoRoundTrip"}};
        for (int range = 0; range < 2; ++range) {
            for (const auto& [ours, theirs] : pairs) {
                const auto a = nanoseconds_.find(std::string(ours) + '/' + std::to_string(range));
                const auto b = nanoseconds_.find(std::string(theirs) + '/' + std::to_string(range));
                if (a == nanoseconds_.end() || b == nanoseconds_.end()) continue;
                std::printf("  %-18s  %-20s %6.2f ns / %6.2f ns = %.2fx\n", ranges[range], ours, a->second,
                            b->second, a->second / b->second);
            }
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
