/*
 * Turns the tidy options into a TidyOptions, runs the chosen steps over a batch of files and
 * reports the result. OptionsOf reads the steps from the arguments and AddRulesFile then appends
 * the rules of a file; CheckTidyRequest settles the encodings, and FilesToRewrite picks the batch.
 * TidyFiles fills one TidyOutcome, from which the warnings, the dry-run list, the refusals and the
 * total are all taken. A real run and a dry run share this path and differ in the write switch,
 * the number of changes kept and the closing report.
 */
#include <fstream>
#include <sstream>

#include "cli/ArchiveOperands.h"
#include "cli/Commands.h"
#include "core/batch/BatchMessages.h"
#include "core/batch/UBatchRequest.h"
#include "core/tidy/TidyMessages.h"
#include "core/tidy/UTidy.h"

namespace txt::cli {

namespace {

// The first changes of a dry run shown for each file.
constexpr std::size_t ShownChanges = 10;

// The length and digit tests come first so that std::stoul can neither throw nor overflow: "7" and
// "07" give 7, "99" gives 99, "100" fails on its length and "-1" on its sign. The words none and
// keep are handled by OptionsOf before it calls this.
std::size_t IndentOption(const std::string& value) {
    if (value.empty() || value.size() > 2 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        throw UsageError("--indent takes a number of full-width spaces (0 to 99), none or keep");
    }
    return static_cast<std::size_t>(std::stoul(value));
}

// A step is switched on only by its own option, so RunTidy can tell afterwards whether one was
// named. Wrong values raise UsageError. --rules is not read here, since its file can fail in ways
// that are not wrong usage.
TidyOptions OptionsOf(const Arguments& args) {
    TidyOptions options;
    options.join = args.Has("--join");
    options.headings = args.Has("--dedupe-headings");
    options.width = args.Has("--width-fix");
    if (std::optional<std::string> indent = args.Get("--indent")) {
        options.indent = true;
        if (*indent == "none") {
            // "none" is a step with width 0, which takes indents away; leaving --indent out leaves
            // `indent` unset and the step off.
            options.indentWidth = 0;
        } else if (*indent == "keep") {
            options.indentKeep = true;
        } else {
            options.indentWidth = IndentOption(*indent);
        }
    }
    if (std::optional<std::string> blank = args.Get("--blank-lines")) {
        // Set for "keep" as well, because the step also removes trailing spaces, whatever becomes
        // of the blank lines.
        options.blank = true;
        if (*blank == "keep") {
            options.blankLines = BlankLines::Keep;
        } else if (*blank == "one") {
            options.blankLines = BlankLines::One;
        } else if (*blank == "none") {
            options.blankLines = BlankLines::None;
        } else {
            throw UsageError("--blank-lines takes keep, one or none");
        }
    }
    if (args.Has("--default-rules")) {
        options.rules = true;
        options.ruleList = DefaultLineRules();
    }
    return options;
}

// The rules of a rules file, after the default ones when those are asked for too. Raises
// LineRuleError (refused) naming the fault, or a TxtError when the file cannot be read.
void AddRulesFile(TidyOptions& options, const std::string& path) {
    // Binary mode hands ReadLineRules the bytes of the file with no line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        RaiseCannotOpen(FsPath(path), errno);
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        RaiseIoError(FsPath(path), errno);
    }
    std::vector<LineRule> rules = ReadLineRules(text.str());
    // Built for its checks alone and not used again. It must see the file's rules before they join
    // the list: behind the default rules, the file's first rule would no longer count as the
    // first.
    CompiledRules compiled(rules);  // its faults named by the file's own numbering
    // The options are changed only after reading and compiling have succeeded, so an error above
    // leaves them as they were.
    options.rules = true;
    options.ruleList.insert(options.ruleList.end(), rules.begin(), rules.end());
}

// Steps that changed nothing are left out: with 3 for rules, 2 for blank lines and 0 elsewhere,
// the text is the two names with their counts, joined by one "，". When all counts are 0,
// NothingToChange stands in for the empty text.
std::string CountsText(const TidyCounts& counts) {
    const std::pair<const char*, std::size_t> steps[] = {
        {TidyMessages::StepRules, counts.rules},   {TidyMessages::StepWidth, counts.width},
        {TidyMessages::StepJoin, counts.join},     {TidyMessages::StepHeadings, counts.headings},
        {TidyMessages::StepIndent, counts.indent}, {TidyMessages::StepBlank, counts.blank}};
    std::string text;
    for (const auto& [name, count] : steps) {
        if (count != 0) {
            text += (text.empty() ? "" : "，") + std::string(name) + " " + std::to_string(count);
        }
    }
    return text.empty() ? TidyMessages::NothingToChange : text;
}

// Each line of a change, marked "-" (before) or "+" (after), indented under its file.
void ListLines(Invocation& call, const char* mark, const std::string& lines) {
    // Lists at least one line, even for an empty text: "a\nb" gives two lines, and "a\n" gives "a"
    // and an empty one. On the last round `end` is npos, so the count passed to substr is larger
    // than what is left and the rest is taken whole.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = lines.find('\n', start);
        call.List(std::string("    ") + mark + " " + lines.substr(start, end - start));
        if (end == std::string::npos) {
            return;
        }
        start = end + 1;
    }
}

void ListDryRun(Invocation& call, const TidyOutcome& outcome) {
    for (const TidiedFile& file : outcome.files) {
        call.List(file.path.Bytes() + ": " + CountsText(file.counts));
        for (const TidyChange& change : file.changes) {
            call.List("  " + std::to_string(change.line) + ": " + change.step);
            ListLines(call, "-", change.before);
            // Without this test an empty `after` would still show one bare "+" line, as ListLines
            // lists at least one.
            if (!change.after.empty()) {
                ListLines(call, "+", change.after);
            }
        }
    }
}

}  // namespace

// tidy [steps] [--dry-run] [--encoding NAME] FILE...: the steps named, in their fixed order, on
// each file in its own encoding, through the batch rewrite. No step named is wrong usage.
// Files whose encoding is unsure (without --encoding), or cannot hold the tidied text, are
// left unchanged and named (status 1); bytes of no character are kept and warned of. With
// --dry-run nothing is written: each file's counts and its first changes are listed.
int RunTidy(Invocation& call) {
    const Arguments& args = call.Args();
    TidyRequest request;
    request.files = PathOperands(args.operands);
    // Read before the archive check, so a wrong --indent or --blank-lines value is reported as
    // wrong usage even when an operand would be refused.
    request.options = OptionsOf(args);
    if (std::optional<std::string> refusal = ArchiveRefusal(args.operands)) {
        return call.Refuse(*refusal);
    }
    request.encoding = EncodingOption(args);
    // Comes after OptionsOf, which assigns ruleList outright for --default-rules and would
    // otherwise overwrite the file's rules. Only LineRuleError becomes a refusal here; an error
    // from opening or reading the file passes on to the caller.
    if (std::optional<std::string> rules = args.Get("--rules")) {
        try {
            AddRulesFile(request.options, *rules);
        } catch (const LineRuleError& error) {
            return call.Refuse(*rules + ": " + error.what());
        }
    }
    // Asked only now because --rules on its own is enough of a step, and AddRulesFile has just
    // recorded it.
    if (!request.options.Any()) {
        throw UsageError(
            "name at least one step (--join, --indent, --blank-lines, "
            "--dedupe-headings, --width-fix, --default-rules, --rules)");
    }
    const Verdict<TidyFocus, TidyAccepted> verdict = CheckTidyRequest(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    WarnPassedOver(call, request.files);
    const std::vector<UnsureReading>& unsure = verdict.accepted.unsure;
    const BatchFiles batch = FilesToRewrite(request.files, verdict.accepted.encodings, unsure);
    const bool dryRun = args.Has("--dry-run");
    const Tidier tidier(request.options);
    TidyOutcome outcome;
    try {
        // The outcome is filled by reference rather than returned, so the warnings gathered before
        // a stop are still there for the catch block. A real run asks for 0 changes, since
        // ListDryRun alone shows them.
        TidyFiles(batch.files, batch.encodings, tidier, !dryRun, outcome, call.Meter(),
                  dryRun ? ShownChanges : 0);
    } catch (const Cancelled&) {
        WarnKept(call, outcome.warnings);
        return call.Stopped(TidyMessages::Cancelled);
    }
    // Ended here whether or not there are warnings: WarnKept does so only when it has some, and
    // the list or the refusals may come next.
    call.EndProgress();
    WarnKept(call, outcome.warnings);
    if (dryRun) {
        ListDryRun(call, outcome);
    }
    for (const UnsureReading& reading : unsure) {
        call.Refuse(UnsureMessage(reading));
    }
    for (const EditRefusal& refusal : outcome.refusals) {
        call.Refuse(refusal.message);
    }
    // Decided after every file has been named, so one refusal does not hide the next. By now the
    // other files of a real run have been through TidyFiles; the status does not mean that nothing
    // was written.
    if (!outcome.refusals.empty() || !unsure.empty()) {
        return StatusRefused;
    }
    return dryRun ? StatusSuccess
                  : call.Done(std::string(TidyMessages::Done) + CountsText(outcome.total));
}

// The --blank-lines modes are declared here as choices and matched again by name in OptionsOf, so
// a new mode has to be added in both.
const Command& TidyCommand() {
    static const Command command = {
        "tidy",
        "[--join] [--indent N|none|keep] [--blank-lines keep|one|none] [--dedupe-headings] "
        "[--width-fix] [--default-rules] [--rules FILE] [--dry-run] [--encoding NAME] FILE...",
        "Tidies each FILE in place with the steps named, in a fixed order: line rules, "
        "full-width/half-width, joined lines, repeated headings, indents, blank lines.",
        {{"--join", "",
          "joins hard-wrapped lines into paragraphs, the wrap width and the marks of a\n"
          "paragraph's start, an indent or a blank line, learned from the file; headings and\n"
          "short lines are never joined, a line that ends a sentence only where such\n"
          "marks show that its paragraph goes on",
          OptionKind::Flag},
         {"--indent", "N",
          "starts every paragraph with N full-width spaces; none: with none; keep:\n"
          "keeps each indent's width, in full-width spaces for ASCII spaces and tabs",
          OptionKind::Text},
         {"--blank-lines",
          "MODE",
          "removes trailing spaces; then keep: keeps the blank lines, one: leaves at\n"
          "most one between paragraphs, none: removes them all",
          OptionKind::Choice,
          {{"keep"}, {"one"}, {"none"}}},
         {"--dedupe-headings", "", "removes a heading repeated as its chapter's first line",
          OptionKind::Flag},
         {"--width-fix", "",
          "makes full-width letters and digits half-width, and ASCII punctuation\n"
          "among Chinese text full-width",
          OptionKind::Flag},
         {"--default-rules", "",
          "deletes the common advertising lines (本书首发…, 求月票, 手机用户请到…阅读)",
          OptionKind::Flag},
         {"--rules", "FILE",
          "applies the rules of a JSON rules file: {\"rules\": [{\"find\": \"…\",\n"
          "\"with\": \"…\", \"regex\": true, \"action\": \"delete\"|\"rewrite\"}]}",
          OptionKind::File},
         {"--dry-run", "", "writes nothing: lists each file's counts and its first changes",
          OptionKind::Flag},
         EncodingChoiceOption()},
        {RewrittenFiles},
        true,
        RunTidy,
    };
    return command;
}

}  // namespace txt::cli
