// Encoding detection of a 64 KiB prefix in each encoding (the most a file's detection reads).

#include <benchmark/benchmark.h>

#include <string>

#include "core/encodings/EncodingDetection.h"
#include "platform/text/CodePage.h"

namespace {

using txt::platform::CodePage;

std::u16string Novel() {
    const std::u16string paragraph =
        u"　　天色已晚，他独自走在回家的路上，心里想着明天要做的事情。街上的行人越来越少，"
        u"只有几盏路灯还亮着。\r\n";
    std::u16string text;
    // Counts UTF-16 units, and a unit takes at least one byte once encoded, so the result is long
    // enough for Prefix to cut.
    while (text.size() < txt::DetectionPrefixSize) {
        text += paragraph;
    }
    return text;
}

std::string Prefix(int codePage) {
    std::string bytes;
    if (codePage == 65001) {
        // The UTF-8 sample goes through GBK first, so it holds the same characters as the 936
        // sample.
        bytes = CodePage::Get(936).ToUtf8(CodePage::Get(936).FromUtf16(Novel()));
    } else {
        bytes = CodePage::Get(codePage).FromUtf16(Novel());
    }
    // Shortens the text to exactly the prefix size; the cut may fall inside a character, as it can
    // in a real file.
    bytes.resize(txt::DetectionPrefixSize);
    return bytes;
}

void BM_Detect(benchmark::State& state) {
    const std::string prefix = Prefix(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(txt::DetectEncoding(prefix));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * prefix.size()));
}
// 936: GBK, 950: Big5, 65001: UTF-8.
BENCHMARK(BM_Detect)->Arg(936)->Arg(950)->Arg(65001);

}  // namespace
