// SPDX-License-Identifier: MIT
// -I in whole runs with a fixed clock: every value of -A -I against Python
// (fixtures/iso-values.txt: the days of ISO weeks 53 and 1, leap days and
// months' last days, -N down to day number 1, up to 31 December 9999 and
// across October 1582, clocks with offsets of every kind), the lines after
// all others, and which command lines write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "front/in_process.h"
#include "support/script_reader.h"
#include "support/test_support.h"

namespace kronvar {
namespace {

using kronvar::testing::readFile;
using kronvar::testing::readScript;
using kronvar::testing::TempDir;

const std::vector<std::string> dateNames{"KVISODATE", "KVISOWEEK", "KVLASTDAY", "KVDAYNUM"};
const std::vector<std::string> timeNames{"KVISOTIME", "KVSECOFDAY", "KVMSEC", "KVUTCOFFSET"};

struct Row {
    ClockReading clock;
    int dayOffset;
    std::vector<std::string> values;  // of dateNames, then timeNames
    std::string line;
};

std::vector<Row> pythonRows() {
    std::istringstream in(readFile(KRONVAR_FIXTURES "/iso-values.txt"));
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int year, month, day, hour, minute, second;
        Row r;
        fields >> year >> month >> day >> hour >> minute >> second >> r.clock.millisecond >>
            r.clock.utcOffset >> r.dayOffset;
        r.clock.local = kronvar::testing::instant(year, month, day, hour, minute, second);
        r.values.resize(dateNames.size() + timeNames.size());
        for (std::string& v : r.values) fields >> v;
        r.line = line;
        rows.push_back(r);
    }
    return rows;
}

// The script of a run with `args` at `clock`.
std::string scriptOf(std::vector<std::string> args, const ClockReading& clock) {
    const TempDir dir;
    args.insert(args.begin(), "-Q");
    const kronvar::testing::InProcess run = kronvar::testing::runInProcess(dir, args, clock);
    EXPECT_EQ(run.status, 0) << run.errors;
    return readFile(dir.file("KRONENV.CMD"));
}

TEST(IsoValues, EveryValueOfMinusAMinusIIsPythons) {
    const std::vector<Row> rows = pythonRows();
    ASSERT_GT(rows.size(), 30u) << "the fixture was not read";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        std::vector<std::string> args{"-A"};
        if (r.dayOffset != 0) args.push_back("-N" + std::to_string(r.dayOffset));
        const std::string without = scriptOf(args, r.clock);
        args.push_back("-I");
        const std::string with = scriptOf(args, r.clock);
        // -I adds its lines after all others and changes none of them.
        ASSERT_EQ(with.substr(0, without.size()), without);
        const auto added = readScript("@ECHO OFF\r\n" + with.substr(without.size()));
        ASSERT_TRUE(added.whole()) << added.fault;
        std::vector<std::string> names = dateNames;
        names.insert(names.end(), timeNames.begin(), timeNames.end());
        ASSERT_EQ(added.names(), names);
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(added.lines[i].value, r.values[i]) << names[i];
    }
}

TEST(IsoValues, TheTimeValuesComeWithTheTimeLinesAndOnlyIWritesAny) {
    ClockReading clock{kronvar::testing::instant(2027, 1, 2, 18, 14, 19), 42, -12600};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> isoNames;  // the names after KVYEAR or the time lines, in order
    };
    std::vector<std::string> all = dateNames;
    all.insert(all.end(), timeNames.begin(), timeNames.end());
    const Case cases[] = {
        {{"-I"}, dateNames}, {{"/i"}, dateNames},        {{"-Ix"}, dateNames},
        {{"-T", "-I"}, all}, {{"-I", "-TS", "-P"}, all}, {{"-A", "-I"}, all},
        {{"-A"}, {}},        {{"-A", "-P", "-T"}, {}},   {{"-F9", "-N-1", "-W"}, {}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        const auto script = readScript(scriptOf(c.args, clock));
        ASSERT_TRUE(script.whole()) << script.fault;
        std::vector<std::string> names = script.names();
        const auto last = std::find_if(names.begin(), names.end(), [](const std::string& n) {
            return n.rfind("KVISO", 0) == 0 || n == "KVLASTDAY" || n == "KVDAYNUM" || n == "KVSECOFDAY" ||
                   n == "KVMSEC" || n == "KVUTCOFFSET";
        });
        EXPECT_EQ(std::vector<std::string>(last, names.end()), c.isoNames);
        // KVISOTIME keeps the 24-hour clock whatever -P says.
        if (c.isoNames.size() == all.size()) {
            EXPECT_EQ(script.values().at("KVISOTIME"), "18:14:19");
        }
    }
}

}  // namespace
}  // namespace kronvar
