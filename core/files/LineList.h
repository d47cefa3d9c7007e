#pragma once

// The ordered list of lines through which the text tools read a whole file, join its lines
// into one text and write a text back to a file.
//
// The lines live in one byte buffer that always holds the joined text (each line followed
// by CR LF); the start of every line is found the first time a line or the count is asked
// for. So reading Text() or saving is a single copy or write of that buffer, setting a
// text is one pass over it, and no line costs an allocation of its own. A loaded file whose lines
// all end in CR LF already is its own joined text: the list then reads it from a read-only mapping
// of the file instead of a copy (and copies it the first time the list is changed).

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/Errors.h"
#include "platform/files/FileServices.h"

namespace txt {

class LineList {
public:
    /// An empty list.
    LineList() = default;
    /// Lists move; a copy is made with SetText(other.TextView()).
    LineList(LineList&&) noexcept = default;
    LineList& operator=(LineList&&) noexcept = default;

    /// Opens `path` for reading (others may read it meanwhile, not write it), reads all of
    /// its bytes and sets Text from them. Raises "Cannot open file "<path>". <system text>"
    /// when the file cannot be opened, an I/O error when it cannot be read; the list is
    /// then unchanged. A file already in its joined form stays mapped rather than copied
    /// for the life of the list (or until it changes): it must not be cut short in place
    /// meanwhile. The list's own saves never do that; they replace a file whole.
    void LoadFromFile(const FsPath& path);

    /// Writes exactly the bytes of Text() to `path`, no byte-order mark. An existing
    /// regular file is replaced safely (see SaveBytesToFile).
    void SaveToFile(const FsPath& path) const;

    /// Writes `bytes` to `path` with SaveToFile's rules and errors, for callers that build
    /// a file's bytes themselves. A missing file is created. An existing regular file is
    /// replaced through a temporary file in its folder that is renamed over it at the end,
    /// keeping its permissions: a failure leaves the old content whole. Anything else
    /// that exists at the path (a device, a pipe) is opened and written as it is.
    /// Raises "Cannot create file "<path>". <system text>" when the file cannot be
    /// created or may not be written, before anything is written, and "Stream write
    /// error" when a write stores fewer bytes than asked.
    static void SaveBytesToFile(const FsPath& path, std::string_view bytes);

    /// Every line in order, each followed by CR LF, the last one too; "" for no lines.
    CodePageText Text() const;
    /// As Text(), without the copy (but for a loaded file that lacked its last break);
    /// valid until the list changes.
    std::string_view TextView() const;

    /// Text() as two pieces to be taken one after the other, without a copy: the list's
    /// bytes, then the CR LF that a loaded file lacked after its last line (else empty).
    /// Valid until the list changes.
    std::pair<std::string_view, std::string_view> TextPieces() const;

    /// Empties the list and splits `text` into lines: CR LF, CR alone and LF alone each
    /// end a line (so LF CR ends two); a break at the very end adds no empty line; a NUL
    /// byte ends the text and what follows it belongs to no line.
    /// "a\r\nb" -> {"a", "b"}; "a\n\rb\r\n" -> {"a", "", "b"}; "a\0b" -> {"a"}.
    void SetText(std::string_view text);
    /// As SetText(string_view), reusing the buffer of `text` (a text whose lines all end
    /// in CR LF is then taken without a copy).
    void SetText(std::string&& text);

    /// True when the last SetText or LoadFromFile stopped at a NUL byte and dropped the
    /// bytes after it (callers that write a file back over itself check this).
    bool EndedAtNul() const { return endedAtNul_; }
    /// False once the list's text, read from a mapping of the file it was loaded from, is
    /// no longer the file's: another program shortened the file meanwhile. A load that
    /// finds so raises TxtError; a caller that goes on reading the list asks this after.
    bool Intact() const;

    /// Number of lines.
    std::size_t Count() const;
    bool Empty() const { return JoinedSize() == 0; }
    /// Line `index` (0-based, < Count()) without its line break; valid until the list
    /// changes.
    std::string_view Line(std::size_t index) const;
    std::string_view operator[](std::size_t index) const { return Line(index); }

    /// Appends one line (its bytes as given, a break is not looked for).
    void Add(std::string_view line);
    /// Inserts one line before line `index` (`index` == Count() appends).
    void Insert(std::size_t index, std::string_view line);
    /// Removes every line.
    void Clear();

    /// Bracket a batch of changes; they nest and leave the content alone. An EndUpdate
    /// without its BeginUpdate does nothing. Loading and setting Text bracket themselves.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    /// Depth of the open BeginUpdate brackets.
    int UpdateCount() const { return updateCount_; }

private:
    static void SavePieces(const FsPath& path, std::initializer_list<std::string_view> pieces);
    /// Makes `owned` the joined text.
    void Take(std::string&& owned, bool endedAtNul);
    /// Finds the line starts, once for each new text.
    void Index() const;
    /// The bytes that hold the lines: the joined text, but for the last break of a mapped
    /// file that lacked it.
    std::string_view Base() const;
    std::size_t JoinedSize() const { return Base().size() + (addBreak_ ? 2 : 0); }
    /// Makes the joined text the list's own bytes (before any change).
    void Own() const;

    // Line i runs from starts_[i] up to the CR LF before the next start (or before the end
    // of the joined text).
    mutable std::string owned_;
    mutable platform::FileMapping mapping_;  // valid: the lines are its first mappedSize_ bytes
    mutable std::size_t mappedSize_ = 0;
    mutable bool addBreak_ = false;  // the mapped bytes lack the last line's CR LF
    mutable std::vector<std::size_t> starts_;
    mutable bool indexed_ = true;  // starts_ holds the line starts
    bool endedAtNul_ = false;
    int updateCount_ = 0;
};

/// BeginUpdate on construction, EndUpdate on every way out.
class LineListUpdate {
public:
    explicit LineListUpdate(LineList& list) : list_(list) { list_.BeginUpdate(); }
    ~LineListUpdate() { list_.EndUpdate(); }
    LineListUpdate(const LineListUpdate&) = delete;
    LineListUpdate& operator=(const LineListUpdate&) = delete;

private:
    LineList& list_;
};

/// The file a save writes, as SaveBytesToFile chooses it: a missing file created, an
/// existing regular file replaced through a temporary file renamed over it at Finish()
/// (held without sharing meanwhile, its old content whole until then), a device or a pipe
/// written as it is. Given up before Finish(), a new file is removed and a replaced one
/// stays as it was. Raises "Cannot create file ..." when the file cannot be opened.
class SaveTarget {
public:
    explicit SaveTarget(const FsPath& path);
    ~SaveTarget();
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    /// Where the new content goes.
    platform::File& Content() { return replacement_.IsOpen() ? replacement_.Content() : direct_; }
    /// Raises the error of a failed write to Content(), a new file removed first.
    [[noreturn]] void WriteFailed();
    /// Closes the content and puts it in place; raises an input/output error naming the
    /// file, or that another program changed it meanwhile.
    void Finish();

private:
    void Remove();

    FsPath path_;
    platform::ReplacementFile replacement_;
    platform::File direct_;
    bool special_ = false;
    bool finished_ = false;
};

}  // namespace txt
