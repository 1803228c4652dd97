#pragma once
// A one-line progress bar for long command-line jobs (a simulation of many runs): how many
// are done and about how long the rest will take. Drawn in place with a carriage return,
// so it is only for a terminal; reports meant for files or pipes never see it.
#include <chrono>
#include <ostream>
#include <string>

namespace dr::app {

// The bar's text for `done` of `total` after `elapsedSeconds`, at most `width` characters:
// "[#####.....]  12/100 runs  1:23 left". The time left is estimated from the pace so far
// and left out until one item is done.
std::string progressLine(int done, int total, double elapsedSeconds, int width = 72);

// "0:07", "12:34", "1:02:03".
std::string formatDuration(double seconds);

// True when the file descriptor is an interactive terminal.
bool isTerminal(int fd);

class ProgressBar {
public:
    // `enabled` false makes every call a no-op (no terminal, or machine-readable output).
    ProgressBar(std::ostream& out, int total, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(int done);
    // Clears the bar's line so whatever prints next starts on a clean line.
    void finish();
    bool enabled() const { return on; }

private:
    std::ostream& out;
    int total;
    bool on;
    bool drawn = false;
    std::size_t lastLength = 0;
    std::chrono::steady_clock::time_point start;
};

}  // namespace dr::app
