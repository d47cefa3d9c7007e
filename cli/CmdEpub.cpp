// txtsplitter-cli epub [OPTIONS] NOVEL...

#include <algorithm>

#include "cli/ArchiveOperands.h"
#include "cli/ChapterOptions.h"
#include "cli/Commands.h"
#include "core/book/BookRequest.h"

namespace txt::cli {

namespace {

// --every N: a whole number from 1.
std::size_t ParseEvery(const std::string& text) {
    // The empty check comes first because all_of passes on an empty string and stoul would then
    // throw its own exception. The digit test turns away "-1" and "+5", which stoul would read. At
    // most 9 digits means at most 999999999, which fits even a 32-bit unsigned long, so stoul
    // cannot overflow. "007" gives 7; "0" and "000" are refused.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoul(text) == 0) {
        throw UsageError("--every takes a number of chapters from 1");
    }
    return std::stoul(text);
}

}  // namespace

// Bad option combinations and values throw UsageError while the request is being filled, so they
// end the command before CheckBook runs and before WriteBooks starts.
int RunEpub(Invocation& call) {
    const Arguments& args = call.Args();
    // The if/else chain that picks the rule looks at --rule first, so without this check a
    // --pattern given beside it would be dropped silently.
    if (args.Has("--rule") && args.Has("--pattern")) {
        throw UsageError("--rule and --pattern exclude each other");
    }
    const bool perVolume = std::count(args.flags.begin(), args.flags.end(), "--per-volume") != 0;
    // The same holds for the split: --per-volume is tested first below, and the N of --every would
    // go unread.
    if (perVolume && args.Has("--every")) {
        throw UsageError("--per-volume and --every exclude each other");
    }
    BookRequest request;
    // A zip archive stands for its .txt members, as several novels, and names the book.
    ArchiveOperands members;
    request.novels = PathOperands(members.Expand(args.operands));
    // Searches the operands as typed, since request.novels already has the expanded names. The
    // first archive wins: "a.txt b.zip c.zip" names the book after b.zip.
    for (const std::string& operand : args.operands) {
        if (IsArchiveOperand(operand)) {
            request.options.namedAfter = PathOperand(operand);
            break;
        }
    }
    // With neither option, request.rule keeps what BookRequest starts with.
    if (std::optional<std::string> rule = args.Get("--rule")) {
        if (*rule != "standard" && *rule != "smart") {
            throw UsageError("--rule takes standard or smart");
        }
        // Only "standard" and "smart" get past the check above, so whatever is not "smart" is
        // "standard".
        request.rule.kind = *rule == "smart" ? ChapterRuleKind::Smart : ChapterRuleKind::Standard;
    } else if (std::optional<std::string> pattern = args.Get("--pattern")) {
        request.rule.kind = ChapterRuleKind::Custom;
        request.rule.pattern = TextOperand(*pattern);
    }
    request.encoding = EncodingOption(args);
    // An option left out and one given as empty text look the same to CheckBook from here on.
    request.options.title = args.Get("--title").value_or("");
    request.options.author = args.Get("--author").value_or("");
    request.cover = PathOperand(args.Get("--cover").value_or(""));
    request.output = PathOperand(args.Get("--output").value_or(""));
    // The flag is negative and the field positive: indent is true when --no-indent is absent.
    request.options.indent = std::count(args.flags.begin(), args.flags.end(), "--no-indent") == 0;
    if (perVolume) {
        request.options.split = BookSplit::PerVolume;
    } else if (std::optional<std::string> every = args.Get("--every")) {
        request.options.split = BookSplit::Every;
        request.options.every = ParseEvery(*every);
    }
    Verdict<BookFocus, BookJob> verdict = CheckBook(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    // The job holds the novels, target and options as CheckBook accepted them; writing works from
    // these, not from the request.
    BookJob& job = verdict.accepted;
    std::vector<FsPath> books;
    // Only a cancelled run is handled here; other exceptions pass on to the caller.
    try {
        books = WriteBooks(job.novels, job.target, job.options, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(BookMessages::Cancelled);
    }
    return call.Done(books.size() == 1 ? std::string(BookMessages::Made)
                                       : BookMessages::MadeMany(books.size()));
}

const Command& EpubCommand() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The option names must match the strings RunEpub looks up, and --every is declared as
    // plain text, which leaves checking its number to ParseEvery.
    static const Command command = {
        "epub",
        "[--rule standard|smart | --pattern REGEX] [--encoding NAME] [--title TEXT] "
        "[--author TEXT] [--cover IMAGE] [--output BOOK] [--per-volume | --every N] "
        "[--no-indent] NOVEL...",
        "Makes an EPUB 3 book of the NOVELs' chapters, volumes the first level of its "
        "contents.",
        {{"--rule",
          "standard|smart",
          "",
          OptionKind::Choice,
          {{"standard", "the fixed pattern 第(.){1,50}章( )+(.)* on the bytes"},
           {"smart",
            "heading lines as novels write them, volumes and chapters\n"
            "(the default)"}}},
         PatternOption(),
         EncodingChoiceOption(),
         {"--title", "TEXT",
          "the book's title; else from the file name (《书名》作者：某某.txt,\n"
          "书名 作者：某某.txt, 书名.txt) or a line 书名： before the first heading",
          OptionKind::Text},
         {"--author", "TEXT", "the book's author; else from the file name or a line 作者：",
          OptionKind::Text},
         {"--cover", "IMAGE", "a JPEG or PNG image for the cover", OptionKind::File},
         {"--output", "BOOK",
          "the book to write; by default the (first) novel's name with\n"
          ".epub, beside it",
          OptionKind::File},
         {"--per-volume", "", "a book per volume (BOOK_01.epub, BOOK_02.epub, ...)",
          OptionKind::Flag},
         {"--every", "N", "a book per N chapters (BOOK_01.epub, ...)", OptionKind::Text},
         {"--no-indent", "", "paragraphs without the 2em indent", OptionKind::Flag}},
        {{"NOVEL", OperandKind::File,
          "a novel; several make one book, in natural order of their\nnames (1.txt, 2.txt, "
          "..., 10.txt); a zip archive stands for its .txt\nmembers and names the book",
          true}},
        true,
        RunEpub,
    };
    return command;
}

}  // namespace txt::cli
