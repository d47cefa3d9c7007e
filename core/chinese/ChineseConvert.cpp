/*
 * Builds the message shown after a conversion and adds a suggestion when Simplified text lost
 * characters in Big5. ChineseConvertedMessage makes the cheap checks first, and only then has
 * SampleOf read the start of the source and LooksSimplified judge it.
 */
#include "core/chinese/ChineseConvert.h"

#include <vector>

#include "core/chinese/ChineseConfigs.h"
#include "core/chinese/ChineseMessages.h"
#include "core/chinese/ChineseTransform.h"
#include "platform/files/FileServices.h"
#include "platform/text/TextCodec.h"

namespace txt {

namespace {

// How much of the source tells whether it is Simplified.
constexpr std::size_t SampleSize = 64 * 1024;

}  // namespace

std::string SampleOf(const FsPath& path, platform::Encoding encoding, std::size_t bytes) {
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!file) {
        return {};
    }
    std::string read(bytes, '\0');
    const std::int64_t count = file.Read(read.data(), read.size());
    // A failed read and an empty file both give an empty sample, in which LooksSimplified finds no
    // character to change, so no suggestion follows.
    if (count <= 0) {
        return {};
    }
    read.resize(static_cast<std::size_t>(count));
    const platform::TextCodec codec = platform::TextCodec::Of(encoding);
    std::string_view text(read);
    text.remove_prefix(platform::MarkLengthOf(text, encoding));
    // A full buffer may end inside a character; a shorter read is kept whole.
    if (read.size() == bytes) {
        // Whole characters: up to the last LF (a LF ends a character in every encoding),
        // or to the start of the last character.
        const std::size_t unit = codec.UnitSize();
        std::size_t end = text.size() - text.size() % unit;
        const std::size_t lf = text.rfind('\n');
        // Rounds to the end of the unit that holds the 0x0A byte. With 2-byte units, a
        // little-endian LF found at 10 gives 10 + 2 - 0 = 12, and a big-endian one found at 11
        // gives 11 + 2 - 1 = 12.
        end = lf != std::string_view::npos && lf + unit <= end ? lf + unit - (lf % unit) : 0;
        if (end == 0 && !text.empty()) {
            end = codec.CharStart(text, text.size() - 1);
        }
        text = text.substr(0, end);
    }
    return codec.ToUtf8(text);
}

std::string ChineseConvertedMessage(const ConvertOutcome& outcome, ConvertTarget target,
                                    bool converted, const FsPath& source, SuggestionFor reader) {
    std::string message = ConvertedMessage(outcome, target);
    if (converted || outcome.replaced == 0 || target.encoding != platform::Encoding::Big5) {
        return message;
    }
    try {
        if (!LooksSimplified(SampleOf(source, outcome.from, SampleSize))) {
            return message;
        }
    } catch (const std::exception&) {
        return message;  // no suggestion without OpenCC's data
    }
    // The dereference relies on Big5Config naming an entry of ChineseConfigs; change the two
    // together.
    const ChineseConfig config = *ChineseConfigFromName(Big5Config);
    message += "\n";
    message += reader == SuggestionFor::Dialog ? ChineseMessages::SuggestForBig5(config.label)
                                               : ChineseMessages::SuggestForBig5Cli(config.name);
    return message;
}

}  // namespace txt
