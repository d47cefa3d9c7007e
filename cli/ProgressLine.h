#pragma once

// The progress line of txtsplitter-cli on standard error: redrawn in place on a terminal,
// one line per redraw elsewhere, at most a few times a second.

#include <chrono>
#include <iosfwd>
#include <string>

#include "core/common/Progress.h"

namespace txt::cli {

class ProgressLine : public Progress {
public:
    /// `shown`: draw at all; `terminal`: standard error is a terminal (of `columns`).
    ProgressLine(std::ostream& err, bool shown, bool terminal, int columns);

    /// Ends the line: erased from a terminal, drawn a last time elsewhere. Once.
    void Finish();

    /// The time between two redraws.
    static constexpr std::chrono::milliseconds Interval{200};

protected:
    void Changed() override;

private:
    void Draw(const ProgressState& state);

    std::ostream& err_;
    bool shown_;
    bool terminal_;
    int columns_;
    bool drawn_ = false;
    bool finished_ = false;
    std::chrono::steady_clock::time_point last_{};
    std::string lastLine_;
};

/// The line for one state: "  45% 83.2 MB / 184.0 MB，3 个文件  a03.txt" (the current
/// file's name only), cut to `columns` display columns when `columns` > 0.
std::string ProgressLineText(const ProgressState& state, int columns);

}  // namespace txt::cli
