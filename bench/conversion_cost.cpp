// SPDX-License-Identifier: MIT
// Each pass of columns.h once over the column of random days of years 1 to
// 9999, each side and way in a function of its own, for instructions.sh to
// count under callgrind: a conversion's instructions, loop included, do not
// move with the machine's load.
#include <cstdint>

#include "columns.h"

namespace {

using namespace bench;

template <typename Side, Direction direction>
[[gnu::noinline]] void countPerCall(const Column& c) {
    perCallPass<Side, direction>(c);
}

template <typename Side, Direction direction>
[[gnu::noinline]] void countBulk(const Column& c) {
    std::int64_t sum = bulkPass<Side, direction>(c);
    benchmark::DoNotOptimize(sum);
}

template <typename Side>
void countSide(const Column& c) {
    countPerCall<Side, forward>(c);
    countPerCall<Side, backward>(c);
    countPerCall<Side, roundTrip>(c);
    countBulk<Side, forward>(c);
    countBulk<Side, backward>(c);
    countBulk<Side, roundTrip>(c);
}

}  // namespace

int main() {
    const Column& c = column(years1To9999);
#ifdef KRONVAR_ONE_BULK_LOOP  // side and way, for the vectorisers' remarks on it alone
    countBulk<KRONVAR_ONE_BULK_LOOP>(c);
#else
    countSide<DateSide>(c);
    countSide<ChronoSide>(c);
#endif
    return 0;
}
