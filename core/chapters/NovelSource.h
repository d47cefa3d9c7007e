#pragma once

// A novel opened once for the chapter tool: read with no sharing and mapped whole, with
// what every step of a listing or a split asks of it (its identity, its encoding as read
// and how sure that reading is, its byte-order mark, which of its lines hold bytes that
// decode to no character). The check
// makes it and hands it to the operation, so that a split opens, maps and checks the novel
// once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/encodings/EncodingDetection.h"
#include "platform/files/FileServices.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// The bytes of a text that decode to no character of one encoding (a bad or cut UTF-8
/// sequence, a lone surrogate or odd last byte of UTF-16, a pair the code page does not
/// hold), by the lines that hold them.
struct UndecodableBytes {
    /// Each line that holds such bytes, [start, end) with end at its line end, in order.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t first = 0;    ///< where the first such byte is (when there are lines)
    std::size_t bad = 0;      ///< the undecodable sequences
    std::size_t decoded = 0;  ///< the characters beyond ASCII that decode

    bool Any() const { return !lines.empty(); }
    /// Too few characters decode for the text to be read in the encoding at all: more than
    /// one undecodable sequence per four characters beyond ASCII that decode (a GBK novel
    /// read as UTF-8), as detection weighs a UTF-8 reading.
    bool Mostly() const { return Any() && bad * 4 > decoded; }
    /// Whether a line that holds such bytes meets the bytes [start, end).
    bool Meets(std::size_t start, std::size_t end) const;
};

/// The undecodable bytes of `text` in `encoding`: none in GBK and ASCII, where every byte
/// decodes as the tools always read them.
UndecodableBytes FindUndecodableBytes(std::string_view text, platform::Encoding encoding);

class NovelSource {
public:
    NovelSource() = default;

    /// Opens and maps `path`, reading its encoding (the chosen one, or detection's answer
    /// from the mapping's first bytes). Raises "Cannot open file ..." or an I/O error.
    static NovelSource Open(const FsPath& path, platform::EncodingChoice choice = {});
    /// As Open, but a novel that cannot be opened or mapped is given back unread, its
    /// error raised by Require(); its encoding is then read as the tools read one without
    /// the novel at hand (ResolveEncoding), which raises when even that cannot open it.
    static NovelSource TryOpen(const FsPath& path, platform::EncodingChoice choice = {});

    /// Raises the error of a novel that TryOpen could not open or map.
    void Require() const;
    bool IsRead() const { return mapping_.Valid(); }

    const FsPath& Path() const { return path_; }
    std::string_view Text() const { return mapping_.Bytes(); }
    /// Which file was read, and in which state; nothing when asking failed.
    const std::optional<platform::FileIdentity>& Identity() const { return identity_; }
    /// The encoding as read: chosen, or detected (GBK for what is no regular file).
    platform::Encoding Encoding() const { return encoding_; }
    /// How sure the reading is: 1 when chosen or named by a byte-order mark.
    double Confidence() const { return confidence_; }
    /// The reading as detection gave it (sure when chosen): a reading tool goes on with an
    /// unsure one and says so.
    const Detection& Reading() const { return reading_; }
    /// The byte-order mark of `encoding` that the text starts with: 3, 2 or 0 bytes.
    std::size_t MarkLength(platform::Encoding encoding) const;
    /// The bytes that decode to no character of `encoding`, by their lines; checked once
    /// per encoding.
    const UndecodableBytes& Undecodable(platform::Encoding encoding) const;
    /// Raises UndecodableMessage when too few of the text's characters decode in `encoding`
    /// for it to be read in it (UndecodableBytes::Mostly). A novel with a few lines of bytes
    /// of no character is read around them: such a line is no heading, and its bytes stay
    /// in their chapter as they are.
    void RequireReadable(platform::Encoding encoding) const;

    /// Whether what was read so far is still the novel: not shortened by another program
    /// meanwhile (within its last page the file reads as zeros without a fault).
    bool Intact();
    /// After reading: raises when what was read was not the novel.
    void CheckIntact();
    /// The open file, for the names it stands under in a folder.
    platform::File& Handle() { return file_; }

private:
    FsPath path_;
    platform::File file_;
    platform::FileMapping mapping_;
    std::optional<platform::FileIdentity> identity_;
    platform::Encoding encoding_ = platform::Encoding::Gbk;
    double confidence_ = 1;
    Detection reading_;
    int error_ = 0;
    bool mappingFailed_ = false;
    mutable std::optional<platform::Encoding> checked_;
    mutable UndecodableBytes undecodable_;
};

namespace detail {

/// How many times the text of a novel was scanned for headings, and checked for bytes
/// that do not decode, in this process so far (for tests that count the work of a job).
std::uint64_t HeadingScansMade();
std::uint64_t DecodingChecksMade();
/// Counts one scan for headings.
void CountHeadingScan();
/// How many searches for a first heading were made (a check that the novel has one,
/// stopping there), and counted.
std::uint64_t HeadingProbesMade();
void CountHeadingProbe();
/// How many passes over the headings of a streamed split counted or named its files
/// ahead of the writing, storing nothing, and counted.
std::uint64_t CountingPassesMade();
void CountCountingPass();

}  // namespace detail

}  // namespace txt
