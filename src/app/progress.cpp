/*
 * Turns a count of finished items and the time spent into one line of text, and redraws that line
 * in place on a stream. progressLine and formatDuration only build strings; ProgressBar adds the
 * clock, and remembers the length of its last line so that update and finish can blank what is
 * left of it.
 */
#include "app/progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace dr::app {

std::string formatDuration(double seconds) {
    // Written as a negation so that NaN, like a negative number, becomes 0.
    if (!(seconds >= 0) || !std::isfinite(seconds)) seconds = 0;
    // The cap is 99:59:59, which also keeps the rounding within range; 75.4 becomes 75 and prints
    // as "1:15".
    auto s = static_cast<long long>(std::llround(std::min(seconds, 359999.0)));
    long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
    char buf[32];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, sec);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", m, sec);
    return buf;
}

std::string progressLine(int done, int total, double elapsedSeconds, int width) {
    total = std::max(total, 1);
    done = std::clamp(done, 0, total);
    std::string counts = "  " + std::to_string(done) + "/" + std::to_string(total) + " runs";
    std::string left;
    if (done == total)
        left = "  done in " + formatDuration(elapsedSeconds);
    else if (done > 0)
        left = "  " + formatDuration(elapsedSeconds / done * (total - done)) + " left";
    // The bar takes whatever the counts and the estimate leave of the width, within reason.
    int barWidth = std::clamp(width - int(counts.size() + left.size()) - 2, 0, 40);
    std::string line;
    if (barWidth >= 5) {
        // Rounding down keeps the bar from looking full before the last item: 12 of 100 on 40
        // cells is 4.8, so 4 are filled.
        int filled = int(std::floor(double(barWidth) * done / total));
        line = "[" + std::string(std::size_t(filled), '#') + std::string(std::size_t(barWidth - filled), '.') + "]";
    }
    line += counts + left;
    if (int(line.size()) > width && width > 0) line.resize(std::size_t(width));
    return line;
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

ProgressBar::ProgressBar(std::ostream& out, int total, bool enabled)
    : out(out), total(total), on(enabled && total > 1), start(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int done) {
    if (!on) return;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string line = progressLine(done, total, elapsed);
    // Pad over the tail of a longer previous line.
    std::size_t length = line.size();
    if (length < lastLength) line.append(lastLength - length, ' ');
    out << '\r' << line << std::flush;
    // The length without padding is kept, so the blanks are not carried into later updates.
    lastLength = length;
    drawn = true;
}

void ProgressBar::finish() {
    // Clearing drawn makes a second call, such as the destructor's after an explicit finish, do
    // nothing.
    if (!on || !drawn) return;
    out << '\r' << std::string(lastLength, ' ') << '\r' << std::flush;
    drawn = false;
    lastLength = 0;
}

}  // namespace dr::app
