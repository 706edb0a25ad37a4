// SPDX-License-Identifier: MIT
// Date's conversions beside std::chrono's on the same dates, in one run,
// with the ratios printed at the end. The dates are columns of 2^16, drawn
// at random (so no branch predictor can learn them), or consecutive days as
// a log holds them. Two views walk the same columns: one conversion at a
// time, each input and result through an optimisation barrier, and a whole
// column converted and summed in a plain loop, which the compiler may
// pipeline and vectorise (the columns and both loops are in columns.h).
// Both sides use the same containers and loops; Date only its public
// per-date interface. <chrono> runs twice, the second time over an equal
// copy of each column, and the ratio of the two is the spread printed
// beside each ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "columns.h"

namespace {

using namespace bench;

template <typename Side, Direction direction>
void perCall(benchmark::State& state, ColumnKind kind, bool copy) {
    const Column& c = column(kind, copy);
    for (auto _ : state) perCallPass<Side, direction>(c);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(columnLength));
}

template <typename Side, Direction direction>
void bulk(benchmark::State& state, ColumnKind kind, bool copy) {
    const Column& c = column(kind, copy);
    for (auto _ : state) {
        std::int64_t sum = bulkPass<Side, direction>(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(columnLength));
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

constexpr int repetitions = 5;

// Each ratio of the medians, and beside it the spread: how far the same
// <chrono> conversions over an equal copy of the column came from the
// first, which is what the machine moves between two equal columns.
void printRatios() {
    std::printf(
        "\nDate / <chrono>, median time per date of %d repetitions, columns of %zu dates (%s),\n"
        "with the spread between two equal <chrono> columns:\n",
        repetitions, columnLength, KRONVAR_BENCHMARK_BUILD);
    std::printf("  %-22s", "");
    for (int kind = 0; kind < farValues; ++kind) std::printf(" %22s", columnNames[kind]);
    std::printf("\n");
    for (const char* view : {"per call", "bulk"}) {
        for (int direction = 0; direction < directions; ++direction) {
            if (at("Date", direction, view, 0) == 0) continue;  // filtered out
            std::printf("  %-8s %-13s", view, directionNames[direction]);
            for (int kind = 0; kind < farValues; ++kind) {
                const double a = at("Date", direction, view, kind), b = at("chrono", direction, view, kind),
                             c = at("chrono again", direction, view, kind);
                if (a > 0 && b > 0 && c > 0)
                    std::printf("  %5.2f/%5.2f=%4.2fx ±%2.0f%%", a, b, a / b, 100 * std::abs(c / b - 1));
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
void registerSide(const std::string& side, bool copy) {
    const auto add = [&](int direction, const char* view, int kind, auto function) {
        const std::string name =
            side + '/' + directionNames[direction] + '/' + view + '/' + columnNames[kind];
        benchmark::RegisterBenchmark(name.c_str(), function, static_cast<ColumnKind>(kind), copy)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
    };
    const bool dateSide = side == "Date";  // <chrono> takes no such values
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
    registerSide<DateSide>("Date", false);
    registerSide<ChronoSide>("chrono", false);
    registerSide<ChronoSide>("chrono again", true);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios();
    benchmark::Shutdown();
    return 0;
}
