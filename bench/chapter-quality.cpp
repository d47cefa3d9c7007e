// chapter-quality: how well each heading rule finds the chapters of generated novels.
//
//   chapter-quality [--seed N] [--write FOLDER]
//
// Generates a set of GBK novels in as many heading styles, each with the traps real books
// hold (tables of contents, author notes, 一、 lists, sentences that mention 第三章), the
// true heading lines known. Runs on each: the standard and the smart rule of txtsplitter,
// and, side by side, the heading rules of two open-source programs applied the way they
// apply them:
//   - an Android e-book reader's TXT table-of-contents rules (its enabled defaults): the
//     first rule that finds the most matches in the first 512,000 bytes is taken, then
//     matched over the book in blocks of 512,000 bytes cut at a line end;
//   - a TXT-to-EPUB converter's default chapter and volume patterns, tried on each line
//     trimmed of spaces, lines of at most 35 characters.
// Prints precision, recall and F1 per novel and rule, and over the whole set. With
// --write, the novels are written to FOLDER as well (novel name + .txt).

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/chapters/UChapterCut.h"
#include "core/chapters/UChapterRules.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"

namespace {

// ---------------------------------------------------------------------------------------
// The novels.

struct Line {
    std::string text;  // UTF-8
    // True only for a line that a rule should find. The same words in a table of contents or a
    // trap are stored as false.
    bool heading;
};

struct Novel {
    std::string name;
    // Goes into the printed report only, while name also makes the file name for --write.
    std::string style;
    std::vector<Line> lines;
};

// Writer cuts this into pieces of three bytes, so it may hold only characters that take three
// bytes in UTF-8, and they must exist in GBK or Prepare ends the program. It includes 一, 三 and 回,
// so random text can contain numerals and heading words by chance.
const char* const Pool =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也"
    "能下过子说产种面而方后多定行学法所民得经三之进着等度家电力里如水化高自理起小物现实加量都"
    "两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各"
    "重新线内数正心反你明看原又么利比或但质气向道命此变条只没结解问意建月公无系军很情者最立代"
    "想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统"
    "接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处理府研风雨云雪花"
    "草树林江河湖海春夏秋冬东南北城门客剑刀马车船灯火月星夜晨声色光影梦心";

// The source of all random choices. Each call draws from the same engine, so one more or one fewer
// draw changes everything generated after it.
class Writer {
public:
    explicit Writer(unsigned seed) : random_(seed) {
        std::string_view pool = Pool;
        for (std::size_t i = 0; i + 3 <= pool.size(); i += 3) {
            chars_.emplace_back(pool.substr(i, 3));
        }
    }

    // Both ends are included. The standard does not fix how a distribution uses the engine, so a
    // seed may give other novels with another standard library.
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

    std::string Chars(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += chars_[Int(0, static_cast<int>(chars_.size()) - 1)];
        }
        return text;
    }
    // A chapter title, now and then with the marks titles carry: 风起（上）, 谁？, 1949.
    std::string Title() {
        static const char* const marks[] = {"（上）", "（下）", "？", "！", "……", "（一）", "2"};
        std::string title = Chars(Int(2, 7));
        if (Chance(0.15)) {
            title += marks[Int(0, 6)];
        }
        return title;
    }

    std::string Sentence() {
        // The full stop stands three times in six, so half of the sentences end with it.
        static const char* const ends[] = {"。", "。", "。", "！", "？", "……"};
        std::string text;
        for (int i = 0, n = Int(1, 4); i < n; ++i) {
            text += Chars(Int(4, 14));
            text += i + 1 < n ? "，" : ends[Int(0, 5)];
        }
        return text;
    }

    std::string Paragraph() {
        std::string text = "　　";
        // A quarter of the paragraphs are a single quoted sentence; the others have one to five
        // sentences.
        if (Chance(0.25)) {
            return text + "“" + Sentence() + "”";
        }
        for (int i = 0, n = Int(1, 5); i < n; ++i) {
            text += Sentence();
        }
        return text;
    }

private:
    std::mt19937 random_;
    std::vector<std::string> chars_;
};

// Writes 0 to 9999; a larger number would index past the digit tables. With liang, 2 becomes 两
// before hundreds and thousands only: 222 is 两百二十二. With financial, 120 is 壹佰贰拾.
std::string ChineseNumber(int n, bool liang = false, bool financial = false) {
    static const char* const digits[] = {"零", "一", "二", "三", "四",
                                         "五", "六", "七", "八", "九"};
    static const char* const money[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
    const char* const* d = financial ? money : digits;
    const char* ten = financial ? "拾" : "十";
    const char* hundred = financial ? "佰" : "百";
    const char* thousand = financial ? "仟" : "千";
    if (n == 0) {
        return d[0];
    }
    std::string text;
    int th = n / 1000, h = n / 100 % 10, t = n / 10 % 10, u = n % 10;
    // Set when a place is skipped, and written as one 零 only if a lower digit follows. For 105 the
    // tens are empty, so the flag is set and the 5 gives 一百零五; for 100 nothing follows and it
    // stays 一百. In 1005 the flag is set twice but written once.
    bool zero = false;
    auto digit = [&](int v, bool big) { return std::string(v == 2 && liang && big ? "两" : d[v]); };
    if (th) {
        text += digit(th, true) + thousand;
    }
    if (h) {
        text += digit(h, true) + hundred;
    } else if (th && (t || u)) {
        zero = true;
    }
    if (t) {
        if (zero) {
            text += d[0];
            zero = false;
        }
        // Numbers from 10 to 19 drop the leading one: 12 is 十二, but 112 is 一百一十二.
        if (!(t == 1 && n < 20)) {
            text += d[t];
        }
        text += ten;
    } else if ((th || h) && u) {
        zero = true;
    }
    if (u) {
        if (zero) {
            text += d[0];
        }
        text += d[u];
    }
    return text;
}

// The full-width digits are the bytes EF BC 90 to EF BC 99 in UTF-8, so only the last byte varies:
// 12 becomes EF BC 91, EF BC 92. A negative number has no form here, as its sign is not a digit.
std::string FullWidthDigits(int n) {
    std::string text;
    for (char c : std::to_string(n)) {
        text += "\xEF\xBC";
        text += static_cast<char>(0x90 + (c - '0'));
    }
    return text;
}

std::string EnglishNumber(int n) {
    static const char* const ones[] = {"Zero",    "One",     "Two",       "Three",    "Four",
                                       "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                       "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                       "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
    // The first two entries are never read, since numbers below 20 have already been returned.
    static const char* const tens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                       "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
    if (n < 20) {
        return ones[n];
    }
    if (n < 100) {
        return std::string(tens[n / 10]) + (n % 10 ? std::string("-") + ones[n % 10] : "");
    }
    // The rest is below 100, so the recursion goes one level deep: 121 gives One Hundred, then
    // Twenty-One.
    return std::string(ones[n / 100]) + " Hundred" + (n % 100 ? " " + EnglishNumber(n % 100) : "");
}

// Changes ASCII letters only; the bytes of a multi-byte UTF-8 character are outside a to z and
// stay as they are.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return text;
}

// The traps a chapter's text can hold; none of them is a heading.
enum Trap : unsigned {
    // The values are single bits, so a book combines them in one number: MentionTrap | NoteTrap is
    // 3, and Body tests each bit by itself.
    MentionTrap = 1,    // 他翻到第三章 看了看
    NoteTrap = 2,       // （第一章完）, 求收藏！第二章马上更新
    ListTrap = 4,       // 一、 二、 三、 lists
    DigitListTrap = 8,  // 1、 2、 3、 lists
    SentenceTrap = 16,  // a sentence that begins with 第三章
    QuoteTrap = 32,     // “第一章 开端” quoted in dialogue
};

// Collects one novel line by line; choosing Text or Heading for a line is what records the truth
// the rules are measured against. The writer is only borrowed and must outlive the book.
struct Book {
    Writer& w;
    Novel novel;

    void Text(const std::string& line) { novel.lines.push_back({line, false}); }
    void Heading(const std::string& line) { novel.lines.push_back({line, true}); }
    void Blank() { Text(""); }

    // Adds the paragraphs of one chapter with its traps; 0 paragraphs means a random 6 to 22. The
    // chapter number is used only in the quoted heading and the notes, so it does not matter when
    // traps is 0.
    void Body(int chapter, unsigned traps, int paragraphs = 0) {
        int n = paragraphs ? paragraphs : w.Int(6, 22);
        // Traps in the text follow this one paragraph. The range starts at 1, so at least two
        // paragraphs separate them from the heading; it also needs n to be 2 or more.
        int trapAt = w.Int(1, n - 1);
        for (int i = 0; i < n; ++i) {
            Text(w.Paragraph());
            if (i != trapAt) {
                continue;
            }
            if ((traps & MentionTrap) && w.Chance(0.5)) {
                Text("　　他翻到第" + ChineseNumber(w.Int(1, 9)) + "章 看了看，又把书合上了。");
            }
            if ((traps & SentenceTrap) && w.Chance(0.4)) {
                // Starts at the line's first character, without an indent, just as a heading does;
                // only the words after 章 tell them apart.
                Text("第" + ChineseNumber(w.Int(1, 9)) + "章的内容" + w.Chars(w.Int(8, 20)) + "。");
            }
            if ((traps & QuoteTrap) && w.Chance(0.4)) {
                Text("　　“第" + ChineseNumber(chapter) + "章 " + w.Title() + "”，他念道。");
            }
            if (traps & (ListTrap | DigitListTrap)) {
                if (w.Chance(0.15)) {
                    // With both list traps set a coin decides between 1、 and 一、; with one set,
                    // that one is used and no random number is drawn for the choice.
                    bool digits = (traps & DigitListTrap) && (!(traps & ListTrap) || w.Chance(0.5));
                    for (int k = 1, m = w.Int(3, 5); k <= m; ++k) {
                        std::string number = digits ? std::to_string(k) : ChineseNumber(k);
                        Text("　　" + number + "、" + w.Chars(w.Int(4, 12)) + "。");
                    }
                }
            }
        }
        if (traps & NoteTrap) {
            // The value 3 adds no note, so about a quarter of the chapters end without one. A note
            // is the chapter's last line, directly before the next heading.
            int pick = w.Int(0, 3);
            if (pick == 0) {
                Text("（第" + ChineseNumber(chapter) + "章完）");
            } else if (pick == 1) {
                Text("求收藏！第" + ChineseNumber(chapter + 1) + "章马上更新");
            } else if (pick == 2) {
                Text("PS：第" + ChineseNumber(chapter + 1) + "章 晚点更新，求月票！");
            }
        }
    }

    void Front() {
        Text("《" + w.Title() + "》");
        Text("作者：" + w.Chars(3));
        Blank();
        Text("内容简介：");
        for (int i = 0, n = w.Int(1, 3); i < n; ++i) {
            Text(w.Paragraph());
        }
        Blank();
    }
};

using HeadingFn = std::function<std::string(int)>;

// A book of `count` chapters headed by `heading(n)`, with the given traps; `toc` puts a
// table of contents of the headings before the text.
Novel Plain(Writer& w, std::string name, std::string style, int count, const HeadingFn& heading,
            unsigned traps, bool toc = false, int first = 1) {
    Book book{w, {std::move(name), std::move(style), {}}};
    book.Front();
    std::vector<std::string> headings;
    // The headings are made once and kept, because heading(n) draws a random title each time; a
    // second call would give the text other titles than the table of contents.
    for (int n = first; n < first + count; ++n) {
        headings.push_back(heading(n));
    }
    if (toc) {
        book.Text("目录");
        for (const std::string& h : headings) {
            // Stored as ordinary text, so a rule that takes the entries of the table of contents
            // for headings loses precision.
            book.Text(h);
        }
        book.Blank();
    }
    for (int i = 0; i < count; ++i) {
        book.Heading(headings[i]);
        if (w.Chance(0.3)) {
            book.Blank();
        }
        book.Body(first + i, traps);
    }
    return book.novel;
}

// All novels draw from the one Writer in this order, so a novel added in the middle changes those
// after it, even with the same seed.
std::vector<Novel> MakeNovels(unsigned seed) {
    std::vector<Novel> novels;
    Writer w(seed);
    auto title = [&w] { return w.Title(); };

    novels.push_back(Plain(
        w, "standard", "第一章 标题, mentions and 一、 lists in the text", 120,
        [&](int n) { return "第" + ChineseNumber(n) + "章 " + title(); }, MentionTrap | ListTrap));
    novels.push_back(Plain(
        w, "no-space", "第十章标题 without a space, author notes", 150,
        [&](int n) { return "第" + ChineseNumber(n) + "章" + title(); }, NoteTrap | MentionTrap));
    novels.push_back(Plain(
        w, "hui", "第一回　标题　标题 (classical), full-width spaces", 100,
        [&](int n) { return "第" + ChineseNumber(n) + "回　" + title() + "　" + title(); },
        MentionTrap | SentenceTrap));
    novels.push_back(Plain(
        w, "jie-digits", "第3节 标题, Arabic digits, 1、 lists", 140,
        [&](int n) { return "第" + std::to_string(n) + "节 " + title(); },
        DigitListTrap | MentionTrap));
    novels.push_back(Plain(
        w, "full-width", "　　第１２章　标题: full-width digits, indented", 130,
        [&](int n) { return "　　第" + FullWidthDigits(n) + "章　" + title(); },
        MentionTrap | QuoteTrap));
    novels.push_back(Plain(
        w, "financial", "第壹佰贰拾章 标题: financial numerals", 130,
        [&](int n) { return "第" + ChineseNumber(n, false, true) + "章 " + title(); },
        ListTrap | NoteTrap));
    // Starts at 190, so the 120 chapters run to 309 and 两 appears from 两百 on.
    novels.push_back(Plain(
        w, "liang", "第两百零一章: 两 in numbers, a table of contents", 120,
        [&](int n) { return "第" + ChineseNumber(n, true) + "章 " + title(); },
        MentionTrap | SentenceTrap, true, 190));
    novels.push_back(Plain(
        w, "english", "CHAPTER TWELVE: spelled-out English numbers", 110,
        [&](int n) { return Upper("Chapter " + EnglishNumber(n)); }, MentionTrap | DigitListTrap));
    novels.push_back(Plain(
        w, "english-titled", "Chapter 12: Title, digits and English titles", 120,
        [&](int n) { return "Chapter " + std::to_string(n) + ": " + title(); },
        ListTrap | NoteTrap));
    novels.push_back(Plain(
        w, "bracket", "【第一章】标题 in brackets", 120,
        [&](int n) { return "【第" + ChineseNumber(n) + "章】" + title(); },
        MentionTrap | NoteTrap));
    novels.push_back(Plain(
        w, "zhengwen", "正文 第一章 标题: the 正文 prefix", 120,
        [&](int n) { return "正文 第" + ChineseNumber(n) + "章 " + title(); },
        MentionTrap | ListTrap));
    novels.push_back(Plain(
        w, "numbered", "001 标题: the whole book numbered, 一、 lists", 130,
        [&](int n) {
            // Three digits with leading zeros, 001 to 130 for this book, fit with the closing zero
            // byte.
            char number[8];
            std::snprintf(number, sizeof number, "%03d", n);
            return std::string(number) + " " + title();
        },
        ListTrap));
    // ListTrap would add 一、 lines of the very form this book's headings have, so its lists use
    // digits.
    novels.push_back(Plain(
        w, "dun-hao", "一、标题: the whole book headed so, 1、 lists", 90,
        [&](int n) { return ChineseNumber(n) + "、" + title(); }, DigitListTrap | NoteTrap));

    // Volumes with chapters counted within each, a table of contents at the start.
    {
        Book book{w, {"volumes", "第一卷 / 第一章 per volume, a table of contents", {}}};
        book.Front();
        std::vector<std::vector<std::string>> parts;
        for (int v = 1; v <= 5; ++v) {
            // Element 0 is the volume's heading and element i the chapter numbered i; the loops
            // below depend on this layout.
            std::vector<std::string> part = {"第" + ChineseNumber(v) + "卷 " + w.Title()};
            for (int c = 1, n = w.Int(15, 30); c <= n; ++c) {
                part.push_back("第" + ChineseNumber(c) + "章 " + w.Title());
            }
            parts.push_back(part);
        }
        book.Text("目录");
        for (const auto& part : parts) {
            for (const std::string& h : part) {
                book.Text(h);
            }
        }
        book.Blank();
        for (const auto& part : parts) {
            for (std::size_t i = 0; i < part.size(); ++i) {
                book.Heading(part[i]);
                if (i == 0) {
                    if (w.Chance(0.5)) {
                        book.Blank();
                    }
                    continue;  // a volume heading, straight followed by its first chapter
                }
                book.Body(static_cast<int>(i), MentionTrap | ListTrap);
            }
        }
        novels.push_back(book.novel);
    }
    // 卷一 volumes, named parts around the chapters.
    {
        Book book{w, {"named-parts", "楔子, 卷一, 第N章, 尾声, 后记, 番外, 完本感言", {}}};
        book.Front();
        book.Heading("楔子");
        book.Body(0, 0);
        int chapter = 0;
        for (int v = 1; v <= 4; ++v) {
            book.Heading("卷" + ChineseNumber(v) + " " + w.Title());
            book.Blank();
            for (int c = 0, n = w.Int(20, 35); c < n; ++c) {
                // Counts on through all four volumes, unlike the previous book, where each volume
                // starts again at 第一章.
                ++chapter;
                book.Heading("第" + ChineseNumber(chapter) + "章 " + w.Title());
                book.Body(chapter, MentionTrap | NoteTrap);
            }
        }
        book.Heading("尾声");
        book.Body(chapter, 0);
        book.Heading("后记");
        book.Body(chapter, 0);
        for (int n = 1; n <= 3; ++n) {
            book.Heading("番外" + ChineseNumber(n) + " " + w.Title());
            book.Body(chapter, 0);
        }
        book.Heading("完本感言");
        book.Body(chapter, 0, 4);
        novels.push_back(book.novel);
    }
    // Author notes everywhere, numbering with a gap and a repeat kept as they are.
    {
        Book book{w, {"author-notes", "第N章 标题 with notes, PS lines, quoted headings", {}}};
        book.Front();
        for (int n = 1; n <= 140; ++n) {
            // Heading 59 is followed by 61, and the last of the 140 chapters is numbered 141.
            int number = n >= 60 ? n + 1 : n;  // 第六十章 is missing from the book
            book.Heading("第" + ChineseNumber(number) + "章 " + w.Title());
            book.Body(number, NoteTrap | QuoteTrap | SentenceTrap | MentionTrap);
        }
        novels.push_back(book.novel);
    }
    return novels;
}

// ---------------------------------------------------------------------------------------
// The rules.

// A compiled PCRE2 pattern over UTF-8 text.
class Regex {
public:
    // Compiles the pattern or ends the program with PCRE2's message. The patterns are constants of
    // this program, so a bad one is a mistake in the source and not something to recover from.
    Regex(std::string_view pattern, std::uint32_t options) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        // Makes CR, LF and the pair CR LF all count as line ends. If only LF did, the dot would
        // also take the CR, and $ would not match in front of it.
        pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              options | PCRE2_UTF, &error, &offset, context);
        pcre2_compile_context_free(context);
        if (!code_) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            std::fprintf(stderr, "pattern %.*s: %s at %zu\n", static_cast<int>(pattern.size()),
                         pattern.data(), reinterpret_cast<char*>(message), offset);
            std::exit(1);
        }
        // The result can be ignored: where the just-in-time compiler is not available, pcre2_match
        // interprets the pattern instead.
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~Regex() {
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    // The object owns two raw PCRE2 pointers, so a copy would free them a second time.
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The start of each successive match, as a Java or Go matcher's find() gives them.
    std::vector<std::size_t> Starts(std::string_view text) const {
        std::vector<std::size_t> starts;
        std::size_t start = 0;
        // Equality is allowed so that an empty match at the very end of the text is still found.
        while (start <= text.size()) {
            int result = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                     start, 0, data_, nullptr);
            // No match and an error are both negative and both end the search, so text that is not
            // valid UTF-8 simply gives no more matches.
            if (result <= 0) {
                break;
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
            starts.push_back(ovector[0]);
            start = ovector[1];
            // An empty match would be found again at the same place for ever, so the search moves
            // on by one whole character. For 章, three bytes, ++start moves one byte and the loop
            // skips the two continuation bytes; PCRE2 requires a start at a character boundary.
            if (ovector[1] == ovector[0]) {
                ++start;
                while (start < text.size() && (text[start] & 0xC0) == 0x80) {
                    ++start;
                }
            }
        }
        return starts;
    }
    bool Matches(std::string_view text) const {
        return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                           data_, nullptr) > 0;
    }

private:
    pcre2_code* code_ = nullptr;
    // Scratch space that even the const methods write to, so one Regex must not be used by two
    // threads at once.
    pcre2_match_data* data_ = nullptr;
};

// The reader's enabled TXT table-of-contents rules, in its order. Its variable-length
// look-behind (?<=[\s　]{0,4}) always holds and is left out; PCRE2 does not take it.
const char* const ReaderRules[] = {
    R"((?<=[　\s])(?:序章|楔子|正文(?!完|结)|终章|后记|尾声|番外|第?\s{0,4}[\d〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]+?\s{0,4}(?:章|节(?!课)|卷|集(?![合和]))).{0,30}$)",
    R"(^[ 　\t]{0,4}(?:序章|楔子|正文(?!完|结)|终章|后记|尾声|番外|第?\s{0,4}[\d〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]+?\s{0,4}(?:章|节(?!课)|卷|集(?![合和])|部(?![分赛游])|篇(?!张))).{0,30}$)",
    R"(^[ 　\t]{0,4}\d{1,5}[:：,.， 、_—\-].{1,30}$)",
    R"(^[ 　\t]{0,4}(?:序章|楔子|正文(?!完|结)|终章|后记|尾声|番外|[〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]{1,8})[ 、_—\-].{1,30}$)",
    R"(^[ 　\t]{0,4}正文[ 　]{1,4}.{0,20}$)",
    R"(^[ 　\t]{0,4}(?:[Cc]hapter|[Ss]ection|[Pp]art|ＰＡＲＴ|[Nn][oO]\.|[Ee]pisode|(?:内容|文章)?简介|文案|前言|序章|楔子|正文(?!完|结)|终章|后记|尾声|番外)\s{0,4}\d{1,4}.{0,30}$)",
    R"((?<=[\s　])[【〔〖「『〈［\[](?:第|[Cc]hapter)[\d〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]{1,10}[章节].{0,20}$)",
    R"((?:[☆★✦✧].{1,30}|(?:内容|文章)?简介|文案|前言|序章|楔子|正文(?!完|结)|终章|后记|尾声|番外)[ 　]{0,4}$)",
    R"(^[ \t　]{0,4}(?:(?:内容|文章)?简介|文案|前言|序章|楔子|正文(?!完|结)|终章|后记|尾声|番外|[卷章][\d〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]{1,8})[ 　]{0,4}.{0,30}$)",
    R"(^.{1,20}[(（][\d〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]{1,8}[)）][ 　	]{0,4}$)",
    R"(^.{1,20}[\d〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]{1,8}[ 　	]{0,4}$)",
};
// Measured in GBK bytes, although the patterns then run over the same lines in UTF-8.
constexpr std::size_t ReaderBlock = 512000;

// The converter's default chapter pattern and its volume pattern.
const char* const ConverterChapter =
    R"(^第[0-9一二三四五六七八九十零〇百千两 ]+[章回节集卷部]|^[Ss]ection.{1,20}$|^[Cc]hapter.{1,20}$|^[Pp]age.{1,20}$|^\d{1,4}$|^\d+、|^引子$|^楔子$|^章节目录|^章节|^序章)";
const char* const ConverterVolume = R"(^第[0-9一二三四五六七八九十零〇百千两 ]+[卷部])";
constexpr std::size_t ConverterMaxChars = 35;

// A novel as the rules see it: its GBK bytes, its UTF-8 text, and where each line starts
// in both.
struct Prepared {
    // The line is the common measure of all rules: gbkStarts[i] and utf8Lines[i] describe the same
    // line, and truth holds such indexes, so results compare whatever encoding a rule worked in.
    std::string gbk;
    std::vector<std::size_t> gbkStarts;
    std::vector<std::string> utf8Lines;
    std::set<std::size_t> truth;
};

Prepared Prepare(const Novel& novel) {
    const auto& codePage = txt::platform::CodePage::Ansi();
    Prepared p;
    for (std::size_t i = 0; i < novel.lines.size(); ++i) {
        std::optional<std::string> bytes = codePage.FromUtf8Exact(novel.lines[i].text);
        // A character without a GBK form ends the program, since the copies would no longer hold
        // the same text.
        if (!bytes) {
            std::fprintf(stderr, "not GBK: %s\n", novel.lines[i].text.c_str());
            std::exit(1);
        }
        // Taken before the line is appended, so it is the offset of the line's first byte: after a
        // first line of 4 bytes and CR LF, the second starts at 6.
        p.gbkStarts.push_back(p.gbk.size());
        p.gbk += *bytes + "\r\n";
        p.utf8Lines.push_back(novel.lines[i].text);
        if (novel.lines[i].heading) {
            p.truth.insert(i);
        }
    }
    return p;
}

// Gives the index of the line that holds the offset, by finding the first start beyond it and
// stepping back one. With starts 0, 6 and 8, offset 7 finds index 2 and gives 1. The starts must
// be sorted and the offset not below the first, or the subtraction would wrap around.
std::size_t LineAt(const std::vector<std::size_t>& starts, std::size_t offset) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                    starts.begin()) -
           1;
}

// The result is a set, so two headings reported within one line count once.
std::set<std::size_t> OurRule(const Prepared& p, const txt::ChapterRule& rule) {
    std::set<std::size_t> lines;
    for (const auto& h : txt::detail::FindRuleHeadings(p.gbk, rule)) {
        lines.insert(LineAt(p.gbkStarts, h.Start));
    }
    return lines;
}

// The heading lines the smart rule finds in the novel's copy in `encoding` (every line
// encoded, CR LF after each).
std::set<std::size_t> SmartIn(const Prepared& p, txt::platform::Encoding encoding) {
    const txt::platform::TextCodec codec = txt::platform::TextCodec::Of(encoding);
    // value() throws if the encoding cannot hold the text, so this is meant only for encodings
    // that cover every line.
    const std::string lineEnd = codec.FromUtf8Exact("\r\n").value();
    std::string text;
    std::vector<std::size_t> starts;
    for (const std::string& line : p.utf8Lines) {
        // Offsets in this copy's own bytes. They differ from the GBK ones, which is why the
        // function returns line indexes.
        starts.push_back(text.size());
        text += codec.FromUtf8Exact(line).value() + lineEnd;
    }
    std::set<std::size_t> lines;
    for (const auto& h : txt::detail::FindRuleHeadings(text, txt::ChapterRule::Smart(encoding))) {
        lines.insert(LineAt(starts, h.Start));
    }
    return lines;
}

std::set<std::size_t> Reader(const Prepared& p, std::string* chosen) {
    // Compiled on the first call and kept for the later novels. PCRE2_MULTILINE lets ^ and $ match
    // at each line of a block.
    static std::vector<std::unique_ptr<Regex>> rules = [] {
        std::vector<std::unique_ptr<Regex>> compiled;
        for (const char* rule : ReaderRules) {
            compiled.push_back(std::make_unique<Regex>(rule, PCRE2_MULTILINE));
        }
        return compiled;
    }();
    // The rule: the first with the most matches in the first 512,000 bytes, decoded.
    std::string head = txt::platform::CodePage::Ansi().ToUtf8(
        std::string_view(p.gbk).substr(0, std::min(p.gbk.size(), ReaderBlock)));
    std::size_t best = 0;
    const Regex* rule = nullptr;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        std::size_t count = rules[i]->Starts(head).size();
        // Only a strictly higher count replaces the choice, so the earliest rule wins a tie, and a
        // rule without matches is never chosen.
        if (count > best) {
            best = count;
            rule = rules[i].get();
            *chosen = std::to_string(i + 1);
        }
    }
    std::set<std::size_t> lines;
    // Nothing matched in the first block, so the book has no headings for this reader, and chosen
    // keeps the caller's text.
    if (!rule) {
        return lines;
    }
    // The book in blocks of at most 512,000 bytes, each cut at its last LF; the LF opens
    // the next block.
    std::size_t line = 0;
    // A GBK offset. For the first block it is 0, and afterwards it is the LF that ends the
    // previous line, one byte before the line that comes next.
    std::size_t blockStart = 0;
    while (line < p.utf8Lines.size()) {
        std::size_t last = p.utf8Lines.size();
        bool final = p.gbk.size() - blockStart <= ReaderBlock;
        if (!final) {
            // Takes at least one line even if that line alone is longer than a block, so the outer
            // loop always moves on.
            last = line + 1;
            // Adds the line at last while its LF, one byte before the start of the line after it,
            // is still within 512,000 bytes of blockStart.
            while (last < p.utf8Lines.size() &&
                   p.gbkStarts[last + 1 < p.gbkStarts.size() ? last + 1 : last] - 1 <
                       blockStart + ReaderBlock &&
                   last + 1 < p.gbkStarts.size()) {
                ++last;
            }
        }
        // With the LF in front, the first line starts at 1 rather than 0, and a look-behind for
        // white space can match before it.
        std::string block = blockStart > 0 ? "\n" : "";
        std::vector<std::size_t> starts;
        for (std::size_t i = line; i < last; ++i) {
            starts.push_back(block.size());
            block += p.utf8Lines[i] + "\r\n";
        }
        // The LF at the cut belongs to the next block; the CR before it stays here.
        if (!final) {
            block.pop_back();
        }
        for (std::size_t start : rule->Starts(block)) {
            // A match may begin on the LF in front, at offset 0, which lies before the first
            // start. Raising it to that start credits it to the first line and keeps LineAt from
            // wrapping around; adding line turns the block's index into the book's.
            lines.insert(line + LineAt(starts, std::max(start, starts.front())));
        }
        if (last < p.gbkStarts.size()) {
            blockStart = p.gbkStarts[last] - 1;
        }
        line = last;
    }
    return lines;
}

std::set<std::size_t> Converter(const Prepared& p) {
    // Compiled without PCRE2_MULTILINE, because each line is matched by itself and ^ and $ mean
    // its two ends.
    static Regex chapter(ConverterChapter, 0);
    static Regex volume(ConverterVolume, 0);
    std::set<std::size_t> lines;
    for (std::size_t i = 0; i < p.utf8Lines.size(); ++i) {
        // The length limit needs characters, not UTF-8 bytes: 第一章 is 9 bytes in UTF-8 but 3 units
        // in UTF-16.
        std::u16string wide = txt::platform::CodePage::Ansi().ToUtf16(
            *txt::platform::CodePage::Ansi().FromUtf8Exact(p.utf8Lines[i]));
        auto space = [](char16_t c) {
            return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000' ||
                   c == u'\u00A0' || c == u'\v' || c == u'\f';
        };
        std::size_t a = 0, b = wide.size();
        while (a < b && space(wide[a])) {
            ++a;
        }
        while (b > a && space(wide[b - 1])) {
            --b;
        }
        // Measured after trimming, so an indent does not count towards the 35; a line of white
        // space only is skipped.
        if (a == b || b - a > ConverterMaxChars) {
            continue;
        }
        std::string trimmed = p.utf8Lines[i];
        // Trim the same characters from the UTF-8 form.
        auto isSpaceAt = [&](std::size_t pos, std::size_t& width) {
            // The ideographic space, U+3000, takes three bytes in UTF-8, so width tells the caller
            // how far to move. Near the end of the line compare sees fewer bytes and finds no
            // match.
            if (trimmed.compare(pos, 3, "\xE3\x80\x80") == 0) {
                width = 3;
                return true;
            }
            width = 1;
            char c = trimmed[pos];
            return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
        };
        std::size_t from = 0, width = 0;
        while (from < trimmed.size() && isSpaceAt(from, width)) {
            from += width;
        }
        trimmed.erase(0, from);
        while (!trimmed.empty()) {
            if (trimmed.size() >= 3 &&
                trimmed.compare(trimmed.size() - 3, 3, "\xE3\x80\x80") == 0) {
                trimmed.resize(trimmed.size() - 3);
            } else if (std::string_view(" \t").find(trimmed.back()) != std::string_view::npos) {
                trimmed.pop_back();
            } else {
                break;
            }
        }
        if (chapter.Matches(trimmed) || volume.Matches(trimmed)) {
            lines.insert(i);
        }
    }
    return lines;
}

struct Score {
    std::size_t truth = 0, found = 0, right = 0;
    // A rule that finds nothing scores 0 if there were headings to find, and 1 if there were none.
    double Precision() const { return found ? double(right) / found : (truth ? 0 : 1); }
    double Recall() const { return truth ? double(right) / truth : 1; }
    // The harmonic mean of the two, with 0 where both are 0. For 100 true headings, 80 found and
    // 60 of them right, precision is 0.75, recall 0.6 and F1 about 0.667.
    double F1() const {
        double p = Precision(), r = Recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
    // Adds the counts, not the ratios, so in the totals a novel with many headings weighs more
    // than one with few.
    void Add(const Score& s) {
        truth += s.truth;
        found += s.found;
        right += s.right;
    }
};

Score Compare(const std::set<std::size_t>& truth, const std::set<std::size_t>& found) {
    Score s;
    s.truth = truth.size();
    s.found = found.size();
    for (std::size_t line : found) {
        // count gives 1 for a true heading and 0 for anything else, as a set holds a line once.
        s.right += truth.count(line);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    unsigned seed = 20261221;
    for (int i = 1; i < argc; ++i) {
        // An option without its value matches neither case and ends with the usage text, as an
        // unknown word does.
        std::string arg = argv[i];
        if (arg == "--write" && i + 1 < argc) {
            folder = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            // Text that does not begin with a number gives seed 0.
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "Usage: chapter-quality [--seed N] [--write FOLDER]\n");
            return 64;
        }
    }
    // The names, the totals and the scores of each novel share one order: standard, smart, reader,
    // converter. The comparisons below use these positions.
    const char* const names[] = {"标准", "智能", "reader", "converter"};
    Score totals[4];
    bool smartAtLeastPeers = true;
    // The smart rule on the novel's copies in the encodings that hold simplified Chinese.
    const txt::platform::Encoding copies[] = {
        txt::platform::Encoding::Utf8, txt::platform::Encoding::Gb18030,
        txt::platform::Encoding::Utf16LE, txt::platform::Encoding::Utf16BE};
    std::string copiesDiffer;
    std::printf(
        "| novel | style | headings | 标准 F1 | 智能 F1 | reader F1 (rule) | converter F1 |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|\n");
    for (const Novel& novel : MakeNovels(seed)) {
        Prepared p = Prepare(novel);
        if (!folder.empty()) {
            // The folder has to exist already, since ofstream does not create one.
            std::ofstream(folder + "/" + novel.name + ".txt", std::ios::binary) << p.gbk;
        }
        std::string chosen = "none";
        Score scores[4] = {
            Compare(p.truth, OurRule(p, txt::ChapterRule::Standard())),
            Compare(p.truth, OurRule(p, txt::ChapterRule::Smart())),
            Compare(p.truth, Reader(p, &chosen)),
            Compare(p.truth, Converter(p)),
        };
        for (int r = 0; r < 4; ++r) {
            totals[r].Add(scores[r]);
        }
        const std::set<std::size_t> smartLines = OurRule(p, txt::ChapterRule::Smart());
        for (txt::platform::Encoding encoding : copies) {
            // Both sides are line indexes, so the copies' different byte offsets play no part.
            if (SmartIn(p, encoding) != smartLines) {
                copiesDiffer +=
                    " " + novel.name + "/" + std::string(txt::platform::EncodingName(encoding));
            }
        }
        // Stays true only while the smart rule's F1 reaches both peers on each novel; the standard
        // rule, at index 0, is not compared.
        smartAtLeastPeers = smartAtLeastPeers && scores[1].F1() >= scores[2].F1() &&
                            scores[1].F1() >= scores[3].F1();
        std::printf("| %s | %s | %zu | %.3f | %.3f | %.3f (%s) | %.3f |\n", novel.name.c_str(),
                    novel.style.c_str(), p.truth.size(), scores[0].F1(), scores[1].F1(),
                    scores[2].F1(), chosen.c_str(), scores[3].F1());
        // Setting this variable to any value lists the smart rule's wrong and missed lines below
        // each novel, by an index that counts from 0.
        if (std::getenv("CHAPTER_QUALITY_VERBOSE")) {
            std::set<std::size_t> smart = OurRule(p, txt::ChapterRule::Smart());
            for (std::size_t line : smart) {
                if (!p.truth.count(line)) {
                    std::printf("    smart extra %zu: %s\n", line, p.utf8Lines[line].c_str());
                }
            }
            for (std::size_t line : p.truth) {
                if (!smart.count(line)) {
                    std::printf("    smart missed %zu: %s\n", line, p.utf8Lines[line].c_str());
                }
            }
        }
    }
    std::printf("\n| rule | headings found | right | precision | recall | F1 |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (int r = 0; r < 4; ++r) {
        std::printf("| %s | %zu | %zu | %.3f | %.3f | %.3f |\n", names[r], totals[r].found,
                    totals[r].right, totals[r].Precision(), totals[r].Recall(), totals[r].F1());
    }
    std::printf("\n%zu true headings; 智能 at least as good as every peer on every novel: %s\n",
                totals[0].truth, smartAtLeastPeers ? "yes" : "NO");
    std::printf(
        "智能 on the UTF-8, GB18030, UTF-16LE and UTF-16BE copies: the same heading lines as "
        "in GBK on every novel: %s\n",
        copiesDiffer.empty() ? "yes" : ("NO:" + copiesDiffer).c_str());
    // The verdicts are printed only; the exit status stays 0 when one of them says NO, so a script
    // has to read the output.
    return 0;
}
