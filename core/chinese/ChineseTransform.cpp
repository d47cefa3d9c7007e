#include "core/chinese/ChineseTransform.h"

#include <opencc/opencc.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/chinese/ChineseMessages.h"
#include "core/common/Errors.h"

namespace txt {

namespace {

// A text shorter than this is converted on the calling thread: handing it out would cost
// more than it saves.
constexpr std::size_t ParallelFrom = 32 * 1024;
// The least each thread is handed of a text converted on several.
constexpr std::size_t LeastShare = 8 * 1024;

// Threads that wait for a job of numbered tasks; the caller takes tasks too.
class Workers {
public:
    explicit Workers(std::size_t count) {
        threads_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            threads_.emplace_back([this] { Serve(); });
        }
    }
    ~Workers() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /// Runs task(0) ... task(count - 1), on the workers and this thread, and returns once
    /// every one has; the first exception a task raised is raised here.
    void Run(std::size_t count, const std::function<void(std::size_t)>& task) {
        {
            std::lock_guard lock(mutex_);
            task_ = &task;
            next_ = 0;
            count_ = count;
            unfinished_ = count;
            error_ = nullptr;
        }
        wake_.notify_all();
        std::unique_lock lock(mutex_);
        TakeTasks(lock);
        finished_.wait(lock, [this] { return unfinished_ == 0; });
        task_ = nullptr;
        count_ = 0;
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || next_ < count_; });
            if (stop_) {
                return;
            }
            TakeTasks(lock);
        }
    }

    // Runs tasks until none is left to start; `lock` held on entry and on return.
    void TakeTasks(std::unique_lock<std::mutex>& lock) {
        while (next_ < count_) {
            const std::size_t index = next_++;
            const std::function<void(std::size_t)>& task = *task_;
            lock.unlock();
            std::exception_ptr error;
            try {
                task(index);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !error_) {
                error_ = error;
            }
            if (--unfinished_ == 0) {
                finished_.notify_all();
            }
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    std::size_t unfinished_ = 0;
    std::exception_ptr error_;
    bool stop_ = false;
};

// The code points of UTF-8 `text` (well-formed).
std::u32string CodePoints(std::string_view text) {
    std::u32string points;
    points.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t point = length == 1   ? b
                         : length == 2 ? b & 0x1F
                         : length == 3 ? b & 0x0F
                                       : b & 0x07;
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

}  // namespace

struct ChineseTransform::Impl {
    // OpenCC's converter only reads its dictionaries once they are loaded: one serves every
    // thread (a copy per thread would hold the dictionaries once per core).
    explicit Impl(const std::string& file) : converter(file) {}

    std::string Convert(std::string_view text) const {
        if (text.empty()) {
            return {};
        }
        return converter.Convert(text.data(), text.size());
    }

    opencc::SimpleConverter converter;
    std::size_t threads = 1;
    std::mutex applying;
    std::unique_ptr<Workers> workers;  // made on the first text large enough
};

ChineseTransform::ChineseTransform(const ChineseConfig& config, std::size_t threads)
    : config_(config) {
    const std::string file = std::string(ChineseDataFolder()) + "/" + std::string(config.file);
    try {
        impl_ = std::make_unique<Impl>(file);
    } catch (const std::exception& error) {
        throw TxtError(ChineseMessages::CannotLoad(file, error.what()));
    }
    impl_->threads =
        threads != 0 ? threads : std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

ChineseTransform::~ChineseTransform() = default;

std::string ChineseTransform::Apply(std::string_view lines) const {
    Impl& impl = *impl_;
    std::lock_guard lock(impl.applying);
    std::string out;
    out.reserve(lines.size() + lines.size() / 8);
    // OpenCC reads a text as ending at a NUL: each side of one is converted on its own.
    for (std::size_t at = 0; at <= lines.size();) {
        std::size_t nul = lines.find('\0', at);
        const bool last = nul == std::string_view::npos;
        if (last) {
            nul = lines.size();
        }
        const std::string_view text = lines.substr(at, nul - at);
        const std::size_t shares =
            std::min(impl.threads, std::max<std::size_t>(1, text.size() / LeastShare));
        if (text.size() < ParallelFrom || shares < 2) {
            out += impl.Convert(text);
        } else {
            // Pieces of whole lines, about as long as each other.
            std::vector<std::size_t> cuts{0};
            for (std::size_t k = 1; k < shares; ++k) {
                const std::size_t aim = std::max(cuts.back(), text.size() * k / shares);
                const std::size_t lf = text.find('\n', aim);
                if (lf == std::string_view::npos) {
                    break;
                }
                if (lf + 1 > cuts.back() && lf + 1 < text.size()) {
                    cuts.push_back(lf + 1);
                }
            }
            cuts.push_back(text.size());
            std::vector<std::string> converted(cuts.size() - 1);
            if (!impl.workers) {
                impl.workers = std::make_unique<Workers>(impl.threads - 1);
            }
            impl.workers->Run(converted.size(), [&](std::size_t k) {
                converted[k] = impl.Convert(text.substr(cuts[k], cuts[k + 1] - cuts[k]));
            });
            for (const std::string& piece : converted) {
                out += piece;
            }
        }
        if (last) {
            break;
        }
        out.push_back('\0');
        at = nul + 1;
    }
    return out;
}

std::size_t ChangedCharacters(const ChineseTransform& transform, std::string_view text) {
    const std::u32string before = CodePoints(text);
    const std::u32string after = CodePoints(transform.Apply(text));
    std::size_t changed = 0;
    const std::size_t common = std::min(before.size(), after.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (before[i] != after[i]) {
            if (before.size() != after.size()) {
                return changed + (before.size() - i);
            }
            ++changed;
        }
    }
    return changed + (before.size() - common);
}

bool LooksSimplified(std::string_view sample) {
    const ChineseTransform toTraditional(*ChineseConfigFromName("s2t"), 1);
    const ChineseTransform toSimplified(*ChineseConfigFromName("t2s"), 1);
    const std::size_t simplified = ChangedCharacters(toTraditional, sample);
    return simplified > 0 && simplified > ChangedCharacters(toSimplified, sample);
}

}  // namespace txt
