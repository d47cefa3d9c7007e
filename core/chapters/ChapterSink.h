#pragma once

// A split of a novel by its chapter list, as the parts of the text in order, handed to a
// sink that makes something of them: the folder of chapter files, or another format.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/chapters/NovelSource.h"
#include "core/chapters/UChapterRules.h"

namespace txt {

/// One part of a split, in the order of the text: the preface, then each row of the list.
struct ChapterPart {
    std::int32_t File;         ///< the number of the file it is written to, from 0
    ChapterLevel Level;        ///< Chapter for the preface and the rules without levels
    std::string_view Heading;  ///< its bytes in the novel; PrefaceHeading for the preface
    std::size_t Begin;         ///< its bytes of the novel: [Begin, End)
    std::size_t End;
    /// A ticked row, and the preface, begin a file; an unticked row's bytes go on the
    /// file before it.
    bool Ticked;
    bool Preface;

    bool operator==(const ChapterPart&) const = default;
};

/// The parts of `list` over `text` (the novel the list was made from). The preface comes
/// first when text stands before the first row's chapter, or when the first row is
/// unticked (the file before it is then the preface's). A heading right after a
/// byte-order mark begins the text: the mark opens its file (the list gives its chapter
/// the start 0). The parts cover the text without gap or overlap.
std::vector<ChapterPart> ChapterParts(std::string_view text, const ChapterList& list);

/// The parts of a split in order, each handed to the function a walk is given. A walk of
/// a streamed split is a pass over the novel that stores nothing.
struct ChapterPartWalk {
    std::function<void(const std::function<void(const ChapterPart&)>&)> Walk;
    bool Scans = false;  ///< each walk is a pass over the novel (a streamed split)

    void operator()(const std::function<void(const ChapterPart&)>& part) const { Walk(part); }
};

/// What a split's parts are made into.
class ChapterSink {
public:
    virtual ~ChapterSink() = default;
    /// Before the first part: the novel, and a walk over every part of the split, for what
    /// must be known of them all before anything is made (how many files, their names). A
    /// sink that needs the parts' bytes keeps them from Add; one that needs no more than
    /// each part as it comes takes no walk, which would cost a streamed split a pass.
    virtual void Begin(NovelSource& source, const ChapterPartWalk& parts) = 0;
    /// Each part in order, with its bytes.
    virtual void Add(const ChapterPart& part, std::string_view bytes) = 0;
    /// After the last part.
    virtual void Finish() = 0;
};

/// Hands the parts of `source` by `list` to `sink`. A list made from the novel as it is
/// now is taken as it stands; otherwise the novel is listed again with the list's rule,
/// a row the list holds unticked (same place, same bytes) staying unticked. Raises when
/// the novel does not decode in the rule's encoding.
void SendChapters(NovelSource& source, const ChapterList& list, ChapterSink& sink);

/// Hands the parts of `source` under `rule`, every heading ticked, to `sink`: as the
/// search finds them when the rule streams (detail::StreamsHeadings) or is the smart rule
/// (its headings handed on as judged), so that no heading is kept; otherwise from the
/// rule's list. The parts are ChapterParts of that list; a streamed split begins the sink
/// at its first part. With `headingRequired`, a novel without heading is handed nothing,
/// not even Begin, and gives false; otherwise gives true. Raises when the novel does not
/// decode in the rule's encoding, or was shortened while it was read.
bool SendChapters(NovelSource& source, const ChapterRule& rule, ChapterSink& sink,
                  bool headingRequired = false);

}  // namespace txt
