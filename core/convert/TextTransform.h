#pragma once

// A change to a text's characters made between its decoding and its encoding, in the
// conversion and in the batch rewrites (Simplified to Traditional Chinese, ...). It works
// on UTF-8, as OpenCC does, and is handed a text in pieces of whole lines, so that a file
// of any size streams through it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace txt {

/// Text in, text out, both UTF-8. No transform at all (a null pointer where one is taken)
/// is the identity, and lets each tool keep its fast paths.
class TextTransform {
public:
    virtual ~TextTransform() = default;

    /// The transformed `lines`: well-formed UTF-8 that is whole lines, each with its line
    /// end, but for the text's last line, which may have none. A line longer than
    /// TransformedLines::MaxPiece comes in pieces cut between characters.
    virtual std::string Apply(std::string_view lines) const = 0;
};

/// Hands a transform the whole lines of a text that comes in pieces cut anywhere (even
/// inside a character), and hands on what it gives.
class TransformedLines {
public:
    /// A line longer than this is handed over in pieces (cut between characters), so
    /// that what is held stays bounded.
    static constexpr std::size_t MaxPiece = 1024 * 1024;
    /// A long text handed over at once is taken in stretches of this many bytes, so that
    /// neither it nor what the transform gives is ever held whole.
    static constexpr std::size_t Stretch = 2 * MaxPiece;

    using Sink = std::function<void(std::string_view)>;
    TransformedLines(const TextTransform& transform, Sink out)
        : transform_(transform), out_(std::move(out)) {}

    /// More of the text (UTF-8).
    void Put(std::string_view piece);
    /// The end of the text: what is held is handed over.
    void Finish();

private:
    void PutBounded(std::string_view piece);
    void Hand(std::string_view lines);

    const TextTransform& transform_;
    Sink out_;
    std::string held_;  // the text after the last line end handed over
};

}  // namespace txt
