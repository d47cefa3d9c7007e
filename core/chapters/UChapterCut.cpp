#include "core/chapters/UChapterCut.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/chapters/ChapterMessages.h"
#include "core/chapters/ChapterSink.h"
#include "core/chapters/EncodedHeadings.h"
#include "core/chapters/HeadingSearch.h"
#include "core/chapters/NovelSource.h"
#include "core/common/UUtils.h"
#include "core/encodings/TextEncodings.h"
#include "core/files/NewFileWriter.h"
#include "core/files/NumberedFileName.h"
#include "platform/files/FileServices.h"
#include "platform/files/MappingGuard.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"
#include "platform/text/Utf8.h"

namespace txt {

namespace {

// A cleaned name (UTF-8) without the bytes no name may hold (the "/" a lead byte before it
// left behind) and without control bytes (ESC, BEL, tab ... and DEL), which a name shown in
// a terminal or a file manager would act on or hide; UTF-8 never holds them inside a
// character. Trimmed again: a heading cleaned to "第一章 \x7F" ends in a space once DEL is gone.
std::string WithoutControls(std::string name) {
    std::erase_if(name, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '/';
    });
    std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

// `name` (UTF-8) without the bidirectional controls (U+061C, U+200E/F, U+202A-202E,
// U+2066-2069), which turn a name around where it is shown ("1第一章\u202Etxt.exe" reads as
// an .exe); UTF-8 holds their bytes nowhere else.
std::string WithoutBidiControls(std::string name) {
    std::string kept;
    kept.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = [&](std::size_t at) {
            return at < name.size() ? static_cast<unsigned char>(name[at]) : 0;
        };
        if (byte(i) == 0xD8 && byte(i + 1) == 0x9C) {
            ++i;
            continue;
        }
        if (byte(i) == 0xE2 && byte(i + 1) == 0x80 &&
            (byte(i + 2) == 0x8E || byte(i + 2) == 0x8F ||
             (byte(i + 2) >= 0xAA && byte(i + 2) <= 0xAE))) {
            i += 2;
            continue;
        }
        if (byte(i) == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9) {
            i += 2;
            continue;
        }
        kept += name[i];
    }
    return kept;
}

// Whether code page 936 holds the character `code` (U+FFFD for bytes that decode to none).
bool GbkHolds(const platform::CodePage& gbk, char32_t code) {
    return code < 0x80 ||
           (code < 0x10000 && !(code >= 0xD800 && code <= 0xDFFF) &&
            gbk.EncodeUnit(static_cast<char16_t>(code)) != platform::CodePage::Unmappable);
}

// Whether GBK holds every character of the UTF-8 `text`.
bool GbkHoldsUtf8(std::string_view text) {
    const platform::CodePage& gbk = platform::CodePage::Get(936);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        bool valid = false;
        i += platform::utf8::SequenceAt(p, text.size(), i, code, valid);
        if (!GbkHolds(gbk, valid ? code : U'\uFFFD')) {
            return false;
        }
    }
    return true;
}

// Whether GBK holds every code unit of the UTF-16 `bytes` (a surrogate never: GBK holds
// nothing beyond U+FFFF; an odd last byte reads as U+FFFD).
bool GbkHoldsUtf16(std::string_view bytes, bool bigEndian) {
    const platform::CodePage& gbk = platform::CodePage::Get(936);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (i + 1 == bytes.size()) {
            return GbkHolds(gbk, U'\uFFFD');
        }
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (!GbkHolds(gbk, bigEndian ? first << 8 | second : second << 8 | first)) {
            return false;
        }
    }
    return true;
}

// The leading decimal number of a name, or nothing.
std::optional<std::int64_t> LeadingNumber(std::string_view name) {
    std::size_t digits = 0;
    while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')) {
        return std::nullopt;
    }
    return std::stoll(std::string(name.substr(0, digits)));
}

// Whether `heading` stands in a line that holds bytes of no character: no heading then.
bool InUndecodableLine(const UndecodableBytes& bad, const detail::RuleHeading& heading) {
    return bad.Any() && bad.Meets(heading.Start, heading.End);
}

// The headings `rule` finds in the novel's text, read in its encoding around the lines that
// hold bytes of no character.
std::vector<detail::RuleHeading> ScanHeadings(const NovelSource& source, const ChapterRule& rule) {
    source.RequireReadable(rule.Encoding());
    detail::CountHeadingScan();
    std::vector<detail::RuleHeading> headings = detail::FindRuleHeadings(source.Text(), rule);
    const UndecodableBytes& bad = source.Undecodable(rule.Encoding());
    std::erase_if(headings,
                  [&](const detail::RuleHeading& h) { return InUndecodableLine(bad, h); });
    return headings;
}

// The size of novel from which its chapter files are counted beside the writing of a
// streamed split, rather than before it (where the count takes as long as the first few
// hundred files; it shows once made).
constexpr std::size_t CountBesideFrom = 16 << 20;

// The folder of chapter files: one file per ticked row (and the preface), numbered from
// 0 and padded to `digits`. A split that would write over the novel is refused before any
// file is touched: only a name the folder already gives the novel can be a chapter
// file's, and only that chapter's name needs to be made.
class FolderSink : public ChapterSink {
public:
    FolderSink(const FsPath& folder, platform::Encoding encoding, bool pad, Progress* progress,
               std::function<void()> starting = {})
        : folder_(folder),
          encoding_(encoding),
          pad_(pad),
          progress_(progress),
          starting_(std::move(starting)) {}

    void Begin(NovelSource& source, const ChapterPartWalk& parts) override {
        if (starting_) {
            starting_();
        }
        const std::string_view text = source.Text();
        // The number of files, for the width of padded numbers and for "3/10".
        std::optional<std::uint64_t> files;
        if (pad_ || (progress_ != nullptr && (!parts.Scans || text.size() < CountBesideFrom))) {
            files = CountFiles(parts);
        }
        digits_ = pad_ && *files != 0 ? std::to_string(*files - 1).size() : 0;
        std::vector<std::string> novelNames = platform::NamesOfFileIn(
            folder_, source.Handle(), platform::ExtractFileName(source.Path()).View());
        std::erase_if(novelNames, [](const std::string& name) { return !LeadingNumber(name); });
        if (!novelNames.empty()) {
            // Every name is made, as the writing will make it: a name given twice takes a
            // suffix that may be the novel's.
            const std::size_t folderPrefix = folder_.Size() + 1;
            UniqueNames names;
            parts([&](const ChapterPart& part) {
                if (!part.Ticked) {
                    return;
                }
                const FsPath path = NameOf(part, names);
                for (const std::string& name : novelNames) {
                    if (path.View().substr(folderPrefix) == name) {
                        throw TxtError(ChapterMessages::ChapterIsNovel);
                    }
                }
            });
        }
        if (progress_ != nullptr) {
            progress_->Begin(ProgressUnit::Bytes, text.size(), files.value_or(0));
            if (!files) {
                counter_ = std::jthread([parts, progress = progress_] {
                    try {
                        progress->SetFilesTotal(CountFiles(parts));
                    } catch (const std::exception&) {
                        // The writing's own pass meets the same failure and reports it.
                    }
                });
            }
        }
        text_ = text;
        writer_.emplace(folder_, progress_, [&source](std::string_view bytes) {
            if (!platform::MappedBytesIntact(bytes) || !source.Intact()) {
                RaiseChangedWhileRead(source.Path());
            }
        });
    }

    void Add(const ChapterPart& part, std::string_view) override {
        if (part.Ticked) {
            Flush();
            name_ = NameOf(part, names_);
            begin_ = part.Begin;
        }
        end_ = part.End;
    }

    void Finish() override {
        Flush();
        writer_->Finish();
    }

private:
    static std::uint64_t CountFiles(const ChapterPartWalk& parts) {
        std::uint64_t files = 0;
        parts([&](const ChapterPart& part) { files += part.Ticked; });
        return files;
    }

    FsPath NameOf(const ChapterPart& part, UniqueNames& names) const {
        return names.Take(TChapterCut::MakeChapterFileNameIn(
                              folder_, part.File, CodePageText(part.Heading), encoding_, digits_),
                          PaddedNumber(part.File, digits_).size());
    }

    void Flush() {
        if (name_) {
            writer_->Add(std::move(*name_), text_.substr(begin_, end_ - begin_));
            name_.reset();
        }
    }

    FsPath folder_;
    platform::Encoding encoding_;
    bool pad_;
    Progress* progress_;
    std::function<void()> starting_;
    std::size_t digits_ = 0;
    std::string_view text_;
    std::optional<NewFileWriter> writer_;
    std::optional<FsPath> name_;
    UniqueNames names_;  ///< the names written
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::jthread counter_;  ///< counts the files of a large streamed split; joined first
};

// Whether a split under `rule` writes each chapter as the search hands its heading on: a
// rule that streams, and the smart rule, which hands its headings on as it judges them (a
// long book's in passes).
bool SplitsAsFound(const ChapterRule& rule) {
    return detail::StreamsHeadings(rule) || rule.Kind() == ChapterRuleKind::Smart;
}

// Calls part(p) for each part of `source` under `rule` (one that SplitsAsFound), every
// heading ticked, in order as the search finds them: ChapterParts of the rule's list, with
// no heading kept but the one whose chapter is being read.
void StreamParts(const NovelSource& source, const ChapterRule& rule,
                 const std::function<void(const ChapterPart&)>& part) {
    const std::string_view text = source.Text();
    const std::size_t mark = source.MarkLength(rule.Encoding());
    const UndecodableBytes& bad = source.Undecodable(rule.Encoding());
    const bool smart = rule.Kind() == ChapterRuleKind::Smart;
    std::optional<ChapterPart> open;
    detail::ForEachRuleHeading(text, rule, [&](const detail::RuleHeading& heading) {
        if (InUndecodableLine(bad, heading)) {
            return true;
        }
        std::size_t start = heading.ChapterStart;
        if (!open) {
            // A heading right after a byte-order mark begins the text: the mark opens its
            // chapter.
            if (mark != 0 && start == mark) {
                start = 0;
            }
            if (start != 0) {
                open =
                    ChapterPart{0, ChapterLevel::Chapter, PrefaceHeading.View(), 0, 0, true, true};
            }
        }
        const std::int32_t file = open ? open->File + 1 : 0;
        if (open) {
            open->End = start;
            part(*open);
        }
        const std::string_view bytes = text.substr(heading.Start, heading.End - heading.Start);
        open = ChapterPart{
            file,  smart ? detail::LevelOf(bytes, rule.Encoding()) : ChapterLevel::Chapter,
            bytes, start,
            0,     true,
            false};
        return true;
    });
    if (!open) {
        open = ChapterPart{0, ChapterLevel::Chapter, PrefaceHeading.View(), 0, 0, true, true};
    }
    open->End = text.size();
    part(*open);
}

}  // namespace

std::vector<ChapterHeading> TChapterCut::FindChapterHeadings(const FsPath& novel,
                                                             platform::Encoding encoding) {
    return FindChapterHeadings(novel, ChapterRule::Standard(encoding));
}

bool TChapterCut::HasChapterHeadings(const FsPath& novel, platform::Encoding encoding) {
    NovelSource source = NovelSource::Open(novel, {encoding});
    return HasChapterHeadings(source, encoding);
}

bool TChapterCut::HasChapterHeadings(NovelSource& source, platform::Encoding encoding) {
    return HasChapterHeadings(source, ChapterRule::Standard(encoding));
}

bool TChapterCut::HasChapterHeadings(NovelSource& source, const ChapterRule& rule) {
    source.RequireReadable(rule.Encoding());
    detail::CountHeadingProbe();
    const UndecodableBytes& bad = source.Undecodable(rule.Encoding());
    if (!bad.Any()) {
        return detail::AnyRuleHeading(source.Text(), rule);
    }
    bool any = false;
    detail::ForEachRuleHeading(source.Text(), rule, [&](const detail::RuleHeading& heading) {
        any = !InUndecodableLine(bad, heading);
        return !any;
    });
    return any;
}

void TChapterCut::SplitByChapters(const FsPath& novel, const FsPath& folder, Progress* progress,
                                  platform::Encoding encoding) {
    NovelSource source = NovelSource::Open(novel, {encoding});
    SplitByChapters(source, folder, ChapterRule::Standard(encoding), {}, progress);
}

bool TChapterCut::SplitByChapters(NovelSource& source, const FsPath& folder,
                                  const ChapterRule& rule, const ChapterSplitOptions& options,
                                  Progress* progress) {
    FolderSink sink(folder, rule.Encoding(), options.PadNumbers, progress, options.Starting);
    return SendChapters(source, rule, sink, options.HeadingRequired);
}

FsPath TChapterCut::MakeChapterFileName(const FsPath& folder, std::int32_t number,
                                        const CodePageText& heading, std::size_t digits) {
    const std::string name = WithoutControls(WithoutBidiControls(
        platform::CodePage::Ansi().ToUtf8(TUtils::CleanFileName(heading).View())));
    return NumberedFileName(folder, {{PaddedNumber(number, digits)}, {name, true}, {".txt"}});
}

FsPath TChapterCut::MakeChapterFileNameIn(const FsPath& folder, std::int32_t number,
                                          const CodePageText& heading, platform::Encoding encoding,
                                          std::size_t digits) {
    if (ReadsAsGbk(encoding) || heading == PrefaceHeading) {
        return MakeChapterFileName(folder, number, heading, digits);
    }
    // The heading's characters as the file system names them (a well-formed UTF-8 heading
    // as it is).
    // A heading GBK can hold is named as its GBK copy would be: cleaned of the same
    // bytes, then of control bytes; any other keeps them but for NUL.
    const bool utf16 =
        encoding == platform::Encoding::Utf16LE || encoding == platform::Encoding::Utf16BE;
    const bool asItIs =
        encoding == platform::Encoding::Utf8 && !FirstUndecodable(heading.View(), encoding);
    const std::string utf8 =
        asItIs ? heading.Bytes() : platform::TextCodec::Of(encoding).ToUtf8(heading.View());
    const bool gbk = utf16 ? GbkHoldsUtf16(heading.View(), encoding == platform::Encoding::Utf16BE)
                           : GbkHoldsUtf8(utf8);
    std::string name = WithoutBidiControls(TUtils::CleanUtf8FileName(utf8));
    if (gbk) {
        name = WithoutControls(std::move(name));
    } else {
        std::erase(name, '\0');
    }
    return NumberedFileName(folder, {{PaddedNumber(number, digits)}, {name, true}, {".txt"}});
}

std::vector<ChapterHeading> TChapterCut::FindChapterHeadings(const FsPath& novel,
                                                             const ChapterRule& rule) {
    NovelSource source = NovelSource::Open(novel, {rule.Encoding()});
    return FindChapterHeadings(source, rule);
}

std::vector<ChapterHeading> TChapterCut::FindChapterHeadings(NovelSource& source,
                                                             const ChapterRule& rule) {
    const std::string_view text = source.Text();
    std::vector<ChapterHeading> headings;
    std::int32_t number = 0;
    for (const detail::RuleHeading& found : ScanHeadings(source, rule)) {
        headings.push_back(
            {++number, CodePageText(text.substr(found.Start, found.End - found.Start))});
    }
    source.CheckIntact();
    return headings;
}

void TChapterCut::ForEachChapterHeading(NovelSource& source, const ChapterRule& rule,
                                        const std::function<void(const ChapterHeading&)>& found) {
    const std::string_view text = source.Text();
    std::int32_t number = 0;
    ChapterHeading heading{0, CodePageText()};
    auto hand = [&](const detail::RuleHeading& at) {
        heading.Number = ++number;
        heading.Heading = CodePageText(text.substr(at.Start, at.End - at.Start));
        found(heading);
    };
    // The smart rule hands its headings over as it judges them, a long book's in passes.
    source.RequireReadable(rule.Encoding());
    detail::CountHeadingScan();
    const UndecodableBytes& bad = source.Undecodable(rule.Encoding());
    detail::ForEachRuleHeading(text, rule, [&](const detail::RuleHeading& at) {
        if (!InUndecodableLine(bad, at)) {
            hand(at);
        }
        return true;
    });
    source.CheckIntact();
}

ChapterList TChapterCut::ListChapters(const FsPath& novel, const ChapterRule& rule) {
    NovelSource source = NovelSource::Open(novel, {rule.Encoding()});
    return ListChapters(source, rule);
}

namespace {

// The chapter list of `source` under `rule`, the numbering of its rows read only when
// `numbered`.
ChapterList MakeChapterList(NovelSource& source, const ChapterRule& rule, bool numbered) {
    const std::string_view text = source.Text();
    std::vector<detail::RuleHeading> found = ScanHeadings(source, rule);
    ChapterList list;
    list.Rule = rule;
    list.Length = text.size();
    list.Source = source.Identity();
    // A heading right after a byte-order mark begins the text: the mark opens its chapter.
    const std::size_t mark = source.MarkLength(rule.Encoding());
    if (mark != 0 && !found.empty() && found.front().ChapterStart == mark) {
        found.front().ChapterStart = 0;
    }
    std::vector<std::string_view> headings;
    headings.reserve(found.size());
    for (const detail::RuleHeading& heading : found) {
        headings.push_back(text.substr(heading.Start, heading.End - heading.Start));
    }
    const std::vector<ChapterNumbering> numbering =
        numbered ? detail::NumberingOf(headings, rule.Encoding())
                 : std::vector<ChapterNumbering>(headings.size(), ChapterNumbering::InOrder);
    const std::vector<ChapterLevel> levels =
        rule.Kind() == ChapterRuleKind::Smart
            ? detail::LevelsOf(headings, rule.Encoding())
            : std::vector<ChapterLevel>(headings.size(), ChapterLevel::Chapter);
    list.PrefaceSize = found.empty() ? text.size() : found.front().ChapterStart;
    list.Entries.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::size_t next = i + 1 < found.size() ? found[i + 1].ChapterStart : text.size();
        list.Entries.push_back({static_cast<std::int32_t>(i + 1), CodePageText(headings[i]),
                                found[i].ChapterStart, found[i].Start, found[i].End,
                                next - found[i].ChapterStart, numbering[i], true, levels[i],
                                std::nullopt});
    }
    source.CheckIntact();
    return list;
}

}  // namespace

ChapterList TChapterCut::ListChapters(NovelSource& source, const ChapterRule& rule) {
    return MakeChapterList(source, rule, true);
}

void TChapterCut::ForEachChapterEntry(NovelSource& source, const ChapterRule& rule,
                                      const std::function<void(const ChapterEntry&)>& found) {
    const std::string_view text = source.Text();
    const std::size_t mark = source.MarkLength(rule.Encoding());
    const bool smart = rule.Kind() == ChapterRuleKind::Smart;
    detail::NumberingReader numbering(rule.Encoding());
    std::optional<ChapterEntry> open;
    auto close = [&](std::size_t end) {
        open->Size = end - open->ChapterStart;
        found(*open);
    };
    source.RequireReadable(rule.Encoding());
    detail::CountHeadingScan();
    const UndecodableBytes& bad = source.Undecodable(rule.Encoding());
    detail::ForEachRuleHeading(text, rule, [&](const detail::RuleHeading& at) {
        if (InUndecodableLine(bad, at)) {
            return true;
        }
        std::size_t start = at.ChapterStart;
        if (open) {
            close(start);
        } else {
            // A heading right after a byte-order mark begins the text: the mark opens its
            // chapter.
            if (mark != 0 && start == mark) {
                start = 0;
            }
            if (start != 0) {
                found({0, PrefaceHeading, 0, 0, 0, start, ChapterNumbering::InOrder, true,
                       ChapterLevel::Chapter, std::nullopt});
            }
        }
        const std::string_view heading = text.substr(at.Start, at.End - at.Start);
        const ChapterLevel level =
            smart ? detail::LevelOf(heading, rule.Encoding()) : ChapterLevel::Chapter;
        const std::int32_t number = open ? open->Number + 1 : 1;
        open = ChapterEntry{number, CodePageText(heading),   start, at.Start, at.End,
                            0,      numbering.Next(heading), true,  level,    std::nullopt};
        return true;
    });
    if (open) {
        close(text.size());
    }
    source.CheckIntact();
}

namespace detail {

ChapterList ListChaptersToSplit(NovelSource& source, const ChapterRule& rule) {
    return MakeChapterList(source, rule, false);
}

}  // namespace detail

void TChapterCut::SplitByChapters(const FsPath& novel, const FsPath& folder,
                                  const ChapterList& list, const ChapterSplitOptions& options,
                                  Progress* progress) {
    NovelSource source = NovelSource::Open(novel, {list.Rule.Encoding()});
    SplitByChapters(source, folder, list, options, progress);
}

void TChapterCut::SplitByChapters(NovelSource& source, const FsPath& folder,
                                  const ChapterList& list, const ChapterSplitOptions& options,
                                  Progress* progress) {
    FolderSink sink(folder, list.Rule.Encoding(), options.PadNumbers, progress, options.Starting);
    SendChapters(source, list, sink);
}

std::vector<ChapterPart> ChapterParts(std::string_view text, const ChapterList& list) {
    std::vector<ChapterPart> parts;
    parts.reserve(list.Entries.size() + 1);
    const std::size_t first =
        list.Entries.empty() ? text.size() : list.Entries.front().ChapterStart;
    if (first != 0 || list.Entries.empty() || !list.Entries.front().Ticked) {
        parts.push_back({0, ChapterLevel::Chapter, PrefaceHeading.View(), 0, first, true, true});
    }
    std::int32_t file = parts.empty() ? -1 : 0;
    for (std::size_t i = 0; i < list.Entries.size(); ++i) {
        const ChapterEntry& entry = list.Entries[i];
        const std::size_t end =
            i + 1 < list.Entries.size() ? list.Entries[i + 1].ChapterStart : text.size();
        file += entry.Ticked;
        parts.push_back(
            {file, entry.Level,
             entry.Title ? entry.Title->View()
                         : text.substr(entry.HeadingStart, entry.HeadingEnd - entry.HeadingStart),
             entry.ChapterStart, end, entry.Ticked, false});
    }
    return parts;
}

void SendChapters(NovelSource& source, const ChapterList& list, ChapterSink& sink) {
    source.RequireReadable(list.Rule.Encoding());
    std::optional<ChapterList> again;
    if (!list.Source || list.Source != source.Identity()) {
        // The novel changed since it was listed (or the list was made by hand).
        again = detail::ListChaptersToSplit(source, list.Rule);
        for (ChapterEntry& entry : again->Entries) {
            const auto old = std::find_if(
                list.Entries.begin(), list.Entries.end(), [&](const ChapterEntry& old) {
                    return old.HeadingStart == entry.HeadingStart && old.Heading == entry.Heading;
                });
            if (old != list.Entries.end()) {
                entry.Ticked = old->Ticked;
                entry.Title = old->Title;
            }
        }
    }
    const std::string_view text = source.Text();
    const std::vector<ChapterPart> parts = ChapterParts(text, again ? *again : list);
    sink.Begin(source, {[&parts](const std::function<void(const ChapterPart&)>& each) {
                            for (const ChapterPart& part : parts) {
                                each(part);
                            }
                        },
                        false});
    for (const ChapterPart& part : parts) {
        sink.Add(part, text.substr(part.Begin, part.End - part.Begin));
    }
    sink.Finish();
}

bool SendChapters(NovelSource& source, const ChapterRule& rule, ChapterSink& sink,
                  bool headingRequired) {
    if (!SplitsAsFound(rule)) {
        ChapterList list = detail::ListChaptersToSplit(source, rule);
        if (headingRequired && list.Entries.empty()) {
            return false;
        }
        SendChapters(source, list, sink);
        return true;
    }
    source.RequireReadable(rule.Encoding());
    const NovelSource& read = source;
    // The sink begins with the first part: at the first heading, or at the end when the
    // novel has none (then its preface, unless a heading is required).
    bool begun = false;
    auto begin = [&] {
        begun = true;
        sink.Begin(source, {[&read, rule](const std::function<void(const ChapterPart&)>& each) {
                                detail::CountCountingPass();
                                StreamParts(read, rule, each);
                            },
                            true});
    };
    detail::CountHeadingScan();
    const std::string_view text = source.Text();
    bool any = false;
    StreamParts(source, rule, [&](const ChapterPart& part) {
        // The only part of a novel without heading is its preface, handed on at the end.
        any = any || !part.Preface || part.End != text.size();
        if (!any && headingRequired) {
            return;
        }
        if (!begun) {
            begin();
        }
        sink.Add(part, text.substr(part.Begin, part.End - part.Begin));
    });
    source.CheckIntact();
    if (!begun) {
        return false;
    }
    sink.Finish();
    return true;
}

}  // namespace txt
