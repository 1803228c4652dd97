/*
 * Turns help text into a manual page with manPage and checks the troff source that comes back. The
 * tests look for pieces of the page instead of comparing it whole, so what lies between those
 * pieces is free to change. Two of them use made-up help, and the last takes the text from
 * helpText, so an option added there is checked without a change here.
 */
#include "app/cli.hpp"
#include "app/manpage.hpp"

#include <gtest/gtest.h>

#include <regex>

using dr::app::manPage;

namespace {
bool has(const std::string& page, const std::string& piece) { return page.find(piece) != std::string::npos; }
}  // namespace

TEST(ManPage, HelpLayoutBecomesSectionsAndEntries) {
    const std::string help =
        "Usage: drumroll [options]\n"
        "\n"
        "A game.\n"
        "\n"
        "Options:\n"
        "  --level forest|desert  the level of a run\n"
        "                         (default forest)\n"
        "  --help                 show this text\n"
        "\n"
        "simulate:\n"
        "  --runs N               runs in a row\n"
        "  (a note under the list)\n"
        "\n"
        "Controls: A / D change lanes.\n";
    std::string page = manPage(help, "1.2.3", "2026-01-02");
    EXPECT_TRUE(has(page, ".TH DRUMROLL 6 \"2026-01-02\" \"drumroll 1.2.3\""));
    EXPECT_TRUE(has(page, ".SH SYNOPSIS\n.B drumroll\n[options]\n"));
    EXPECT_TRUE(has(page, ".SH DESCRIPTION\nA game.\n"));
    // The option's name in bold, its argument in italics, the continuation line kept with it.
    EXPECT_TRUE(has(page, ".TP\n\\fB\\-\\-level\\fR \\fIforest|desert\\fR\nthe level of a run\n(default forest)\n"));
    // A heading alone on its line, simulate:, becomes a subsection, while Controls: with text
    // after it becomes a section of its own in capitals.
    EXPECT_TRUE(has(page, ".SS drumroll simulate\n.TP\n\\fB\\-\\-runs\\fR \\fIN\\fR\n"));
    EXPECT_TRUE(has(page, ".PP\n(a note under the list)\n"));
    EXPECT_TRUE(has(page, ".SH CONTROLS\nA / D change lanes.\n"));
}

TEST(ManPage, TextCannotTurnIntoTroffRequests) {
    // A description line starting with a dot or a quote would be read as a request, and
    // a backslash as an escape.
    std::string page = manPage("Usage: drumroll\n\n.rm SH\n'br\nC:\\games\n", "1", "d");
    // In troff \& prints nothing but takes the first place on the line, so the dot or quote after
    // it is plain text. \e prints a backslash.
    EXPECT_TRUE(has(page, "\n\\&.rm SH\n"));
    EXPECT_TRUE(has(page, "\n\\&'br\n"));
    EXPECT_TRUE(has(page, "C:\\egames"));
    EXPECT_FALSE(std::regex_search(page, std::regex("\n\\.rm")));
}

TEST(ManPage, TheGamesOwnHelpListsEveryOption) {
    std::string help = dr::app::helpText();
    std::string page = manPage(help, "1", "d");
    std::regex option("--([a-z][a-z-]*)");
    int seen = 0;
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it, ++seen) {
        std::string name = (*it)[1];
        std::string escaped;
        // The page escapes hyphens, so the name must be too: render-scale is looked up as
        // render\-scale.
        for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(has(page, "\\-\\-" + escaped)) << name;
    }
    // Without this, a help text with no options would pass, as the loop would never run.
    EXPECT_GT(seen, 0);
}
