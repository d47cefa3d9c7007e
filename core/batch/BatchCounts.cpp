/*
 * Keeps one counter pointer per thread, which nested CountingBatch objects save and restore like a
 * stack; the detail functions do nothing while it is null.
 */
#include "core/batch/BatchCounts.h"

namespace txt {

namespace {

thread_local BatchCounts* current = nullptr;

}  // namespace

CountingBatch::CountingBatch(BatchCounts& counts) : outer_(current) {
    current = &counts;
}

CountingBatch::~CountingBatch() {
    // Scopes must end in reverse order, on the thread that opened them, or a dead counter could
    // stay installed.
    current = outer_;
}

std::string ReplaceCountsText(const BatchCounts& counts) {
    return "共改写 " + std::to_string(counts.rewritten) + " 个文件，其中 " +
           std::to_string(counts.changed) + " 个文件有替换，共替换 " +
           std::to_string(counts.replaced) + " 处。";
}

std::string AddCountsText(const BatchCounts& counts) {
    return "共改写 " + std::to_string(counts.rewritten) + " 个文件。";
}

namespace detail {

void CountReplacement() {
    if (current != nullptr) {
        ++current->replaced;
    }
}

void CountRewritten(std::size_t replacedBefore) {
    if (current != nullptr) {
        ++current->rewritten;
        // The comparison adds 1 or 0: 12 before and 15 now adds 1.
        current->changed += current->replaced != replacedBefore;
    }
}

void DropReplacedSince(std::size_t replacedBefore) {
    if (current != nullptr) {
        // A file refused midway has already counted occurrences, so 15 returns to 12.
        current->replaced = replacedBefore;
    }
}

std::size_t ReplacedSoFar() {
    return current != nullptr ? current->replaced : 0;
}

}  // namespace detail

}  // namespace txt
