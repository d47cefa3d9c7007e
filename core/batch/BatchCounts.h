#pragma once

// What a batch walk did, counted beside it for the completion message: the files
// rewritten, those in which something was replaced, and the occurrences replaced. The walks
// and rewrites report into whatever counter is installed on their thread; none is by
// default, and the counting changes nothing of what they do.

#include <cstddef>
#include <string>

namespace txt {

struct BatchCounts {
    std::size_t rewritten = 0;  ///< files rewritten
    std::size_t changed = 0;    ///< of them, files in which an occurrence was replaced
    std::size_t replaced = 0;   ///< occurrences replaced in all the files
};

/// Installs `counts` as the counter of the batch walks on this thread for its life.
class CountingBatch {
public:
    explicit CountingBatch(BatchCounts& counts);
    ~CountingBatch();
    CountingBatch(const CountingBatch&) = delete;
    CountingBatch& operator=(const CountingBatch&) = delete;

private:
    BatchCounts* outer_;
};

/// The replace tool's count line: "共改写 3 个文件，其中 2 个文件有替换，共替换 15 处。"
std::string ReplaceCountsText(const BatchCounts& counts);
/// The add-text tool's: "共改写 3 个文件。"
std::string AddCountsText(const BatchCounts& counts);

namespace detail {

/// One occurrence replaced (by the rewrite of the current file).
void CountReplacement();
/// One file rewritten; `replacedBefore` is what the count of occurrences was before it.
void CountRewritten(std::size_t replacedBefore);
/// The occurrences counted so far (0 when nothing counts).
std::size_t ReplacedSoFar();
/// A file left unchanged after all: the occurrences counted since `replacedBefore` go.
void DropReplacedSince(std::size_t replacedBefore);

}  // namespace detail

}  // namespace txt
