#pragma once

// Simplified/Traditional Chinese conversion on OpenCC's library, as the transform the
// conversion and the batch rewrites apply between decoding and encoding. The text it gives
// is the text OpenCC gives for the configuration: OpenCC segments within lines (no phrase
// of its dictionaries holds a line end), so whole lines may be converted apart, and a
// large text is converted in pieces of whole lines on every core.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/chinese/ChineseConfigs.h"
#include "core/convert/TextTransform.h"

namespace txt {

class ChineseTransform final : public TextTransform {
public:
    /// Loads the configuration's dictionaries. Raises a TxtError naming the configuration
    /// (ChineseMessages::CannotLoad) when they cannot be read. `threads`: at most this many
    /// threads convert at once (0: one per core).
    explicit ChineseTransform(const ChineseConfig& config, std::size_t threads = 0);
    ~ChineseTransform() override;
    ChineseTransform(const ChineseTransform&) = delete;
    ChineseTransform& operator=(const ChineseTransform&) = delete;

    /// `lines` converted (UTF-8 in and out). A NUL passes as it is, and so does the text
    /// around it, each side converted on its own. Called from one thread at a time.
    std::string Apply(std::string_view lines) const override;

    const ChineseConfig& Config() const { return config_; }

private:
    struct Impl;
    ChineseConfig config_;
    std::unique_ptr<Impl> impl_;
};

/// How many characters of `text` (UTF-8) the configuration changes, counted by code point
/// where the two texts are as long; for a text whose length changes, the characters up to
/// the first difference kept and every one after counted.
std::size_t ChangedCharacters(const ChineseTransform& transform, std::string_view text);

/// True when `sample` (UTF-8) reads as Simplified Chinese: Simplified to Traditional
/// changes more of its characters than Traditional to Simplified does.
bool LooksSimplified(std::string_view sample);

}  // namespace txt
