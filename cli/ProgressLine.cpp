#include "cli/ProgressLine.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "cli/Cli.h"

namespace txt::cli {

namespace {

// The display columns of a UTF-8 character by its lead byte: the three- and four-byte
// characters of a Chinese text take two.
int Columns(unsigned char lead) {
    return lead >= 0xE0 ? 2 : 1;
}

bool Continues(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string ProgressLineText(const ProgressState& state, int columns) {
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", ProgressPercent(state));
    std::string line = std::string(percent) + " " + ProgressAmountText(state);
    if (!state.currentFile.Empty()) {
        line += "  " + state.currentFile.FileName().Bytes();
    }
    if (columns <= 0) {
        return line;
    }
    // One column stays free: a terminal that wraps at the last column would break the
    // redraw in place.
    int used = 0;
    std::size_t end = 0;
    while (end < line.size()) {
        const auto lead = static_cast<unsigned char>(line[end]);
        if (used + Columns(lead) > columns - 1) {
            break;
        }
        used += Columns(lead);
        ++end;
        while (end < line.size() && Continues(static_cast<unsigned char>(line[end]))) {
            ++end;
        }
    }
    line.resize(end);
    return line;
}

ProgressLine::ProgressLine(std::ostream& err, bool shown, bool terminal, int columns)
    : err_(err), shown_(shown), terminal_(terminal), columns_(columns) {}

void ProgressLine::Changed() {
    if (!shown_ || finished_) {
        return;
    }
    const ProgressState state = State();
    if (!state.begun) {
        return;  // no amounts to show yet
    }
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < Interval) {
        return;
    }
    last_ = now;
    Draw(state);
}

void ProgressLine::Draw(const ProgressState& state) {
    // The current file's name with its control characters escaped.
    std::string line = ShownText(ProgressLineText(state, terminal_ ? columns_ : 0));
    if (drawn_ && line == lastLine_) {
        return;
    }
    if (terminal_) {
        err_ << '\r' << line << "\x1b[K" << std::flush;
    } else {
        err_ << line << '\n' << std::flush;
    }
    lastLine_ = std::move(line);
    drawn_ = true;
}

void ProgressLine::Finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (!shown_ || !drawn_) {
        return;
    }
    if (terminal_) {
        err_ << "\r\x1b[K" << std::flush;
    } else {
        Draw(State());
    }
}

}  // namespace txt::cli
