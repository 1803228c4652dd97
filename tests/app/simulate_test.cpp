// `drumroll simulate`: the report's run lines, its totals, and reports merged.
#include "app/cli.hpp"
#include "app/headless_run.hpp"
#include "app/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace dr::app;

namespace {

// getline drops the line ends, and a final newline adds no empty entry, so the size is the number
// of lines written.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Text that does not parse fails the test but still yields an empty value, so the caller can go on
// and report more.
JsonValue parsed(const std::string& line) {
    std::string error;
    auto v = parseJson(line, error);
    EXPECT_TRUE(v) << error << " in: " << line;
    return v ? *v : JsonValue{};
}

// NAN stands in for a missing or non-numeric member. It compares false with everything, so later
// range and equality checks fail as well.
double number(const JsonValue& v, const char* name) {
    const JsonValue* m = v.find(name);
    EXPECT_TRUE(m && m->isNumber()) << name;
    return m && m->isNumber() ? m->number : NAN;
}

}  // namespace

TEST(Simulate, EveryRunIsOneJsonLineThatCountsThatRunAloneAndTheRunsSumToTheTotals) {
    Options o;
    o.simulate = true;
    o.json = true;
    o.runs = 5;
    // Seed 7's second run dies with more coins than the death screen counts up before the
    // autopilot restarts: such a run must still be counted, and on its own.
    o.seed = 7;
    std::ostringstream out, err;
    ASSERT_EQ(runSimulation(o, out, err), 0) << err.str();
    const auto lines = linesOf(out.str());
    // Five run lines followed by one report line.
    ASSERT_EQ(lines.size(), 6u) << out.str();

    // Keys are built the way the report names its stats, for example "tiles." plus the member's
    // name, so that the loop over the sums can look them up directly.
    std::map<std::string, double> sums;
    for (int i = 0; i < 5; ++i) {
        const JsonValue run = parsed(lines[std::size_t(i)]);
        ASSERT_TRUE(run.isObject()) << lines[std::size_t(i)];
        const JsonValue* s = run.find("summary");
        ASSERT_TRUE(s && s->isObject());
        const JsonValue* tiles = s->find("tiles");
        const JsonValue* spawned = s->find("spawned");
        ASSERT_TRUE(tiles && tiles->isObject() && spawned && spawned->isObject());
        double tileCount = 0;
        for (auto& [k, v] : tiles->members) {
            tileCount += v.number;
            sums["tiles." + k] += v.number;
        }
        for (auto& [k, v] : spawned->members) sums["spawned." + k] += v.number;
        for (const char* k : {"duration", "distance", "kills", "coinsCollected"}) sums[k] += number(*s, k);
        // Tiles are laid 2000 units apart, and the scene starts with the first ones in place.
        const double distance = number(*s, "distance");
        // A run of 7000 units gives 3.5, so 4 to 6 tiles are accepted. Tiles carried over from an
        // earlier run would push the count past the upper bound.
        EXPECT_GE(tileCount, distance / 2000) << "run " << i + 1;
        EXPECT_LE(tileCount, distance / 2000 + 3) << "run " << i + 1;
    }

    const JsonValue report = parsed(lines[5]);
    EXPECT_EQ(number(report, "runs"), 5);
    const JsonValue* stats = report.find("stats");
    ASSERT_TRUE(stats && stats->isObject());
    for (auto& [k, sum] : sums) {
        const JsonValue* st = stats->find(k);
        ASSERT_TRUE(st) << k;
        // The tolerance is 0.01 for each of the five runs, 0.05 in all. For whole-number counts
        // such as kills, that is too little to hide even one missed or counted twice.
        EXPECT_NEAR(number(*st, "total"), sum, 0.01 * 5) << k;
    }
    const JsonValue* ended = report.find("ended");
    ASSERT_TRUE(ended && ended->isObject());
    double endings = 0;
    for (auto& [k, v] : ended->members) endings += v.number;
    // Each run ends in exactly one way, so the counts of all endings add up to the number of runs.
    EXPECT_EQ(endings, 5);
}

TEST(Json, ReadsWhatReportsHoldAndRefusesBrokenText) {
    std::string error;
    auto v = parseJson(R"( {"a": [1, -2.5e1, true, null], "b": {"c": "x\"\u0041"}} )", error);
    ASSERT_TRUE(v) << error;
    ASSERT_EQ(v->find("a")->items.size(), 4u);
    EXPECT_EQ(v->find("a")->items[1].number, -25);
    EXPECT_EQ(v->find("b")->find("c")->text, "x\"A");
    EXPECT_EQ(v->find("missing"), nullptr);

    // Some of these are broken less plainly: 1e999 is well formed but too large for a double, and
    // {} {} has a second value after a complete first one.
    const char* broken[] = {"", "{", "{\"a\": }", "{\"a\": 1,}", "[1 2]", "\"open", "01x", "{} {}", "1e999",
                            "\"bad \\q escape\"", "-"};
    for (const char* text : broken) {
        std::string why;
        EXPECT_FALSE(parseJson(text, why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
    // Deep nesting is refused, not followed down the stack.
    std::string deep(100000, '[');
    EXPECT_FALSE(parseJson(deep, error));
}

namespace {

// Takes a copy, so the caller's options can be used again, and returns the report text for
// comparison byte by byte.
std::string simulate(Options o) {
    o.simulate = true;
    o.json = true;
    std::ostringstream out, err;
    EXPECT_EQ(runSimulation(o, out, err), 0) << err.str();
    return out.str();
}

// With two runs to a line, the number of lines is half of runs: 6 runs from seed 21 make the lines
// seeded 21, 22 and 23.
Options shortLines(std::uint64_t seed, int runs) {
    Options o;
    o.seed = seed;
    o.runs = runs;
    o.lineRuns = 2;   // a restart within each line
    o.seconds = 30;   // runs end by the time limit, quickly
    return o;
}

// A report on disk for as long as the object lives. The process id in the name keeps test
// processes running side by side apart; within one process the names have to differ.
struct ReportFile {
    std::string path;
    explicit ReportFile(const std::string& name, const std::string& text) {
        path = (std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(::getpid()) + ".json")).string();
        std::ofstream(path) << text;
    }
    ~ReportFile() { std::filesystem::remove(path); }
};

}  // namespace

TEST(Simulate, TheFiguresDoNotDependOnHowManyEnginesPlayTheLines) {
    Options one = shortLines(21, 6);
    one.jobs = 1;
    Options three = one;
    three.jobs = 3;
    const std::string serial = simulate(one);
    // The texts must be identical, so the order of the lines may not depend on which engine
    // finishes first.
    EXPECT_EQ(simulate(three), serial);
    // Three lines of two runs, each line seeded on from the first seed.
    const auto lines = linesOf(serial);
    ASSERT_EQ(lines.size(), 7u) << serial;
    // Entries 0 and 1 belong to seed 21, 2 and 3 to seed 22, and 4 and 5 to seed 23, so entry 5 is
    // the second run of the third line. Entry 6 is the report.
    const JsonValue last = parsed(lines[5]);
    EXPECT_EQ(number(last, "seed"), 23);
    EXPECT_EQ(number(last, "run"), 2);
    EXPECT_EQ(number(parsed(lines[6]), "lines"), 3);
    // Lines with other seeds play other runs.
    EXPECT_NE(parsed(lines[0]).find("summary")->find("distance")->number,
              parsed(lines[2]).find("summary")->find("distance")->number);
}

TEST(Simulate, ReportsOfTwoHalvesMergeIntoTheWhole) {
    const std::string whole = simulate(shortLines(5, 4));
    // Lines 5 and 6 make the whole; the halves are given in the other order.
    ReportFile second("second_half", simulate(shortLines(6, 2)));
    ReportFile first("first_half", simulate(shortLines(5, 2)));
    // Only the file names are set here. Seed, run count and time limit stay at their defaults, so
    // an output equal to the whole cannot depend on the merging options.
    Options merge;
    merge.merge = {second.path, first.path};
    EXPECT_EQ(simulate(merge), whole);

    // A merged report merges again into itself.
    ReportFile merged("merged", whole);
    merge.merge = {merged.path};
    EXPECT_EQ(simulate(merge), whole);
}

TEST(Simulate, MergeRefusesWhatIsNotOneSimulationOfDistinctRuns) {
    ReportFile half("half", simulate(shortLines(5, 2)));
    // Another seed makes these runs distinct from those of half, so the different time limit is
    // what the merge has to refuse, not a repeated run.
    Options other = shortLines(9, 2);
    other.seconds = 20;
    ReportFile otherLimit("other_limit", simulate(other));
    // The first file breaks off in the middle of a line. The second holds a readable run line but
    // no report line after it.
    ReportFile broken("broken", "{\"seed\": 1, \"run\": 1, \"summary\": {\n");
    ReportFile noReport("no_report", "{\"seed\": 1, \"run\": 1, \"summary\": {}}\n");
    struct Case {
        std::vector<std::string> files;
        const char* says;
    } cases[] = {
        {{half.path, half.path}, "in more than one report"},
        {{half.path, otherLimit.path}, "other settings"},
        {{broken.path}, "line 1 is not a report line"},
        {{noReport.path}, "holds no simulation report"},
        {{half.path + ".missing"}, "cannot read the report"},
    };
    for (auto& c : cases) {
        Options o;
        o.simulate = true;
        o.json = true;
        o.merge = c.files;
        std::ostringstream out, err;
        // A refusal returns 2 and leaves the output empty, so the files have to be checked before
        // any of the merged report is written.
        EXPECT_EQ(runSimulation(o, out, err), 2) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "") << c.says;
    }
}
