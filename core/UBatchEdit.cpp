#include "core/UBatchEdit.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/LineList.h"
#include "platform/CodePage.h"
#include "platform/FileServices.h"

namespace txt {

namespace {

using platform::CodePage;
using platform::File;
using platform::ReplacementFile;

constexpr std::string_view LineEnd = "\r\n";

// Small pieces (the text between dense occurrences, the added lines) are gathered before
// they are written; a piece at least this long goes to the file directly.
constexpr std::size_t OutputBufferSize = 256 * 1024;

bool HoldsBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

/// True when `position` starts a character, counting from `known`, a position known to
/// start one (at most `position`). Only the run of lead bytes just before `position` is
/// looked at: the byte before that run ends a character. Afterwards `known` is `position`
/// or, when that is a second byte, the position after it.
bool StartsCharacter(const unsigned char* text, std::size_t& known, std::size_t position,
                     const CodePage& codePage) {
    std::size_t runStart = position;
    while (runStart > known && codePage.IsLeadByte(text[runStart - 1])) {
        --runStart;
    }
    bool starts = (position - runStart) % 2 == 0;
    known = starts ? position : position + 1;
    return starts;
}

/// Hands `emit` the replaced text piece by piece: the stretches of `text` between
/// occurrences, and `target` for each occurrence.
template <typename Emit>
void ForEachReplacedPiece(std::string_view text, std::string_view source, std::string_view target,
                          Emit&& emit) {
    if (source.empty() || text.size() < source.size()) {
        emit(text);
        return;
    }
    const CodePage& codePage = CodePage::Ansi();
    const std::string upper = codePage.ToUpper(text);
    const std::string needle = codePage.ToUpper(source);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();

    auto find = [&](std::size_t from) -> std::size_t {
        if (from > n - needle.size()) {
            return std::string::npos;
        }
        const void* hit = memmem(upper.data() + from, n - from, needle.data(), needle.size());
        return hit == nullptr
                   ? std::string::npos
                   : static_cast<std::size_t>(static_cast<const char*>(hit) - upper.data());
    };

    std::size_t scan = 0;
    std::size_t known = 0;  // a position known to start a character
    while (scan < n) {
        std::size_t found = find(scan);
        while (found != std::string::npos && !StartsCharacter(bytes, known, found, codePage)) {
            found = find(found + 1);
        }
        if (found == std::string::npos) {
            break;
        }
        emit(text.substr(scan, found - scan));
        emit(target);
        scan = found + source.size();
    }
    if (scan < n) {
        emit(text.substr(scan));
    }
}

enum class WriteFailure {
    StreamWriteError,  ///< "Stream write error", as the line list's save reports it
    IoError,           ///< an input/output error naming its cause
};

[[noreturn]] void RaiseWriteFailure(WriteFailure failure, int error) {
    if (failure == WriteFailure::StreamWriteError) {
        RaiseWriteError();
    }
    RaiseIoError(error);
}

/// Buffered writing into the replacement file.
class Output {
public:
    Output(File& file, WriteFailure failure) : file_(file), failure_(failure) {
        buffer_.reserve(OutputBufferSize);
    }

    void operator()(std::string_view piece) {
        if (piece.size() >= OutputBufferSize) {
            Flush();
            Write(piece);
            return;
        }
        if (buffer_.size() + piece.size() > OutputBufferSize) {
            Flush();
        }
        buffer_.append(piece);
    }

    void Flush() {
        if (!buffer_.empty()) {
            Write(buffer_);
            buffer_.clear();
        }
    }

private:
    void Write(std::string_view bytes) {
        if (!file_.WriteAll(bytes.data(), bytes.size())) {
            RaiseWriteFailure(failure_, file_.Error());
        }
    }

    File& file_;
    WriteFailure failure_;
    std::string buffer_;
};

/// The file's lines as the line list reads them; a file holding a NUL byte is refused,
/// since the list keeps only what stands before it.
LineList LoadLines(const std::string& path) {
    LineList lines;
    lines.LoadFromFile(path);
    if (lines.EndedAtNul()) {
        TBatchEdit::RaiseHoldsNul(path);
    }
    return lines;
}

/// Starts the rewrite of `path` as the line list's save does: a symbolic link is
/// followed (the file it names is replaced and the link stays a link), and the file is
/// held open for writing without sharing until the end, so that a file that may not be
/// written, or that another handle holds, is refused here, before anything is written.
/// `raise` reports a refusal.
struct Rewrite {
    File guard;
    ReplacementFile replacement;
};

template <typename Raise>
Rewrite BeginRewrite(const std::string& path, Raise&& raise) {
    std::string target = path;
    if (std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
        resolved) {
        target = resolved.get();
    }
    Rewrite rewrite;
    rewrite.guard = File::Open(target, platform::Access::Write, platform::Share::None);
    if (!rewrite.guard) {
        raise(rewrite.guard.Error());
    }
    rewrite.replacement = ReplacementFile::Begin(target);
    if (!rewrite.replacement.IsOpen()) {
        raise(rewrite.replacement.Error());
    }
    return rewrite;
}

}  // namespace

AnsiText TBatchEdit::Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) {
        --end;
    }
    return AnsiText(text.substr(begin, end - begin));
}

AnsiText TBatchEdit::ReplaceAllIgnoreCase(std::string_view text, std::string_view source,
                                          std::string_view target) {
    AnsiText result;
    result.reserve(text.size());
    ForEachReplacedPiece(text, source, target,
                         [&](std::string_view piece) { result.append(piece); });
    return result;
}

void TBatchEdit::ReplaceInFile(const std::string& path, std::string_view source,
                               std::string_view target) {
    if (target.find('\0') != std::string_view::npos) {
        // The line list would end the file at the inserted NUL.
        throw TxtError("替换为的字符含有空字符(NUL)，未作修改。");
    }
    LineList lines = LoadLines(path);
    Rewrite rewrite = BeginRewrite(path, [&](int error) { RaiseCannotCreate(path, error); });
    Output output(rewrite.replacement.Content(), WriteFailure::StreamWriteError);
    if (HoldsBreak(source) || HoldsBreak(target)) {
        // Only a command line can give such texts: the result is split into lines again,
        // as saving it through a line list would.
        LineList replaced;
        replaced.SetText(ReplaceAllIgnoreCase(lines.TextView(), source, target));
        output(replaced.TextView());
    } else {
        ForEachReplacedPiece(lines.TextView(), source, target, output);
    }
    output.Flush();
    if (!rewrite.replacement.Commit()) {
        RaiseIoError(rewrite.replacement.Error());
    }
}

void TBatchEdit::AddTextToFile(const std::string& path, const std::vector<AnsiText>& leadingLines,
                               const std::vector<AnsiText>& trailingLines) {
    LineList lines = LoadLines(path);
    Rewrite rewrite = BeginRewrite(path, [](int error) { RaiseIoError(error); });
    Output output(rewrite.replacement.Content(), WriteFailure::IoError);
    for (const AnsiText& line : leadingLines) {
        output(line);
        output(LineEnd);
    }
    output(lines.TextView());
    for (std::size_t i = 0; i < trailingLines.size(); ++i) {
        if (i > 0) {
            output(LineEnd);
        }
        output(trailingLines[i]);
    }
    output.Flush();
    if (!rewrite.replacement.Commit()) {
        RaiseIoError(rewrite.replacement.Error());
    }
}

std::vector<AnsiText> TBatchEdit::SplitGivenLines(std::string_view text) {
    std::vector<AnsiText> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (start < text.size()) {
                lines.emplace_back(text.substr(start));
            }
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void TBatchEdit::RaiseHoldsNul(const std::string& path) {
    throw TxtError("文件 \"" + path + "\" 含有空字符(NUL)，为避免丢失内容未作修改。");
}

}  // namespace txt
