/*
 * Turns a list of find-and-act rules, plain strings or PCRE2 patterns, into compiled form, runs
 * them over lines, and reads and writes such lists as JSON. Rules go from ReadLineRules or
 * DefaultLineRules into the CompiledRules constructor, which throws LineRuleError at the first one
 * it cannot compile. A caller can then narrow the work with Needles, strings to look for
 * beforehand, and CandidateLines, one pass over a whole text. Apply takes a single line through
 * the rules in list order, rewriting it in place or reporting that it is to go.
 */
#include "core/tidy/LineRules.h"

// Has to stand before pcre2.h, which maps its generic names to the functions of this width. With 8
// a code unit is a byte, so the lengths and offsets PCRE2 takes and gives here are bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/tidy/TidyMessages.h"
#include "platform/text/Utf8.h"

namespace txt {

namespace {

// PCRE2 writes a zero-terminated text into the buffer. A negative result means it knows no such
// code or the buffer was too short, and then the bare number is shown instead.
std::string Pcre2Message(int code) {
    PCRE2_UCHAR message[256];
    if (pcre2_get_error_message(code, message, sizeof message) < 0) {
        return "PCRE2 error " + std::to_string(code);
    }
    return reinterpret_cast<const char*>(message);
}

// Characters (not bytes) of the first `bytes` bytes of UTF-8 text.
std::size_t CharactersIn(std::string_view text, std::size_t bytes) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted. For
        // "首(" and an offset of 4 the bytes are three of 首 and one bracket, which gives 2.
        count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

}  // namespace

// Compiles the pattern with the same options as the CompiledRules constructor and throws the
// result away, so a pattern with no fault here compiles there too. The options must be kept alike
// in both places. The offset PCRE2 reports in bytes is handed on in characters.
std::optional<PatternFault> FaultOf(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    if (code != nullptr) {
        pcre2_code_free(code);
        return std::nullopt;
    }
    return PatternFault{CharactersIn(pattern, offset), Pcre2Message(error)};
}

// One rule made ready to run. It owns its four PCRE2 pointers and frees them in the destructor, so
// a copy would free them twice; it is held by unique_ptr and never copied. For a plain-string rule
// all four stay null, and a null `code` is how the methods tell the two kinds apart.
struct CompiledRules::Compiled {
    LineRule rule;
    // Place of the rule in the list, kept for error messages raised while matching.
    std::size_t number = 0;  // from 1
    pcre2_code* code = nullptr;
    // Searches write their result here even though the methods are const, so one CompiledRules
    // must not be used by two threads at the same time. The same goes for `scanData`.
    pcre2_match_data* data = nullptr;
    // The pattern over a whole text, ^ and $ at every line, to find the lines worth a look;
    // null with `everyLine` when the pattern reads what a whole text and one line tell apart
    // (\A, \z, a look behind), so that every line is.
    pcre2_code* scan = nullptr;
    pcre2_match_data* scanData = nullptr;
    bool everyLine = false;

    // The PCRE2 free functions accept null, so this also serves plain-string rules and a rule
    // whose construction stopped halfway.
    ~Compiled() {
        pcre2_match_data_free(scanData);
        pcre2_code_free(scan);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }

    // Adds to `spans` the stretches of `text` where the rule may be found in a line: every line
    // it is found in lies in one of them.
    // `checked`: the text was found well-formed UTF-8 by an earlier search (PCRE2 checks it
    // whole on a first search). False when it is not: every line must then be looked at.
    bool Candidates(std::string_view text, std::vector<std::pair<std::size_t, std::size_t>>& spans,
                    bool& checked) const {
        // Offset just past the line end at or after `at`, or the size of the text on its last
        // line.
        auto nextLine = [&](std::size_t at) {
            const std::size_t end = text.find('\n', at);
            return end == std::string_view::npos ? text.size() : end + 1;
        };
        if (code == nullptr) {
            if (rule.find.find('\n') != std::string::npos) {
                return true;  // no line holds a line end
            }
            // One hit is enough to make a line a candidate, so the search goes on from the next
            // line. With "ab" in "ab\ncab ab" the spans are 0 to 2 and 4 to 6; the second "ab" of
            // the last line is passed over.
            for (std::size_t at = text.find(rule.find); at != std::string_view::npos;) {
                spans.emplace_back(at, at + rule.find.size());
                const std::size_t from = nextLine(at);
                at = from >= text.size() ? std::string_view::npos : text.find(rule.find, from);
            }
            return true;
        }
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        for (std::size_t from = 0; from <= text.size();) {
            // PCRE2_NO_UTF_CHECK spares a check of the whole text on each further search. It
            // requires that `from` be at the start of a character, which holds because `from` is 0
            // or follows a line end.
            const int result = pcre2_match(scan, subject, text.size(), from,
                                           checked ? PCRE2_NO_UTF_CHECK : 0, scanData, nullptr);
            // The UTF-8 error codes are negative and fall from ERR1 to ERR21, which is why ERR1 is
            // the upper bound of the range.
            if (result <= PCRE2_ERROR_UTF8_ERR1 && result >= PCRE2_ERROR_UTF8_ERR21) {
                return false;
            }
            // Set once a search got past the UTF-8 check. CandidateLines passes the same flag to
            // the next rule, so the text is checked once rather than once per rule.
            checked = true;
            if (result < 0) {
                if (result != PCRE2_ERROR_NOMATCH) {
                    throw LineRuleError(
                        TidyMessages::RuleMatchFailed(number, Pcre2Message(result)));
                }
                return true;
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scanData);
            const std::size_t start = ovector[0];
            // An empty match, such as one of ^, has equal start and end. It is given one byte so
            // that `end - 1` still names an offset in its line. At the end of the text this puts
            // `end` one past the size, hence the min below.
            const std::size_t end = std::max<std::size_t>(ovector[1], start + 1);
            spans.emplace_back(start, end);
            // Goes on after the line in which the match ends. A match may run over several lines,
            // since \s also takes line ends; its span covers them and CandidateLines lists each
            // one.
            const std::size_t next = nextLine(std::min(end - 1, text.size()));
            // `from` has to grow with each round or the loop would not end.
            if (next <= from || next >= text.size()) {
                return true;
            }
            from = next;
        }
        return true;
    }

    bool Found(std::string_view line) const {
        if (code == nullptr) {
            return line.find(rule.find) != std::string_view::npos;
        }
        // Unlike Candidates, this checks the UTF-8 on each call, and a malformed line ends in a
        // LineRuleError like any other matching error. The pattern is compiled without
        // PCRE2_MULTILINE, so ^ stands only at the start of what is passed in.
        const int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(),
                                       0, 0, data, nullptr);
        if (result < 0 && result != PCRE2_ERROR_NOMATCH) {
            throw LineRuleError(TidyMessages::RuleMatchFailed(number, Pcre2Message(result)));
        }
        return result >= 0;
    }

    // Rewrites each stretch of `line` between the characters of the private-use planes 15 and
    // 16, which stand for bytes of no character (DecodedFile): those are never matched.
    void Rewrite(std::string& line) const {
        // Most of the work is saved for a line without such characters: it is rewritten whole,
        // without being cut up and copied.
        std::size_t at = FirstStandIn(line, 0);
        if (at == std::string::npos) {
            RewriteStretch(line);
            return;
        }
        std::string out;
        std::size_t from = 0;
        while (true) {
            std::string stretch = line.substr(from, at - from);
            RewriteStretch(stretch);
            out += stretch;
            if (at == line.size()) {
                break;
            }
            out.append(line, at, 4);
            from = at + 4;
            at = FirstStandIn(line, from);
            if (at == std::string::npos) {
                at = line.size();
            }
        }
        line = std::move(out);
    }

    // Finds the next character from U+F0000 to U+10FFFF at or after `from`. In UTF-8 these are F3
    // B0 to F3 BF and F4 80 to F4 8F, each with two more bytes. F3 and F4 cannot be continuation
    // bytes, so going byte by byte never finds one in the middle of a well-formed character.
    static std::size_t FirstStandIn(std::string_view line, std::size_t from) {
        // The bound keeps four whole bytes available, for the look at `i + 1` here and for the
        // copy of four in Rewrite.
        for (std::size_t i = from; i + 4 <= line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            if (b == 0xF3 || (b == 0xF4 && static_cast<unsigned char>(line[i + 1]) < 0x90)) {
                const auto second = static_cast<unsigned char>(line[i + 1]);
                if (b == 0xF4 || second >= 0xB0) {
                    return i;
                }
            }
        }
        return std::string::npos;
    }

    void RewriteStretch(std::string& line) const {
        // A plain string is replaced from left to right, without overlap, and what was put in is
        // not searched again: "aa" to "b" makes "ba" of "aaa". `with` is taken literally here,
        // whereas in a regex rule PCRE2 expands references such as $1 in it.
        if (code == nullptr) {
            std::string result;
            std::size_t from = 0;
            for (std::size_t at; (at = line.find(rule.find, from)) != std::string::npos;) {
                result.append(line, from, at - from).append(rule.with);
                from = at + rule.find.size();
            }
            // `find` is never empty, so `from` is still 0 only when nothing was found, and the
            // line is then left as it was.
            if (from != 0) {
                result.append(line, from);
                line = std::move(result);
            }
            return;
        }
        // Lines without a match leave here before the output buffer is allocated.
        if (!Found(line)) {
            return;
        }
        // A first guess at the size. If it is too small, PCRE2_SUBSTITUTE_OVERFLOW_LENGTH makes
        // PCRE2 report the length needed, with room for its closing zero, and the second attempt
        // runs with exactly that. A second shortage is thrown as an error.
        std::string out(line.size() + rule.with.size() + 64, '\0');
        for (int attempt = 0; attempt < 2; ++attempt) {
            PCRE2_SIZE length = out.size();
            const int result = pcre2_substitute(
                code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0,
                PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, nullptr,
                reinterpret_cast<PCRE2_SPTR>(rule.with.data()), rule.with.size(),
                reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
            if (result == PCRE2_ERROR_NOMEMORY && attempt == 0) {
                out.resize(length);
                continue;
            }
            if (result < 0) {
                throw LineRuleError(TidyMessages::RuleMatchFailed(number, Pcre2Message(result)));
            }
            // On success `length` no longer counts the closing zero, so this cuts the buffer down
            // to the text itself.
            out.resize(length);
            line = std::move(out);
            return;
        }
    }
};

// A throw partway leaks nothing: the rule being built is held by a unique_ptr and the finished
// ones by `rules_`.
CompiledRules::CompiledRules(const std::vector<LineRule>& rules) {
    for (std::size_t k = 0; k < rules.size(); ++k) {
        auto compiled = std::make_unique<Compiled>();
        compiled->rule = rules[k];
        compiled->number = k + 1;
        // The searches rely on this. An empty plain string would be found at every offset, and the
        // replacing loop in RewriteStretch would never move on.
        if (rules[k].find.empty()) {
            throw LineRuleError(TidyMessages::RuleEmpty(k + 1));
        }
        if (rules[k].regex) {
            int error = 0;
            PCRE2_SIZE offset = 0;
            compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rules[k].find.data()),
                                           rules[k].find.size(), PCRE2_UTF | PCRE2_UCP, &error,
                                           &offset, nullptr);
            if (compiled->code == nullptr) {
                throw LineRuleError(TidyMessages::RuleError(
                    k + 1, CharactersIn(rules[k].find, offset), Pcre2Message(error)));
            }
            pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);  // the interpreter otherwise
            compiled->data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
            const std::string_view find = rules[k].find;
            // A plain look at the pattern's text, on the cautious side: "(?<" also begins a named
            // group and "(*" any verb. Such a pattern merely loses the quick scan, and
            // CandidateLines then gives no list.
            compiled->everyLine = find.find("\\A") != std::string_view::npos ||
                                  find.find("\\z") != std::string_view::npos ||
                                  find.find("\\Z") != std::string_view::npos ||
                                  find.find("\\G") != std::string_view::npos ||
                                  find.find("(?<") != std::string_view::npos ||
                                  find.find("(*") != std::string_view::npos;
            if (!compiled->everyLine) {
                pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
                // With this setting ^ and $ hold around CR, LF and CRLF alike, so $ is also met
                // before the CR of a text with CRLF line ends.
                pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
                compiled->scan = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(find.data()),
                                               find.size(), PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE,
                                               &error, &offset, context);
                pcre2_compile_context_free(context);
                // The pattern has already compiled by itself, so a failure here is no fault of the
                // rule and only costs the quick scan.
                if (compiled->scan == nullptr) {
                    compiled->everyLine = true;
                } else {
                    pcre2_jit_compile(compiled->scan, PCRE2_JIT_COMPLETE);
                    compiled->scanData =
                        pcre2_match_data_create_from_pattern(compiled->scan, nullptr);
                }
            }
        }
        rules_.push_back(std::move(compiled));
    }
}

// These are defined here and not in the class because destroying or moving the unique_ptrs needs
// the complete type Compiled.
CompiledRules::~CompiledRules() = default;
CompiledRules::CompiledRules(CompiledRules&&) noexcept = default;
CompiledRules& CompiledRules::operator=(CompiledRules&&) noexcept = default;

bool CompiledRules::Empty() const {
    return rules_.empty();
}

// Strings of which a text must hold at least one for a rule to be found in it. A regex rule
// vouches for this through its `needs`, which are not checked against the pattern; one without any
// makes the whole answer nullopt, since nothing can then be ruled out. With no rules the list is
// empty, which is not the same as nullopt.
std::optional<std::vector<std::string>> CompiledRules::Needles() const {
    std::vector<std::string> needles;
    for (const auto& compiled : rules_) {
        const LineRule& rule = compiled->rule;
        if (!rule.regex) {
            needles.push_back(rule.find);
        } else if (rule.needs.empty()) {
            return std::nullopt;
        } else {
            needles.insert(needles.end(), rule.needs.begin(), rule.needs.end());
        }
    }
    return needles;
}

// Numbers, from 0 and rising, of the lines worth giving to Apply. nullopt means that no choice
// could be made and every line has to be tried; an empty list means that none has to be.
std::optional<std::vector<std::size_t>> CompiledRules::CandidateLines(std::string_view text) const {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    bool checked = false;
    for (const auto& compiled : rules_) {
        if (compiled->everyLine || !compiled->Candidates(text, spans, checked)) {
            return std::nullopt;
        }
    }
    // lineOf moves only forward through the text, so the spans of the different rules must first
    // be put in order of their start.
    std::sort(spans.begin(), spans.end());
    std::vector<std::size_t> lines;
    std::size_t line = 0;
    std::size_t at = 0;  // where `line` begins
    auto lineOf = [&](std::size_t offset) {
        while (true) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos || end >= offset) {
                return line;
            }
            at = end + 1;
            ++line;
        }
    };
    for (const auto& [start, end] : spans) {
        const std::size_t first = lineOf(start);
        const std::size_t last = lineOf(end - 1);
        for (std::size_t k = first; k <= last; ++k) {
            if (lines.empty() || lines.back() < k) {
                lines.push_back(k);
            }
        }
    }
    return lines;
}

// False means that the line is to be deleted. Each rule sees the line as earlier ones left it, so
// the order of the list matters, and a line that is deleted may have been rewritten before that.
bool CompiledRules::Apply(std::string& line) const {
    for (const auto& compiled : rules_) {
        if (compiled->rule.action == LineRule::Action::Delete) {
            if (compiled->Found(line)) {
                return false;
            }
        } else {
            compiled->Rewrite(line);
        }
    }
    return true;
}

// The fields of each entry are find, with, regex, action and needs. Whoever changes a pattern must
// keep its `needs` in step: each possible match has to contain one of them, as 请记住 contains 记住.
// The length limits count characters: 首发 followed by 40 more is deleted, followed by 50 it stays.
// Compiled with PCRE2_UCP, the leading \s* also takes the full-width space of an indented line.
const std::vector<LineRule>& DefaultLineRules() {
    // Each held to a short line, so that a paragraph that merely mentions the words stays.
    static const std::vector<LineRule> rules = {
        {R"(^\s*(本书|本文|本小说)?(首发|首發)(于|於|自|在)?.{0,40}$)",
         "",
         true,
         LineRule::Action::Delete,
         {"首发", "首發"}},
        {R"(^\s*.{0,20}(求|跪求|拜求)(月票|推荐票|推薦票|收藏|订阅|訂閱|打赏|打賞|票票).{0,20}$)",
         "",
         true,
         LineRule::Action::Delete,
         {"求"}},
        {R"(^\s*手机(用户|用戶|阅读|閱讀|版)?.{0,30}(阅读|閱讀|访问|訪問|浏览|瀏覽).{0,20}$)",
         "",
         true,
         LineRule::Action::Delete,
         {"手机"}},
        {R"(^\s*(最新章节|最新章節|最快更新|更新最快|无弹窗|無彈窗).{0,40}$)",
         "",
         true,
         LineRule::Action::Delete,
         {"最新章节", "最新章節", "最快更新", "更新最快", "无弹窗", "無彈窗"}},
        {R"(^\s*(请记住|請記住|记住|記住)本(站|书|書)?.{0,40}(网址|網址|域名).{0,20}$)",
         "",
         true,
         LineRule::Action::Delete,
         {"记住", "記住"}},
        {R"(^\s*(https?://|www\.)\S+\s*$)", "", true, LineRule::Action::Delete, {"http", "www."}},
    };
    return rules;
}

// ---- the rules file ----

namespace {

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// A reader of the small subset of JSON a rules file holds: objects, arrays, strings, true,
// false, null and numbers (read and passed over).
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Works out the line and column of `at_` only now, by going over the text from its start.
    // Columns count characters, not bytes, so the place agrees with what an editor shows for
    // Chinese text.
    [[noreturn]] void Fail(const char* why) const {
        std::size_t line = 1;
        std::size_t column = 1;
        for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        throw LineRuleError(TidyMessages::RulesFileError(line, column, why));
    }

    void Space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    // White space is passed over even when `c` does not follow. A Fail after that therefore points
    // at the unexpected character and not at the space before it.
    bool Take(char c) {
        Space();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c, const char* why) {
        if (!Take(c)) {
            Fail(why);
        }
    }
    // Gives '\0' at the end of the text, which begins no JSON value, so SkipValue reports it as a
    // missing value.
    char Peek() {
        Space();
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    bool AtEnd() {
        Space();
        return at_ >= text_.size();
    }

    // Reads from the opening quote to the closing one and returns the text with its escapes
    // resolved. Bytes outside escapes are copied unchanged.
    std::string String() {
        Expect('"', "应为字符串");
        std::string out;
        while (true) {
            if (at_ >= text_.size()) {
                Fail("字符串没有结束");
            }
            const char c = text_[at_++];
            if (c == '"') {
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                Fail("字符串中有控制字符");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                Fail("字符串没有结束");
            }
            const char e = text_[at_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    platform::utf8::Append(out, CodePoint());
                    break;
                default:
                    // Steps back so that the reported place is the unknown letter itself.
                    --at_;
                    Fail("未知的转义");
            }
        }
    }

    // What follows, passed over (a value of a key the rules do not use), nested no deeper than
    // a rules file has any reason to.
    void SkipValue(int depth = 0) {
        // The limit bounds the recursion, so a deeply nested value ends in an error message and
        // not in an exhausted stack. The outermost value has depth 0.
        if (depth > 64) {
            Fail("嵌套过深");
        }
        // Peek also passes over the white space, which Word, used below for true, false and null,
        // does not do itself.
        const char c = Peek();
        if (c == '"') {
            String();
        } else if (c == '{') {
            ++at_;
            if (!Take('}')) {
                do {
                    String();
                    Expect(':', "应为冒号");
                    SkipValue(depth + 1);
                } while (Take(','));
                Expect('}', "应为 } 或逗号");
            }
        } else if (c == '[') {
            ++at_;
            if (!Take(']')) {
                do {
                    SkipValue(depth + 1);
                } while (Take(','));
                Expect(']', "应为 ] 或逗号");
            }
        } else if (Word("true") || Word("false") || Word("null")) {
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // A number is taken as a run of the characters numbers are made of; its form is not
            // checked, as the value is dropped.
            while (at_ < text_.size() &&
                   std::string_view("+-.eE0123456789").find(text_[at_]) != std::string_view::npos) {
                ++at_;
            }
        } else {
            Fail("应为值");
        }
    }

    // nullopt when neither word follows. `at_` then stands at the value, so the caller's Fail
    // points to it.
    std::optional<bool> Bool() {
        Space();
        if (Word("true")) {
            return true;
        }
        if (Word("false")) {
            return false;
        }
        return std::nullopt;
    }

private:
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) == word) {
            at_ += word.size();
            return true;
        }
        return false;
    }

    std::uint32_t Hex4() {
        if (at_ + 4 > text_.size()) {
            Fail("\\u 后应为四位十六进制数");
        }
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[at_++];
            value <<= 4;
            if (h >= '0' && h <= '9') {
                value |= static_cast<std::uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                value |= static_cast<std::uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                value |= static_cast<std::uint32_t>(h - 'A' + 10);
            } else {
                --at_;
                Fail("\\u 后应为四位十六进制数");
            }
        }
        return value;
    }

    // Characters beyond U+FFFF are written in JSON as two escapes, a high and a low surrogate.
    // D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Half a pair is refused, because
    // a surrogate alone is no character and has no UTF-8 form.
    std::uint32_t CodePoint() {
        std::uint32_t first = Hex4();
        if (first >= 0xDC00 && first <= 0xDFFF) {
            Fail("孤立的代理项");
        }
        if (first < 0xD800 || first > 0xDBFF) {
            return first;
        }
        if (text_.substr(at_, 2) != "\\u") {
            Fail("孤立的代理项");
        }
        at_ += 2;
        std::uint32_t second = Hex4();
        if (second < 0xDC00 || second > 0xDFFF) {
            Fail("孤立的代理项");
        }
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }

    std::string_view text_;
    // Offset of the next byte to read. It never passes the size of the text, since each step
    // forward follows a test that the bytes are there; the substr calls in Word and CodePoint
    // depend on this, as substr throws beyond the end.
    std::size_t at_ = 0;
};

}  // namespace

// `regex` and `action` are written for each rule, even where they equal what ReadLineRules would
// assume, so the result does not depend on defaults. `needs` is left out when empty, which reads
// back the same.
std::string WriteLineRules(const std::vector<LineRule>& rules) {
    std::string out = "{\n  \"rules\": [";
    for (std::size_t k = 0; k < rules.size(); ++k) {
        out += k == 0 ? "\n    {\"find\": " : ",\n    {\"find\": ";
        AppendJsonString(out, rules[k].find);
        out += ", \"with\": ";
        AppendJsonString(out, rules[k].with);
        out += rules[k].regex ? ", \"regex\": true" : ", \"regex\": false";
        out += rules[k].action == LineRule::Action::Delete ? ", \"action\": \"delete\""
                                                           : ", \"action\": \"rewrite\"";
        if (!rules[k].needs.empty()) {
            out += ", \"needs\": [";
            for (std::size_t n = 0; n < rules[k].needs.size(); ++n) {
                out += n == 0 ? "" : ", ";
                AppendJsonString(out, rules[k].needs[n]);
            }
            out += "]";
        }
        out += "}";
    }
    out += rules.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Throws LineRuleError at the first fault. Unknown keys are passed over, both beside "rules" and
// within a rule. Patterns are not compiled here, so a faulty one shows up only in the
// CompiledRules constructor.
std::vector<LineRule> ReadLineRules(std::string_view json) {
    // A UTF-8 byte order mark, as some editors put before the text, is not part of the JSON.
    // Removing it first also keeps it out of the columns Fail reports.
    if (json.substr(0, 3) == "\xEF\xBB\xBF") {
        json.remove_prefix(3);
    }
    JsonReader reader(json);
    std::vector<LineRule> rules;
    bool listed = false;
    reader.Expect('{', "应为 {");
    if (!reader.Take('}')) {
        do {
            const std::string key = reader.String();
            reader.Expect(':', "应为冒号");
            if (key != "rules") {
                reader.SkipValue();
                // In a do-while loop `continue` goes to the condition, so the comma before the
                // next key is still taken.
                continue;
            }
            listed = true;
            reader.Expect('[', "\"rules\" 应为列表");
            if (reader.Take(']')) {
                continue;
            }
            do {
                LineRule rule;
                bool found = false;
                // A rule that names no action deletes the line, even if it gives a "with".
                std::string action = "delete";
                reader.Expect('{', "规则应为 {…}");
                if (!reader.Take('}')) {
                    do {
                        const std::string field = reader.String();
                        reader.Expect(':', "应为冒号");
                        if (field == "find") {
                            rule.find = reader.String();
                            found = true;
                        } else if (field == "with") {
                            rule.with = reader.String();
                        } else if (field == "action") {
                            action = reader.String();
                        } else if (field == "needs") {
                            reader.Expect('[', "\"needs\" 应为字符串列表");
                            if (!reader.Take(']')) {
                                do {
                                    std::string need = reader.String();
                                    // An empty string is in any text and would rule nothing out,
                                    // so it is dropped. If no other is left, Needles treats the
                                    // rule as one without `needs`.
                                    if (!need.empty()) {
                                        rule.needs.push_back(std::move(need));
                                    }
                                } while (reader.Take(','));
                                reader.Expect(']', "应为 ] 或逗号");
                            }
                        } else if (field == "regex") {
                            std::optional<bool> value = reader.Bool();
                            if (!value) {
                                reader.Fail("\"regex\" 应为 true 或 false");
                            }
                            rule.regex = *value;
                        } else {
                            reader.SkipValue();
                        }
                    } while (reader.Take(','));
                    reader.Expect('}', "应为 } 或逗号");
                }
                // Checked once the whole object is read, as the fields may come in any order. The
                // rule is not in the list yet, hence the + 1 for its number, which counts from 1
                // as in CompiledRules.
                if (!found || rule.find.empty()) {
                    throw LineRuleError(TidyMessages::RuleEmpty(rules.size() + 1));
                }
                if (action == "delete") {
                    rule.action = LineRule::Action::Delete;
                } else if (action == "rewrite") {
                    rule.action = LineRule::Action::Rewrite;
                } else {
                    throw LineRuleError(TidyMessages::RuleUnknownAction(rules.size() + 1, action));
                }
                rules.push_back(std::move(rule));
            } while (reader.Take(','));
            reader.Expect(']', "应为 ] 或逗号");
        } while (reader.Take(','));
        reader.Expect('}', "应为 } 或逗号");
    }
    if (!reader.AtEnd()) {
        reader.Fail("文件在规则列表之后还有内容");
    }
    // `{}` is refused, while an empty list under "rules" is valid and gives no rules.
    if (!listed) {
        reader.Fail("没有 \"rules\" 列表");
    }
    return rules;
}

}  // namespace txt
