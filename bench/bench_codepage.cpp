// The code pages' table-driven conversions on 4 MiB of Chinese text with some ASCII:
// 936 (GBK) beside 54936 (GB18030) and 950 (Big5).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/text/CodePage.h"

namespace {

using txt::platform::CodePage;

// Built once, on the first call, and shared by the three benchmarks.
const std::u16string& Text() {
    static const std::u16string text = [] {
        const std::u16string paragraph =
            u"　　天色已晚，他独自走在回家的路上，心里想着明天要做的事情。Chapter 12 "
            u"街上的行人越来越少，只有几盏路灯还亮着。\r\n";
        std::u16string all;
        // Counted in UTF-16 units of two bytes, so 2 * 1024 * 1024 of them make the 4 MiB.
        while (all.size() < 2 * 1024 * 1024) {
            all += paragraph;
        }
        return all;
    }();
    return text;
}

void BM_CodePageDecode(benchmark::State& state) {
    const CodePage& page = CodePage::Get(static_cast<int>(state.range(0)));
    // The text is encoded before the loop, so only the decoding is timed. The rate counts these
    // encoded bytes.
    const std::string bytes = page.FromUtf16(Text());
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.ToUtf16(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CodePageDecode)->Arg(936)->Arg(54936)->Arg(950)->Unit(benchmark::kMillisecond);

void BM_CodePageEncode(benchmark::State& state) {
    const CodePage& page = CodePage::Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.FromUtf16(Text()));
    }
    // The rate counts the UTF-16 input, two bytes a unit, whereas decoding counts encoded bytes;
    // the two figures have different bases.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Text().size() * 2));
}
BENCHMARK(BM_CodePageEncode)->Arg(936)->Arg(54936)->Arg(950)->Unit(benchmark::kMillisecond);

// Changes case directly on the encoded bytes, which is why the text is converted before the loop
// and the rate counts bytes in the code page.
void BM_CodePageUpper(benchmark::State& state) {
    const CodePage& page = CodePage::Get(static_cast<int>(state.range(0)));
    const std::string bytes = page.FromUtf16(Text());
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.ToUpper(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CodePageUpper)->Arg(936)->Arg(54936)->Arg(950)->Unit(benchmark::kMillisecond);

}  // namespace
