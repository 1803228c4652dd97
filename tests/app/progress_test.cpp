#include "app/progress.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace dr::app;

TEST(ProgressLine, ShowsRunsDoneAndTimeLeftFromThePaceSoFar) {
    struct Case {
        int done, total;
        double elapsed;
        const char* expected;
    } cases[] = {
        // Nothing done yet: no guess at the time left.
        {0, 10, 0.0, "[........................................]  0/10 runs"},
        // 4 runs in 20 s: 6 more take 30 s.
        {4, 10, 20.0, "[################........................]  4/10 runs  0:30 left"},
        {1, 3, 1800.0, "[#############...........................]  1/3 runs  1:00:00 left"},
        {10, 10, 75.0, "[########################################]  10/10 runs  done in 1:15"},
        // A count past the total (a run reported twice) stays a full bar, not an overflow.
        {12, 10, 75.0, "[########################################]  10/10 runs  done in 1:15"},
    };
    for (const auto& c : cases) EXPECT_EQ(progressLine(c.done, c.total, c.elapsed), c.expected) << c.done << "/" << c.total;
}

TEST(ProgressLine, NarrowTerminalsDropTheBarBeforeTheFigures) {
    EXPECT_EQ(progressLine(4, 10, 20.0, 40), "[######..........]  4/10 runs  0:30 left");
    EXPECT_EQ(progressLine(4, 10, 20.0, 26), "  4/10 runs  0:30 left");
    EXPECT_LE(progressLine(4, 10, 20.0, 10).size(), 10u);
}

TEST(FormatDuration, MinutesAndHours) {
    EXPECT_EQ(formatDuration(0), "0:00");
    EXPECT_EQ(formatDuration(7.4), "0:07");
    EXPECT_EQ(formatDuration(754), "12:34");
    EXPECT_EQ(formatDuration(3723), "1:02:03");
    EXPECT_EQ(formatDuration(-5), "0:00");
    EXPECT_EQ(formatDuration(1.0 / 0.0), "0:00");
}

TEST(ProgressBar, DisabledWritesNothing) {
    std::ostringstream out;
    {
        ProgressBar bar(out, 10, false);
        bar.update(0);
        bar.update(5);
        bar.finish();
    }
    EXPECT_EQ(out.str(), "");
}

TEST(ProgressBar, RedrawsInPlaceAndClearsItsLineAtTheEnd) {
    std::ostringstream out;
    ProgressBar bar(out, 4, true);
    bar.update(0);
    bar.update(2);
    std::string drawn = out.str();
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << "the bar never scrolls the terminal";
    EXPECT_EQ(drawn.front(), '\r');
    EXPECT_NE(drawn.find("2/4 runs"), std::string::npos);
    bar.finish();
    std::string all = out.str();
    // The last write blanks the line and returns to its start, so the report begins clean.
    EXPECT_EQ(all.back(), '\r');
    auto lastLine = all.substr(all.rfind('\r', all.size() - 2) + 1);
    EXPECT_EQ(lastLine.find_first_not_of(" \r"), std::string::npos);
}
