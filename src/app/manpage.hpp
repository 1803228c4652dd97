#pragma once
// The manual page of `drumroll`, made from the --help text so the two never disagree:
// the usage lines become the synopsis, every "  --option ARG   what it does" line an entry,
// every "Heading:" line a section.
#include <string>

namespace dr::app {

// troff source of drumroll(6) for `help` (the text --help prints).
std::string manPage(const std::string& help, const std::string& version, const std::string& date);

}  // namespace dr::app
