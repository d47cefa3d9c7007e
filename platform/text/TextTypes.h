#pragma once

// The three kinds of byte string the program handles, as distinct types so that one
// cannot stand where another is expected without an explicit conversion:
//   CodePageText  bytes in a code page (a novel's text, a heading, typed text to write);
//   Utf8Text      UTF-8 (messages, text typed on the command line, names shown);
//   FsPath        a file-system path, bytes as the file system holds them.
// Conversions between code-page text and UTF-8 are the code page's (CodePage); a path
// and UTF-8 convert through ToUtf8/FsPathFromUtf8 below (the identity on Linux).

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace txt {

/// A byte string whose encoding is named by `Tag`. Built only explicitly; joined only
/// with its own kind.
template <class Tag>
class TaggedText {
public:
    TaggedText() = default;
    explicit TaggedText(std::string bytes) : bytes_(std::move(bytes)) {}
    explicit TaggedText(std::string_view bytes) : bytes_(bytes) {}
    explicit TaggedText(const char* bytes) : bytes_(bytes) {}

    const std::string& Bytes() const& { return bytes_; }
    std::string Bytes() && { return std::move(bytes_); }
    std::string_view View() const { return bytes_; }
    const char* CStr() const { return bytes_.c_str(); }
    bool Empty() const { return bytes_.empty(); }
    std::size_t Size() const { return bytes_.size(); }

    TaggedText& operator+=(const TaggedText& other) {
        bytes_ += other.bytes_;
        return *this;
    }
    friend TaggedText operator+(TaggedText first, const TaggedText& second) {
        first += second;
        return first;
    }

    friend bool operator==(const TaggedText&, const TaggedText&) = default;
    friend std::strong_ordering operator<=>(const TaggedText&, const TaggedText&) = default;

private:
    std::string bytes_;
};

struct CodePageTag {};
struct Utf8Tag {};
struct FsPathTag {};

using CodePageText = TaggedText<CodePageTag>;
using Utf8Text = TaggedText<Utf8Tag>;

/// A file-system path, with the few path operations the tools need. The separator is "/";
/// UTF-8 never holds that byte inside a character, so the split needs no code page.
class FsPath : public TaggedText<FsPathTag> {
public:
    using TaggedText::TaggedText;
    FsPath() = default;
    explicit FsPath(TaggedText<FsPathTag> path) : TaggedText(std::move(path)) {}

    friend FsPath operator+(const FsPath& first, const FsPath& second) {
        return FsPath(first.Bytes() + second.Bytes());
    }

    /// What follows the last "/" (the whole path when it has none).
    FsPath FileName() const {
        std::size_t slash = View().rfind('/');
        return FsPath(slash == std::string_view::npos ? View() : View().substr(slash + 1));
    }
    /// Everything up to and including the last "/" (empty when it has none).
    FsPath Folder() const {
        std::size_t slash = View().rfind('/');
        return FsPath(slash == std::string_view::npos ? std::string_view()
                                                      : View().substr(0, slash + 1));
    }
};

/// A path as UTF-8 text, and UTF-8 text (a chooser's answer, an argument) as a path: the
/// file system holds UTF-8 names on Linux, so both are the identity, written out.
inline Utf8Text ToUtf8(const FsPath& path) {
    return Utf8Text(path.Bytes());
}
inline FsPath FsPathFromUtf8(const Utf8Text& text) {
    return FsPath(text.Bytes());
}

}  // namespace txt
