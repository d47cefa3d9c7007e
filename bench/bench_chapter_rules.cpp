// The heading scan of each rule over a 64 MiB GBK novel in memory: indented paragraphs
// with CR LF ends and a heading line every 6.7 KB, as make-corpus writes them.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/chapters/UChapterCut.h"
#include "core/chapters/UChapterRules.h"
#include "platform/text/CodePage.h"

namespace {

// Built on the first call and shared by both benchmarks, outside their timed loops. The engine has
// a fixed seed and is used without a distribution, so each run scans the same text.
const std::string& Novel() {
    static const std::string text = [] {
        const auto& codePage = txt::platform::CodePage::Ansi();
        const std::string pool = *codePage.FromUtf8Exact(
            "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同"
            "工也能下过子说产种面而方后多定行学法所民得经三之进着等度家电力里如水化高自理起小物"
            "，。！？；：、");
        const std::string indent = *codePage.FromUtf8Exact("　　");
        std::mt19937 random(1);
        std::string novel;
        // Zero makes the novel open with a heading.
        std::size_t nextHeading = 0;
        int chapter = 0;
        while (novel.size() < (64u << 20)) {
            if (novel.size() >= nextHeading) {
                novel += *codePage.FromUtf8Exact("第" + std::to_string(++chapter) + "章 标题\r\n");
                // Counted from the end of the heading just written and checked only between
                // paragraphs, so the gap is 6700 bytes or slightly more.
                nextHeading = novel.size() + 6700;
            }
            novel += indent;
            // A paragraph has 20 to 119 characters.
            for (int i = 0, n = 20 + random() % 100; i < n; ++i) {
                // The offset is even because the pool's characters take two bytes each: a pool of
                // 200 bytes gives 0, 2, up to 198. An odd offset would join halves of two
                // characters.
                std::size_t at = random() % (pool.size() / 2) * 2;
                novel.append(pool, at, 2);
            }
            novel += "\r\n";
        }
        return novel;
    }();
    return text;
}

void ScanHeadings(benchmark::State& state, txt::ChapterRule rule) {
    const std::string& text = Novel();
    for (auto _ : state) {
        benchmark::DoNotOptimize(txt::detail::FindRuleHeadings(text, rule));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(ScanHeadings, standard, txt::ChapterRule::Standard())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanHeadings, smart, txt::ChapterRule::Smart())->Unit(benchmark::kMillisecond);

}  // namespace
