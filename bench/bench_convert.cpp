// In-memory speed of the line list's splitting and joining and of the decoder, on
// generated GBK and UTF-8 novel text (the side-by-side timings with files are in
// compare-convert.sh).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <string>

#include "core/convert/UFileConvert.h"
#include "core/files/LineList.h"
#include "platform/text/CodePage.h"

namespace {

// About `size` bytes of novel-like GBK text: paragraphs of double-byte characters and
// punctuation, lines ended by `lineEnd`.
std::string NovelGbk(std::size_t size, const char* lineEnd) {
    const std::string paragraph =
        "\xA1\xA1\xA1\xA1\xB5\xDA\xD2\xBB\xD5\xC2\xA3\xAC\xCE\xD2\xC3\xC7\xD4\xDA\xC9\xBD"
        "\xC9\xCF\xBF\xB4\xD4\xC2\xC1\xC1\xA1\xA3\xCB\xFB\xCB\xB5\xA3\xAC\xBD\xF1\xCC\xEC"
        "\xB5\xC4\xB7\xE7\xBA\xDC\xB4\xF3\xA3\xAC\xD3\xEA\xD2\xB2\xBA\xDC\xB4\xF3\xA1\xA3";
    std::string text;
    text.reserve(size + 256);
    while (text.size() < size) {
        for (int i = 0; i < 3; ++i) {
            text += paragraph;
        }
        text += lineEnd;
    }
    return text;
}

constexpr std::size_t Size = 64u << 20;

void BM_SetTextCrLf(benchmark::State& state) {
    const std::string text = NovelGbk(Size, "\r\n");
    for (auto _ : state) {
        txt::LineList lines;
        lines.SetText(std::string_view(text));
        benchmark::DoNotOptimize(lines.TextView().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SetTextCrLf)->Unit(benchmark::kMillisecond);

// A text whose lines all end in CR LF is taken over without a copy: the scan alone.
void BM_SetTextCrLfMoved(benchmark::State& state) {
    const std::string text = NovelGbk(Size, "\r\n");
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = text;
        txt::LineList lines;
        state.ResumeTiming();
        lines.SetText(std::move(copy));
        benchmark::DoNotOptimize(lines.TextView().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SetTextCrLfMoved)->Unit(benchmark::kMillisecond);

void BM_SetTextLf(benchmark::State& state) {
    const std::string text = NovelGbk(Size, "\n");
    for (auto _ : state) {
        txt::LineList lines;
        lines.SetText(std::string_view(text));
        benchmark::DoNotOptimize(lines.TextView().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SetTextLf)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8File(benchmark::State& state) {
    const auto& page = txt::platform::CodePage::Get(936);
    std::string utf8 = "\xEF\xBB\xBF" + page.ToUtf8(NovelGbk(Size, "\r\n"));
    char name[] = "/tmp/bench-convert-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0 || write(fd, utf8.data(), utf8.size()) != static_cast<ssize_t>(utf8.size())) {
        state.SkipWithError("cannot write the corpus");
        return;
    }
    close(fd);
    for (auto _ : state) {
        txt::LineList lines;
        txt::EncodingKind kind;
        benchmark::DoNotOptimize(
            txt::TFileConvert::LoadDecodedText(txt::FsPath(name), lines, kind));
    }
    unlink(name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_DecodeUtf8File)->Unit(benchmark::kMillisecond);

}  // namespace
