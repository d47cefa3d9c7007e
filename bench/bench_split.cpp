// The size split of one in-memory-cached file into parts beside it, at two part sizes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/split/UCommonCut.h"

namespace {

// A scratch folder holding a 64 MiB text of double-byte characters and ASCII lines.
class Corpus {
public:
    // Takes TMPDIR when it is set and not empty, otherwise /tmp. The seed is fixed, so a given
    // standard library writes the same text each time.
    Corpus() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/txt-bench-XXXXXX";
        folder_ = mkdtemp(pattern.data());
        source_ = folder_ + "/novel.txt";
        std::mt19937 random(1);
        std::uniform_int_distribution<int> lead(0xB0, 0xF7);
        std::uniform_int_distribution<int> trail(0xA1, 0xFE);
        std::string text;
        text.reserve(Size + 2);
        while (text.size() < Size) {
            // About one step in 40 is a line end, so lines have some 39 characters on average.
            if (random() % 40 == 0) {
                text += "\r\n";
            } else {
                text += static_cast<char>(lead(random));
                text += static_cast<char>(trail(random));
            }
        }
        // Each step adds two bytes and Size is even, so the loop stops exactly at Size; this line
        // would matter only for an odd Size.
        text.resize(Size);
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a split reads it.
        std::ofstream(source_, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~Corpus() { std::filesystem::remove_all(folder_); }

    static constexpr std::size_t Size = 64 << 20;
    const std::string& Source() const { return source_; }
    std::string Parts() const { return folder_ + "/parts"; }

private:
    std::string folder_;
    std::string source_;
};

void SplitBySize(benchmark::State& state) {
    // Static, so all part sizes split the same file; its destructor removes the folder when the
    // program ends.
    static Corpus corpus;
    auto partSize = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        // Each round starts with an empty parts folder, and clearing it is kept out of the
        // measured time.
        state.PauseTiming();
        std::filesystem::remove_all(corpus.Parts());
        std::filesystem::create_directory(corpus.Parts());
        state.ResumeTiming();
        if (!txt::TCommonCut::SplitFile(txt::FsPath(corpus.Source()), partSize,
                                        txt::FsPath(corpus.Parts()))) {
            state.SkipWithError("split failed");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Corpus::Size));
}
// The arguments are bytes. For the 64 MiB source, 500 KiB comes to about 131 parts and 32 MiB to
// about two.
BENCHMARK(SplitBySize)
    ->Arg(500 << 10)
    ->Arg(10000 << 10)
    ->Arg(32 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
