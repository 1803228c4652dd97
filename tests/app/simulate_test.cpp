// `drumroll simulate`: the report's run lines, its totals, and reports merged.
#include "app/cli.hpp"
#include "app/headless_run.hpp"
#include "app/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace dr::app;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

JsonValue parsed(const std::string& line) {
    std::string error;
    auto v = parseJson(line, error);
    EXPECT_TRUE(v) << error << " in: " << line;
    return v ? *v : JsonValue{};
}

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
    ASSERT_EQ(lines.size(), 6u) << out.str();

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
        EXPECT_NEAR(number(*st, "total"), sum, 0.01 * 5) << k;
    }
    const JsonValue* ended = report.find("ended");
    ASSERT_TRUE(ended && ended->isObject());
    double endings = 0;
    for (auto& [k, v] : ended->members) endings += v.number;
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
