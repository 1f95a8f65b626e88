/*
 * Turns messages, questions, archiver waits and build progress into text on standard error,
 * leaving standard output to a command's results. The status line and the progress bar each
 * remember what they last showed, so that repeated calls with nothing new print nothing. A line
 * drawn in place has no newline yet, which drawn_ records: EndWaiting supplies it for the status,
 * the destructor for the bar.
 */
#include "tools/CliSeams.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "tools/Console.h"

void TCliDialogs::Information(const std::string& text) {
    std::cerr << who_ << ": " << text << "\n";
}

bool TCliDialogs::Question(const std::string& text) {
    if (!yes_) throw TUnansweredQuestion(text);
    if (!quiet_) std::cerr << who_ << ": " << text << " Yes (--yes)\n";
    return true;
}

namespace {

// 125 seconds give "2:05"; there is no hours part, so 3600 give "60:00".
std::string MinutesSeconds(long long seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

void TCliStatus::SetText(const std::string& text) {
    EndWaiting();
    text_ = text;
    // No real count is -1, so the first Waiting after a new text gets past its check for unchanged
    // values even at 0 seconds and 0 volumes.
    shownSeconds_ = -1;
    shownVolumes_ = -1;
    if (quiet_ || text == "Ready...") return;
    std::cerr << text << "\n";
}

void TCliStatus::Waiting(const TArchiverWait& wait) {
    long long seconds = std::chrono::duration_cast<std::chrono::seconds>(wait.elapsed).count();
    if (quiet_ || (seconds == shownSeconds_ && wait.volumes == shownVolumes_)) return;
    const std::string line =
        text_ + " " + MinutesSeconds(seconds) + ", " + VolumesSoFarText(wait.volumes);
    // In place, \r returns to the start of the line and \x1b[K erases what a longer earlier one
    // left behind. Otherwise the seconds are compared once more, because a new volume alone gets
    // past the check above and would print a second line for second 20.
    if (terminal_) {
        std::cerr << "\r" << line << "\x1b[K" << std::flush;
        drawn_ = true;
    } else if (seconds != shownSeconds_ && seconds > 0 && seconds % 10 == 0) {
        std::cerr << line << "\n";
    }
    shownSeconds_ = seconds;
    shownVolumes_ = wait.volumes;
}

void TCliStatus::EndWaiting() {
    if (drawn_) std::cerr << "\n";
    drawn_ = false;
}

TCliProgress::~TCliProgress() {
    if (drawn_) std::cerr << "\n";
}

void TCliProgress::SetLabel(const std::string& text) {
    // The window's words for a stop ask for its OK button.
    label_ = text == OuterAbortedLabel ? "stopped." : text;
    if (quiet_) return;
    if (terminal_)
        draw();
    else
        std::cerr << label_ << "\n";
}

void TCliProgress::SetMaximum(std::int64_t maximum) {
    maximum_ = maximum;
    shownPercent_ = -1;
    if (terminal_ && !quiet_) draw();
}

void TCliProgress::SetPosition(std::int64_t position) {
    position_ = position;
    if (!terminal_ || quiet_) return;
    // Compared in whole percent, so many small steps within one percent cost no redraw.
    if (percent() != shownPercent_) draw();
}

bool TCliProgress::AbortRequested() { return console::StopRequested(); }

// A build without volumes is done at once.
int TCliProgress::percent() const {
    if (maximum_ <= 0) return 100;
    return static_cast<int>(std::clamp<std::int64_t>(position_ * 100 / maximum_, 0, 100));
}

void TCliProgress::draw() {
    constexpr int Width = 30;
    shownPercent_ = percent();
    // Rounded down: 25 percent gives 25 * 30 / 100 = 7 marks and 23 dots.
    int filled = shownPercent_ * Width / 100;
    std::cerr << "\r[" << std::string(std::size_t(filled), '#')
              << std::string(std::size_t(Width - filled), '.') << "] " << shownPercent_ << "% "
              << label_ << "\x1b[K" << std::flush;
    drawn_ = true;
}
