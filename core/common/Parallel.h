#pragma once

// Independent pieces of work over a list, taken by a few threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace txt {

/// Calls `each(i)` once for every i below `count`, on up to eight threads, one for every
/// `perThread` items (a short list on the calling thread alone). `each` must not throw and
/// must touch only what belongs to its i.
template <typename Each>
void ForEachIndex(std::size_t count, std::size_t perThread, const Each& each) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            each(i);
        }
    };
    const std::size_t threads =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8,
                               count / std::max<std::size_t>(perThread, 1)});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

}  // namespace txt
