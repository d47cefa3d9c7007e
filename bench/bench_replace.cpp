// TBatchEdit::ReplaceAllIgnoreCase on a GBK text in memory: the rate of the search and
// the replacement themselves, without the disk. An ideograph needle has no case and is
// compared as it stands; an ASCII needle is compared in upper case.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/batch/UBatchEdit.h"
#include "platform/text/CodePage.h"

namespace {

/// `size` bytes of ideographs and ASCII words with CR LF line ends.
std::string Text(std::size_t size) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> lead(0xB0, 0xF7);
    std::uniform_int_distribution<int> trail(0xA1, 0xFE);
    std::uniform_int_distribution<int> kind(0, 99);
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        int k = kind(random);
        if (k < 2) {
            text += "\r\n";
        } else if (k < 4) {
            text += "chapter ";
        } else {
            text += static_cast<char>(lead(random));
            text += static_cast<char>(trail(random));
        }
    }
    return text;
}

void Replace(benchmark::State& state, const char* utf8Source) {
    const std::string text = Text(32 << 20);
    const std::string source = *txt::platform::CodePage::Ansi().FromUtf8Exact(utf8Source);
    for (auto _ : state) {
        benchmark::DoNotOptimize(txt::TBatchEdit::ReplaceAllIgnoreCase(text, source, "x"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void BM_ReplaceIdeographs(benchmark::State& state) {
    Replace(state, "天下");
}
void BM_ReplaceAsciiIgnoringCase(benchmark::State& state) {
    Replace(state, "CHAPTER");
}
// 1 MB of "abab..." searched for 40 KB of "abab..." broken in its middle: every other
// place begins and ends like the source and matches half of it.
void BM_ReplaceLongSourceInRepetitiveText(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 500000; ++i) {
        text += "ab";
    }
    std::string source;
    for (int i = 0; i < 10000; ++i) {
        source += "ab";
    }
    source += "aa";
    for (int i = 0; i < 9999; ++i) {
        source += "ab";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(txt::TBatchEdit::ReplaceAllIgnoreCase(text, source, "x"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_ReplaceIdeographs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAsciiIgnoringCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceLongSourceInRepetitiveText)->Unit(benchmark::kMillisecond);

}  // namespace
