/*
 * Decides whether a replace or add-text batch may start, and in what encoding each listed file is
 * to be read. The encoded checks first find the encodings of the files; if all read as GBK the
 * typed texts are converted to GBK, otherwise their UTF-8 bytes are kept, and the same plain check
 * then judges either form. Accepted texts come back as UTF-8 and travel with the encodings and the
 * unsure readings, so the files need not be detected again. FilesToRewrite turns such lists and
 * the readings picked into the files to be rewritten.
 */
#include "core/batch/UBatchRequest.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/batch/UBatchEdit.h"
#include "core/common/Parallel.h"
#include "core/encodings/TextEncodings.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"

namespace txt {

namespace {

template <class Focus>
Refusal<Focus> Warn(const char* message, Focus focus) {
    return {message, RefusalIcon::Warning, focus};
}

// An absent text fails, and so does one with a NUL; an empty text passes, which is why the source
// needs its own test for emptiness.
bool Holds(const std::optional<CodePageText>& text) {
    return text && text->View().find('\0') == std::string_view::npos;
}

}  // namespace

Verdict<ReplaceFocus, ReplaceTexts> CheckReplaceRequest(const ReplaceRequest& request) {
    if (request.fileCount == 0) {
        return {Warn(BatchMessages::NoFiles, ReplaceFocus::BtnAddFiles)};
    }
    if (!Holds(request.source)) {
        return {Warn(BatchMessages::SourceNotAnsi, ReplaceFocus::TxtSource)};
    }
    // Trimming comes before the emptiness test, so a source of blanks alone, such as a space and a
    // tab, is refused as empty.
    CodePageText source(TBatchEdit::Trim(request.source->View()));
    if (source.Empty()) {
        return {Warn(BatchMessages::EmptySource, ReplaceFocus::TxtSource)};
    }
    if (!Holds(request.target)) {
        return {Warn(BatchMessages::TargetNotAnsi, ReplaceFocus::TxtTarget)};
    }
    // The trimmed target may be empty: no check refuses it, and replacing with it deletes the
    // occurrences of the source.
    CodePageText target(TBatchEdit::Trim(request.target->View()));
    return {std::nullopt, ReplaceTexts{std::move(source), std::move(target)}};
}

Verdict<AddFocus, AddLines> CheckAddRequest(const AddRequest& request) {
    if (request.fileCount == 0) {
        return {Warn(BatchMessages::NoFiles, AddFocus::BtnAddFiles)};
    }
    // Only an absent list is refused here; a present list with no lines passes.
    if (!request.leading) {
        return {Warn(BatchMessages::LeadingNotAnsi, AddFocus::Memo1)};
    }
    if (!request.trailing) {
        return {Warn(BatchMessages::TrailingNotAnsi, AddFocus::Memo2)};
    }
    return {std::nullopt, AddLines{*request.leading, *request.trailing}};
}

namespace {

// Batches shorter than this a thread are detected on the calling thread: starting threads
// would cost more than it saves.
constexpr std::size_t FilesPerThread = 32;

}  // namespace

BatchReadings BatchReadingsOf(const std::vector<FsPath>& files, platform::EncodingChoice choice) {
    // Each file's detection on its own (nothing for one missing or unreadable: the walk
    // reports it when it reaches the file, as it always did), then the list in order.
    std::vector<std::optional<Detection>> detections(choice.fixed ? 0 : files.size());
    // Each call writes only its own slot of detections, sized beforehand, so the threads need no
    // lock. The catch keeps a read error inside its index, leaving that slot empty and the other
    // files' results intact. With a chosen encoding the vector has no slots and nothing is read.
    ForEachIndex(detections.size(), FilesPerThread, [&](std::size_t i) {
        try {
            if (platform::FileExists(files[i])) {
                detections[i] = ReadingOf(files[i], choice);
            }
        } catch (const std::exception&) {
        }
    });

    BatchReadings readings;
    readings.encodings.reserve(files.size());
    std::unordered_set<std::string> named;  // the paths of `readings.unsure`
    for (std::size_t i = 0; i < files.size(); ++i) {
        // GBK stands in when no encoding was chosen and the slot stayed empty.
        platform::Encoding encoding = choice.fixed.value_or(platform::Encoding::Gbk);
        // The test of choice.fixed must come first: with a chosen encoding detections is empty and
        // detections[i] would be out of range.
        if (!choice.fixed && detections[i]) {
            encoding = detections[i]->encoding;
            std::optional<UnsureReading> unsure = UnsureOf(files[i], *detections[i]);
            // insert reports false for a path already named, so a file listed twice is reported
            // unsure once while still getting two entries in encodings.
            if (unsure && named.insert(files[i].Bytes()).second) {
                readings.unsure.push_back(std::move(*unsure));
            }
        }
        readings.encodings.push_back(encoding);
    }
    return readings;
}

std::vector<platform::Encoding> BatchEncodings(const std::vector<FsPath>& files,
                                               platform::EncodingChoice choice) {
    return BatchReadingsOf(files, choice).encodings;
}

BatchFiles FilesToRewrite(const std::vector<FsPath>& files,
                          const std::vector<platform::Encoding>& encodings,
                          const std::vector<UnsureReading>& unsure,
                          const std::vector<PickedReading>& picked) {
    // A file maps to nothing until a reading is picked for it. With files a, b and c, of which b
    // and c are unsure and only c has a pick, a keeps its own encoding, b is dropped and c gets
    // the picked one.
    std::unordered_map<std::string, std::optional<platform::Encoding>> guessed;
    for (const UnsureReading& reading : unsure) {
        guessed.emplace(reading.file.Bytes(), std::nullopt);
    }
    for (const PickedReading& pick : picked) {
        // A pick for a file that is not unsure is ignored, and of two picks for one file the later
        // wins.
        if (auto found = guessed.find(pick.file.Bytes()); found != guessed.end()) {
            found->second = pick.encoding;
        }
    }
    BatchFiles batch;
    for (std::size_t i = 0; i < files.size(); ++i) {
        platform::Encoding encoding = i < encodings.size() ? encodings[i] : platform::Encoding::Gbk;
        if (auto found = guessed.find(files[i].Bytes()); found != guessed.end()) {
            if (!found->second) {
                continue;  // left as it is
            }
            encoding = *found->second;
        }
        // Both lists grow together, so index i means the same file in each even after some were
        // dropped.
        batch.files.push_back(files[i]);
        batch.encodings.push_back(encoding);
    }
    return batch;
}

std::string UnsureMessage(const UnsureReading& unsure) {
    return BatchMessages::UnsureEncoding(unsure.file.Bytes(), CandidateLabels(unsure));
}

bool BatchReadsAsGbk(const std::vector<FsPath>& files, platform::EncodingChoice choice) {
    const std::vector<platform::Encoding> encodings = BatchEncodings(files, choice);
    return std::all_of(encodings.begin(), encodings.end(), ReadsAsGbk);
}

namespace {

// Typed UTF-8 as the GBK checks take it: in the code page, or nothing when it cannot be.
std::optional<CodePageText> InGbk(const Utf8Text& typed) {
    return platform::CodePage::Ansi().FromUtf8Exact(typed);
}

// Typed UTF-8 as the other checks take it: its bytes, or nothing when it is no UTF-8 (a
// NUL is refused as the GBK checks refuse it).
std::optional<CodePageText> AsTyped(const Utf8Text& typed) {
    if (!platform::TextCodec::Of(platform::Encoding::Utf8).FromUtf8Exact(typed.View())) {
        return std::nullopt;
    }
    return CodePageText(typed.View());
}

Utf8Text BackToUtf8(const CodePageText& text, bool gbk) {
    return gbk ? platform::CodePage::Ansi().ToUtf8(text) : Utf8Text(text.View());
}

}  // namespace

Verdict<ReplaceFocus, EncodedReplaceTexts> CheckEncodedReplaceRequest(
    const EncodedReplaceRequest& request) {
    BatchReadings readings = BatchReadingsOf(request.files, request.encoding);
    // An empty list counts as all GBK; the inner check refuses it by its file count before looking
    // at the texts.
    const bool gbk = std::all_of(readings.encodings.begin(), readings.encodings.end(), ReadsAsGbk);
    ReplaceRequest inner;
    inner.fileCount = request.files.size();
    inner.source = gbk ? InGbk(request.source) : AsTyped(request.source);
    inner.target = gbk ? InGbk(request.target) : AsTyped(request.target);
    Verdict<ReplaceFocus, ReplaceTexts> verdict = CheckReplaceRequest(inner);
    if (!verdict.Passed()) {
        return {verdict.refusal};
    }
    return {std::nullopt,
            EncodedReplaceTexts{BackToUtf8(verdict.accepted.source, gbk),
                                BackToUtf8(verdict.accepted.target, gbk),
                                std::move(readings.encodings), std::move(readings.unsure)}};
}

Verdict<AddFocus, EncodedAddLines> CheckEncodedAddRequest(const EncodedAddRequest& request) {
    BatchReadings readings = BatchReadingsOf(request.files, request.encoding);
    const bool gbk = std::all_of(readings.encodings.begin(), readings.encodings.end(), ReadsAsGbk);
    // One line that cannot be converted voids the whole list, which the inner check then refuses;
    // no partial list comes out.
    auto lines =
        [&](const std::vector<Utf8Text>& typed) -> std::optional<std::vector<CodePageText>> {
        std::vector<CodePageText> converted;
        for (const Utf8Text& line : typed) {
            std::optional<CodePageText> bytes = gbk ? InGbk(line) : AsTyped(line);
            if (!bytes) {
                return std::nullopt;
            }
            converted.push_back(std::move(*bytes));
        }
        return converted;
    };
    AddRequest inner;
    inner.fileCount = request.files.size();
    inner.leading = lines(request.leading);
    inner.trailing = lines(request.trailing);
    Verdict<AddFocus, AddLines> verdict = CheckAddRequest(inner);
    if (!verdict.Passed()) {
        return {verdict.refusal};
    }
    EncodedAddLines accepted;
    accepted.encodings = std::move(readings.encodings);
    accepted.unsure = std::move(readings.unsure);
    for (const CodePageText& line : verdict.accepted.leading) {
        accepted.leading.push_back(BackToUtf8(line, gbk));
    }
    for (const CodePageText& line : verdict.accepted.trailing) {
        accepted.trailing.push_back(BackToUtf8(line, gbk));
    }
    return {std::nullopt, std::move(accepted)};
}

}  // namespace txt
