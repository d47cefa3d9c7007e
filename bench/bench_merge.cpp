// TFileMerge::MergeFiles on three files in the page cache: the rate of the copy itself,
// without starting a program.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/merge/UFileMerge.h"

namespace {

void BM_MergeThreeFiles(benchmark::State& state) {
    const auto partSize = static_cast<std::size_t>(state.range(0));
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/txt-bench-merge-XXXXXX";
    // mkdtemp replaces the X's inside the string itself, so from here on folder holds the real
    // name.
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    std::vector<txt::FsPath> sources;
    std::string block(partSize, '\0');
    for (int i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < block.size(); ++j) {
            // The part number shifts the letters, so the three files differ: they begin with A, B
            // and C.
            block[j] = static_cast<char>('A' + (j * 7 + i) % 26);
        }
        sources.emplace_back(folder + "/part" + std::to_string(i) + ".txt");
        std::FILE* out = std::fopen(sources.back().CStr(), "wb");
        std::fwrite(block.data(), 1, block.size(), out);
        std::fclose(out);
    }
    const std::string target = folder + "/merged.txt";
    for (auto _ : state) {
        // From the second round on the target already exists from the round before.
        txt::TFileMerge::MergeFiles(txt::FsPath(target), sources);
    }
    // Three parts are copied in each round. The cast comes before the multiplication, which is
    // then done in 64 bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(partSize));
    // rmdir removes only an empty folder, so the three sources and the target go first.
    for (const auto& path : sources) {
        unlink(path.CStr());
    }
    unlink(target.c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_MergeThreeFiles)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
