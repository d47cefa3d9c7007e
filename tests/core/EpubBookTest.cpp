// The EPUB book read back: its paragraphs in reading order are the novel's lines in every
// encoding, its contents the chapter list (volumes, then their chapters), long chapters
// continue in further documents, the names of the book, the split into several books,
// the checks, and a stop that leaves nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/book/BookRequest.h"
#include "core/book/BookText.h"
#include "core/chapters/UChapterCut.h"
#include "core/common/Errors.h"
#include "platform/text/TextCodec.h"
#include "tests/core/EpubReading.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::ContentsEntry;
using test::EpubFile;
using test::ReadEpub;
using test::TempDir;

// A novel with what a book must carry through: names before the first heading, indents
// of both widths, a tab, control bytes, XML's special characters, blank lines, volumes.
const std::string Novel =
    "书名：风云录\r\n"
    "作者：李四\r\n"
    "\r\n"
    "　　这是前言的第一行。\r\n"
    "第一卷 风起\r\n"
    "卷首的话 <b>&amp;\"'</b>\r\n"
    "第一章 开端\r\n"
    "　　他说：“你好”。\r\n"
    "  半角空格开头的一行\r\n"
    "\t制表符\x01控制\x7F字符\r\n"
    "\r\n"
    "　　空行之后的一行。\r\n"
    "第二章 继续\r\n"
    "　　正文第二章，写了很多。\r\n"
    "　　又一行。\r\n"
    "第二卷 云涌\r\n"
    "　　第二卷的卷首。\r\n"
    "第三章 结束\r\n"
    "　　第三章的正文。\r\n"
    "最后一行没有换行";

// The same novel as Traditional Chinese characters (for Big5).
const std::string TraditionalNovel =
    "書名：風雲錄\r\n作者：李四\r\n\r\n　　這是前言的第一行。\r\n第一卷 風起\r\n"
    "卷首的話 <b>&amp;\"'</b>\r\n第一章 開端\r\n　　他說：「你好」。\r\n"
    "  半角空格開頭的一行\r\n\t製表符\x01控制\x7F字符\r\n\r\n　　空行之後的一行。\r\n"
    "第二章 繼續\r\n　　正文第二章，寫了很多。\r\n　　又一行。\r\n第二卷 雲湧\r\n"
    "　　第二卷的卷首。\r\n第三章 結束\r\n　　第三章的正文。\r\n最後一行沒有換行";

// The lines a reader should see of a UTF-8 text: each non-blank line, its leading spaces
// (ASCII, full-width, tabs) dropped, the characters XML cannot hold left out.
std::vector<std::string> ExpectedLines(const std::string& utf8) {
    // Built without the code under test, so the expected lines come from an independent reading of
    // the same text.
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // The bound includes size() itself: a text that ends in a line break leaves begin there, where
    // find_first_of finds nothing and the last line is empty. That empty line is dropped below,
    // and the test for end == size() ends the loop.
    while (begin <= utf8.size()) {
        std::size_t end = utf8.find_first_of("\r\n", begin);
        if (end == std::string::npos) {
            end = utf8.size();
        }
        std::string line;
        // The filter runs before the trimming, so a control byte in front of an indent cannot keep
        // the spaces behind it from being stripped. The unsigned char matters: bytes of 0x80 and
        // above, which make up the Chinese characters, would be negative as plain char where char
        // is signed, and would be dropped.
        for (unsigned char c : utf8.substr(begin, end - begin)) {
            if (c >= 0x20 && c != 0x7F) {
                line += static_cast<char>(c);
            } else if (c == '\t') {
                line += '\t';
            }
        }
        // Repeated until nothing matches, because an indent may mix tabs, ASCII spaces and
        // full-width spaces in any order. The full-width space and the byte order mark are three
        // bytes each in UTF-8, hence erase(0, 3).
        for (;;) {
            if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
                line.erase(0, 1);
            } else if (line.rfind("　", 0) == 0 || line.rfind("\xEF\xBB\xBF", 0) == 0) {
                line.erase(0, 3);
            } else {
                break;
            }
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
        if (end == utf8.size()) {
            break;
        }
        // "\r\n" counts as one break, a lone "\r" or "\n" as one too. At the last byte compare()
        // sees a single character, which is unequal to the pair, so begin moves on by one and
        // never passes the end.
        begin = end + (utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// A character the encoding lacks fails the test and names the encoding. The check is EXPECT and
// not ASSERT because ASSERT needs a function returning void; the empty string lets the caller go
// on.
std::string Encode(const std::string& utf8, Encoding encoding) {
    std::optional<std::string> bytes = platform::TextCodec::Of(encoding).FromUtf8Exact(utf8);
    EXPECT_TRUE(bytes.has_value()) << platform::InfoOf(encoding).name;
    return bytes.value_or("");
}

// The book of `novels` as the checks accept it and WriteBooks writes it; the paths.
std::vector<FsPath> MakeBook(BookRequest request, Progress* progress = nullptr) {
    // The writing takes its input from the verdict, not from the request, so a test passes through
    // the same checks before any book is written. On a refusal the message is printed and the
    // empty result stops the caller at its check of the number of books.
    Verdict<BookFocus, BookJob> verdict = CheckBook(request);
    EXPECT_TRUE(verdict.Passed()) << (verdict.refusal ? verdict.refusal->message : "");
    if (!verdict.Passed()) {
        return {};
    }
    return WriteBooks(verdict.accepted.novels, verdict.accepted.target, verdict.accepted.options,
                      progress);
}

// Options, cover, output and encoding keep their defaults; a test sets the ones it is about before
// calling MakeBook.
BookRequest RequestFor(const std::vector<std::string>& novels) {
    BookRequest request;
    for (const std::string& novel : novels) {
        request.novels.emplace_back(novel);
    }
    return request;
}

// The contents the chapter list of `novel` asks for: the preface, then each ticked row,
// chapters under the volume before them.
std::vector<std::pair<int, std::string>> ListedContents(const std::string& novel,
                                                        Encoding encoding) {
    // The list is cut afresh from the file, so the expected contents do not come from the book
    // being tested.
    ChapterList list = TChapterCut::ListChapters(FsPath(novel), ChapterRule::Smart(encoding));
    std::vector<std::pair<int, std::string>> contents;
    if (list.PrefaceSize != 0) {
        contents.emplace_back(1, "前言");
    }
    // Never reset: once a volume has been met, the later chapters are at level 2. Novel gives the
    // preface 1, 第一卷 1, 第一章 2, 第二章 2, 第二卷 1, 第三章 2.
    bool inVolume = false;
    const platform::TextCodec codec = platform::TextCodec::Of(encoding);
    for (const ChapterEntry& entry : list.Entries) {
        if (!entry.Ticked) {
            continue;
        }
        // The heading is in the novel's own encoding, so it is decoded first and trimmed as UTF-8.
        std::string title(book::TrimSpaces(codec.ToUtf8(entry.Heading.View())));
        if (entry.Level == ChapterLevel::Volume) {
            inVolume = true;
            contents.emplace_back(1, title);
        } else {
            contents.emplace_back(inVolume ? 2 : 1, title);
        }
    }
    return contents;
}

// Drops the links, which the chapter list knows nothing of, so that contents can be compared by
// level and title.
std::vector<std::pair<int, std::string>> Levels(const std::vector<ContentsEntry>& entries) {
    std::vector<std::pair<int, std::string>> levels;
    for (const ContentsEntry& entry : entries) {
        levels.emplace_back(entry.level, entry.title);
    }
    return levels;
}

// What every book must be, whatever its text: the container's rules, documents of bounded
// size holding nothing XML refuses, and the two tables of contents agreeing.
void ExpectSoundContainer(const EpubFile& book) {
    // Guards members[0] below. ASSERT leaves just this function, so the calling test still runs on
    // after a failure here.
    ASSERT_FALSE(book.members.empty());
    // The EPUB container format wants this member first, uncompressed and without an extra field,
    // so that a program can recognise the file from bytes at a fixed position.
    EXPECT_EQ(book.members[0].name, "mimetype");
    EXPECT_TRUE(book.members[0].stored);
    EXPECT_EQ(book.members[0].extraFieldBytes, 0u);
    EXPECT_EQ(book.members[0].bytes, "application/epub+zip");
    for (const test::EpubMember& member : book.members) {
        EXPECT_TRUE(std::all_of(member.name.begin(), member.name.end(), [](unsigned char c) {
            return c > 0x20 && c < 0x7F;
        })) << member.name;
        if (member.name.find(".xhtml") != std::string::npos) {
            EXPECT_LE(member.bytes.size(), MaxDocumentBytes) << member.name;
            // Stricter than XML, which allows a carriage return: here a "\r" from the novel's line
            // ends fails too.
            EXPECT_TRUE(std::none_of(member.bytes.begin(), member.bytes.end(), [](unsigned char c) {
                return c < 0x20 && c != '\n' && c != '\t';
            })) << member.name;
            // Invalid UTF-8 shows as a difference between the bytes and what ValidUtf8 returns for
            // them.
            EXPECT_EQ(book::ValidUtf8(member.bytes), member.bytes) << member.name;
        }
    }
    // nav.xhtml is the table of EPUB 3 and toc.ncx the one EPUB 2 readers use; a change to one has
    // to be made in the other.
    std::vector<ContentsEntry> nav = test::NavContents(book["OEBPS/nav.xhtml"]);
    std::vector<ContentsEntry> ncx = test::NcxContents(book["OEBPS/toc.ncx"]);
    EXPECT_EQ(nav, ncx);
}

// The text of the first element whose start tag is exactly `element` plus ">", or "" when there is
// none. Attributes have to be part of the argument, as in the call for the identifier; a bare
// "<dc:identifier" would not match that tag.
std::string OpfText(const EpubFile& book, const std::string& element) {
    const std::string& opf = book["OEBPS/content.opf"];
    const std::string open = element + ">";
    const std::size_t at = opf.find(open);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t from = at + open.size();
    // The value ends at the next "<", which cannot occur inside it because text in XML has it
    // escaped. Unescaping gives back the name as the novel has it.
    return test::Unescape(std::string_view(opf).substr(from, opf.find('<', from) - from));
}

// One row of the encoding test: `text` is written in `encoding` behind the raw bytes of `mark`,
// and `language` is what the package file must then declare.
struct EncodingCase {
    const char* name;
    Encoding encoding;
    const std::string* text;
    const char* mark;
    const char* language;
};

TEST(EpubBook, ParagraphsInReadingOrderAreTheNovelsLinesInEveryEncoding) {
    const EncodingCase cases[] = {
        {"gbk", Encoding::Gbk, &Novel, "", "zh-CN"},
        {"gb18030", Encoding::Gb18030, &Novel, "", "zh-CN"},
        {"utf-8", Encoding::Utf8, &Novel, "\xEF\xBB\xBF", "zh-CN"},
        {"utf-16le", Encoding::Utf16LE, &Novel, "\xFF\xFE", "zh-CN"},
        {"utf-16be", Encoding::Utf16BE, &Novel, "\xFE\xFF", "zh-CN"},
        {"big5", Encoding::Big5, &TraditionalNovel, "", "zh-TW"},
    };
    for (const EncodingCase& row : cases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        // The byte order mark is put in front of the encoded text as it stands; passing it through
        // Encode would convert its bytes as if they were characters.
        const std::string novel =
            dir.Write("风云.txt", std::string(row.mark) + Encode(*row.text, row.encoding));
        BookRequest request = RequestFor({novel});
        request.encoding.fixed = row.encoding;
        const std::vector<FsPath> books = MakeBook(request);
        ASSERT_EQ(books.size(), 1u);
        // With no output given, the book lands beside the novel under the same name, with the
        // extension replaced.
        EXPECT_EQ(books[0].Bytes(), dir / "风云.epub");
        const EpubFile book = ReadEpub(books[0].Bytes());
        ExpectSoundContainer(book);
        // The expectation is taken from the UTF-8 source and not from the encoded file, so a
        // character lost in decoding shows up here.
        EXPECT_EQ(test::ReadingOrder(book), ExpectedLines(*row.text));
        EXPECT_EQ(Levels(test::NavContents(book["OEBPS/nav.xhtml"])),
                  ListedContents(novel, row.encoding));
        EXPECT_EQ(OpfText(book, "<dc:language"), row.language);
        // The file is called 风云, so 风云录 can only have come from the line 书名： in the text. The Big5
        // row expects it in the Traditional characters of its own novel.
        EXPECT_EQ(OpfText(book, "<dc:title"), row.encoding == Encoding::Big5 ? "風雲錄" : "风云录");
        EXPECT_EQ(OpfText(book, "<dc:creator"), "李四");
        // rfind with position 0 tests for a prefix; the rest of the identifier is left open.
        EXPECT_EQ(OpfText(book, "<dc:identifier id=\"bookid\"").rfind("urn:uuid:", 0), 0u);
    }
}

TEST(EpubBook, RandomNovelsLoseReorderAndInventNothing) {
    // A constant seed makes a failing round come back in the next run; the generator is shared, so
    // a round's text depends on the rounds before it.
    std::mt19937 random(20);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        std::string text;
        for (int chapter = 1; chapter <= 5; ++chapter) {
            text += test::Gbk("第" + std::to_string(chapter) + "章 标题\r\n");
            // The line break after the random text keeps the next heading at the start of a line
            // of its own.
            text += test::RandomGbk(random, 3000, round % 2 == 1) + "\r\n";
        }
        const std::string novel = dir.Write("随机.txt", text);
        BookRequest request = RequestFor({novel});
        // Fixed, so that random bytes have no say in how the file is read, and the expectation
        // below can decode them with the same codec.
        request.encoding.fixed = Encoding::Gbk;
        const std::vector<FsPath> books = MakeBook(request);
        ASSERT_EQ(books.size(), 1u);
        const EpubFile book = ReadEpub(books[0].Bytes());
        ExpectSoundContainer(book);
        EXPECT_EQ(test::ReadingOrder(book),
                  ExpectedLines(platform::TextCodec::Of(Encoding::Gbk).ToUtf8(text)));
    }
}

TEST(EpubBook, UntickedRowsStayInTheChapterBefore) {
    TempDir dir;
    const std::string novel = dir.Write("书.txt", test::Gbk(Novel));
    BookRequest request = RequestFor({novel});
    ChapterList list = TChapterCut::ListChapters(FsPath(novel), ChapterRule::Smart());
    // Entries[1] is changed below, so a shorter list must end the test here.
    ASSERT_GE(list.Entries.size(), 3u);
    // The second row (第一章) unticked: its text joins the volume's document.
    list.Entries[1].Ticked = false;
    // The request now carries a list of its own, and the book follows the ticks in it.
    request.list = list;
    const std::vector<FsPath> books = MakeBook(request);
    ASSERT_EQ(books.size(), 1u);
    const EpubFile book = ReadEpub(books[0].Bytes());
    ExpectSoundContainer(book);
    EXPECT_EQ(test::ReadingOrder(book), ExpectedLines(Novel));
    std::vector<ContentsEntry> nav = test::NavContents(book["OEBPS/nav.xhtml"]);
    // The fresh list has six entries for this novel (preface, two volumes, three chapters), so
    // five must remain.
    ASSERT_EQ(nav.size(), ListedContents(novel, Encoding::Gbk).size() - 1);
    EXPECT_TRUE(std::none_of(nav.begin(), nav.end(),
                             [](const ContentsEntry& e) { return e.title == "第一章 开端"; }));
    // The volume's document holds the unticked heading as a paragraph, after its own text.
    const auto volume = std::find_if(
        nav.begin(), nav.end(), [](const ContentsEntry& e) { return e.title == "第一卷 风起"; });
    // `volume` is dereferenced next, so a missing entry has to stop the test.
    ASSERT_NE(volume, nav.end());
    // Links in the contents are relative to the folder of nav.xhtml, while members are looked up
    // by their full path.
    const std::vector<std::string> paragraphs = test::Paragraphs(book["OEBPS/" + volume->href]);
    EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), "第一章 开端"), paragraphs.end());
    // Looks at the markup itself, to be sure that the line is a plain paragraph and not a heading
    // element.
    EXPECT_NE(book["OEBPS/" + volume->href].find("<p>第一章 开端</p>"), std::string::npos);
}

TEST(EpubBook, ALongChapterContinuesInFurtherDocumentsWithOneEntry) {
    TempDir dir;
    std::string text = "第一章 很长的一章\r\n";
    for (int i = 0; i < 12000; ++i) {
        // The three signs <, & and > take 3 bytes in the novel but 13 once escaped (4 + 5 + 4). A
        // limit measured on the unescaped text would let documents grow past MaxDocumentBytes,
        // which ExpectSoundContainer checks.
        text += "　　这是第" + std::to_string(i) + "行，一行里有些字<和&符号>。\r\n";
    }
    text += "第二章 短的一章\r\n　　结束。\r\n";
    const std::string novel = dir.Write("长.txt", text);
    BookRequest request = RequestFor({novel});
    const std::vector<FsPath> books = MakeBook(request);
    ASSERT_EQ(books.size(), 1u);
    const EpubFile book = ReadEpub(books[0].Bytes());
    ExpectSoundContainer(book);
    EXPECT_EQ(test::ReadingOrder(book), ExpectedLines(text));
    const std::vector<std::string> spine = test::Spine(book);
    // The second chapter takes one document, so at least four belong to the first.
    EXPECT_GE(spine.size(), 5u);  // the first chapter is over 1 MiB as XHTML
    const std::vector<ContentsEntry> nav = test::NavContents(book["OEBPS/nav.xhtml"]);
    // Two entries for five or more documents: the continuations are reached by reading on and have
    // no entry.
    ASSERT_EQ(nav.size(), 2u);
    EXPECT_EQ(nav[0].title, "第一章 很长的一章");
    // The second chapter opens a document of its own instead of sharing the tail of the first
    // chapter.
    EXPECT_EQ("OEBPS/" + nav[1].href, spine.back());
    // Only the first document of the chapter begins with its heading.
    EXPECT_NE(book[spine[0]].find("<h2>"), std::string::npos);
    EXPECT_EQ(book[spine[1]].find("<h2>"), std::string::npos);
}

// The rows sit on the borders of what is dropped: U+0085 goes but U+00A0 stays, U+FFFE and U+FFFF
// go but U+FFFD stays. The double quote is escaped, the apostrophe is not.
TEST(EpubBook, XmlTextEscapesAndDropsWhatXmlCannotHold) {
    const struct {
        const char* text;
        const char* xml;
    } cases[] = {
        {"a<b>&c\"d'e", "a&lt;b&gt;&amp;c&quot;d'e"},
        {"\x01tab\there\x7F\x1F", "tab\there"},
        {"C1 \xC2\x85 and \xC2\xA0", "C1  and \xC2\xA0"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"中文，「引号」", "中文，「引号」"},
        {"", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(book::XmlText(row.text), row.xml);
        // The length has to agree with XmlText to the byte. In the first row 10 bytes become 25:
        // three escapes of 4, 4 and 5 bytes, one of 6 for the quote, and six plain characters.
        EXPECT_EQ(book::XmlTextLength(row.text), std::string_view(row.xml).size());
    }
}

TEST(EpubBook, NamesFromTheFileNameAndTheLines) {
    // The two functions differ on purpose in these rows: without 《》 the title keeps everything
    // before the extension, even an author. A pair of names needs a closing 》 or a space before
    // 作者, and neither half may be empty. Only the last extension is removed, so book.epub.txt
    // gives book.epub.
    struct Case {
        const char* file;
        const char* title;  // TitleFromFileName
        const char* both;   // NamesFromFileName: "title|author", "" for none
    };
    const Case cases[] = {
        {"/x/《风云录》作者：李四.txt", "风云录", "风云录|李四"},
        {"/x/《风云录》 作者:李四.TXT", "风云录", "风云录|李四"},
        {"/x/风云录 作者：李四.txt", "风云录 作者：李四", "风云录|李四"},
        {"/x/风云录　作者：李 四.txt", "风云录　作者：李 四", "风云录|李 四"},
        {"/x/风云录作者：李四.txt", "风云录作者：李四", ""},
        {"/x/风云录.txt", "风云录", ""},
        {"/x/《风云录》.txt", "风云录", ""},
        {"/x/作者：李四.txt", "作者：李四", ""},
        {"/x/风云录 作者：.txt", "风云录 作者：", ""},
        {"/x/book.epub.txt", "book.epub", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(book::TitleFromFileName(FsPath(row.file)), row.title);
        std::optional<book::BookNames> names = book::NamesFromFileName(FsPath(row.file));
        EXPECT_EQ(names ? names->title + "|" + names->author : "", row.both);
    }
    // One object is filled over several calls, as when the lines of a novel are read in turn.
    book::BookNames names;
    EXPECT_TRUE(book::ReadNameLine("　书名：《风云录》", names));
    EXPECT_TRUE(book::ReadNameLine("作者: 李四 ", names));
    // True means that the line is a name line, not that it changed anything: 王五 is recognised, yet
    // 李四 from the call before is kept.
    EXPECT_TRUE(book::ReadNameLine("作者：王五", names));  // the first one stays
    // The mark has to open the line, after spaces at most; inside a heading it does not count.
    EXPECT_FALSE(book::ReadNameLine("第一章 书名：", names));
    EXPECT_EQ(names.title, "风云录");
    EXPECT_EQ(names.author, "李四");
}

TEST(EpubBook, TheOptionsComeBeforeTheFileNameAndTheFileNameBeforeTheLines) {
    // Title and author are settled separately. In the second row the option gives the title while
    // 张三 still comes from the file name; in the last one the author comes from the lines. The text
    // is Novel throughout, so its own names are present and must lose in the first three rows.
    struct Case {
        const char* file;
        const char* title;  // option
        const char* author;
        const char* wantTitle;
        const char* wantAuthor;
    };
    const Case cases[] = {
        {"《江湖》作者：张三.txt", "", "", "江湖", "张三"},
        {"《江湖》作者：张三.txt", "选项书名", "", "选项书名", "张三"},
        {"《江湖》作者：张三.txt", "", "选项作者", "江湖", "选项作者"},
        {"江湖.txt", "", "", "风云录", "李四"},  // the lines 书名：/作者：
        {"江湖.txt", "选项书名", "", "选项书名", "李四"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.file) + " " + row.title + " " + row.author);
        TempDir dir;
        BookRequest request = RequestFor({dir.Write(row.file, test::Gbk(Novel))});
        request.options.title = row.title;
        request.options.author = row.author;
        const std::vector<FsPath> books = MakeBook(request);
        ASSERT_EQ(books.size(), 1u);
        const EpubFile book = ReadEpub(books[0].Bytes());
        EXPECT_EQ(OpfText(book, "<dc:title"), row.wantTitle);
        EXPECT_EQ(OpfText(book, "<dc:creator"), row.wantAuthor);
    }
    // No names anywhere: the title from the file name, and no author.
    TempDir dir;
    const std::vector<FsPath> books =
        MakeBook(RequestFor({dir.Write("《无名》.txt", test::Gbk("第一章 开端\r\n正文\r\n"))}));
    ASSERT_EQ(books.size(), 1u);
    const EpubFile book = ReadEpub(books[0].Bytes());
    EXPECT_EQ(OpfText(book, "<dc:title"), "无名");
    // Searches the whole package file because OpfText returns "" both for a missing element and
    // for an empty one, and the element must be missing.
    EXPECT_EQ(book["OEBPS/content.opf"].find("dc:creator"), std::string::npos);
}

TEST(EpubBook, SeveralNovelsMakeOneBookInNaturalOrder) {
    TempDir dir;
    std::vector<std::string> novels;
    std::string all;
    // Given in the order 10, 2, 1, so keeping the given order fails, and so does sorting by bytes,
    // which puts 10 before 2.
    for (int n : {10, 2, 1}) {
        const std::string text = "第" + std::to_string(n) + "章 第" + std::to_string(n) +
                                 "个文件\r\n　　正文" + std::to_string(n) + "。\r\n";
        novels.push_back(dir.Write(std::to_string(n) + ".txt", test::Gbk(text)));
    }
    for (int n : {1, 2, 10}) {
        all += "第" + std::to_string(n) + "章 第" + std::to_string(n) + "个文件\r\n　　正文" +
               std::to_string(n) + "。\r\n";
    }
    const std::vector<FsPath> books = MakeBook(RequestFor(novels));
    ASSERT_EQ(books.size(), 1u);
    // Named after the first novel once sorted, not after 10.txt, which was handed over first.
    EXPECT_EQ(books[0].Bytes(), dir / "1.epub");
    const EpubFile book = ReadEpub(books[0].Bytes());
    ExpectSoundContainer(book);
    EXPECT_EQ(test::ReadingOrder(book), ExpectedLines(all));
    EXPECT_EQ(test::NavContents(book["OEBPS/nav.xhtml"]).size(), 3u);
}

TEST(EpubBook, ABookPerVolumeOrPerNChapters) {
    // `every` counts chapters and not volumes: three chapters make 3 books at 1 each, 2 books at 2
    // (two and one), and a single book at 9. PerVolume ignores it here and gives one book for each
    // of the two volumes.
    struct Case {
        const char* name;
        BookSplit split;
        std::size_t every;
        std::size_t books;
    };
    // The novel: a preface, 第一卷 with two chapters, 第二卷 with one.
    const Case cases[] = {
        {"per volume", BookSplit::PerVolume, 0, 2},
        {"every 1", BookSplit::Every, 1, 3},
        {"every 2", BookSplit::Every, 2, 2},
        {"every 9", BookSplit::Every, 9, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        BookRequest request = RequestFor({dir.Write("风云.txt", test::Gbk(Novel))});
        request.options.split = row.split;
        request.options.every = row.every;
        const std::vector<FsPath> books = MakeBook(request);
        ASSERT_EQ(books.size(), row.books);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < books.size(); ++i) {
            // A number is added to the name just when there is more than one book. The literal
            // "_0" fits because no row makes more than three.
            if (books.size() > 1) {
                EXPECT_EQ(books[i].Bytes(), dir / ("风云_0" + std::to_string(i + 1) + ".epub"));
            }
            const EpubFile book = ReadEpub(books[i].Bytes());
            ExpectSoundContainer(book);
            for (std::string& line : test::ReadingOrder(book)) {
                lines.push_back(std::move(line));
            }
        }
        // Joined in the order returned, the books must give the whole novel: the preface is in one
        // of them, and no line is missing or repeated at a border.
        EXPECT_EQ(lines, ExpectedLines(Novel));
        // The extra one is the novel itself, so no temporary file may remain.
        EXPECT_EQ(test::ListFolder(dir.Path()).size(), books.size() + 1);
    }
}

// A cancel at the first step the writing reports.
class StopAtOnce : public Progress {
protected:
    void Changed() override {
        // Waiting until something is done makes the stop fall in the middle of the work, where
        // there may be something to clean up.
        if (State().done > 0) {
            Cancel();
        }
    }
};

TEST(EpubBook, AStopLeavesNothingBehind) {
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 200; ++i) {
        text += "第" + std::to_string(i) + "章 标题\r\n　　正文正文正文。\r\n";
    }
    const std::string novel = dir.Write("书.txt", test::Gbk(text));
    StopAtOnce progress;
    // The cancel set in Changed comes back as a Cancelled exception through WriteBooks; the checks
    // in MakeBook have passed by then.
    EXPECT_THROW(MakeBook(RequestFor({novel}), &progress), Cancelled);
    // The full listing is compared, so a half-written file under any name fails as well as a
    // finished book.
    EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"书.txt"});
}

TEST(EpubBook, TheChecksRefuseBeforeWritingAnything) {
    TempDir dir;
    const std::string novel = dir.Write("书.txt", test::Gbk(Novel));
    // Its name says image and its contents do not, so a check that went by the extension would
    // accept it.
    const std::string text = dir.Write("封面.jpg", "not an image");
    // Just the eight bytes of the PNG signature followed by text: the check is expected to go by
    // the start of the file and not to decode the picture.
    const std::string png = dir.Write("封面.png", std::string("\x89PNG\r\n\x1A\n", 8) + "rest");
    struct Case {
        const char* name;
        std::vector<std::string> novels;
        std::string cover;
        std::string output;
        std::string message;  // "" when accepted
        BookFocus focus;
    };
    const Case cases[] = {
        {"no novel", {}, "", "", BookMessages::NoNovel, BookFocus::Novel},
        {"missing novel",
         {dir / "无.txt"},
         "",
         "",
         BookMessages::NovelMissing(dir / "无.txt"),
         BookFocus::Novel},
        {"a folder for a novel",
         {dir.Path()},
         "",
         "",
         BookMessages::NovelMissing(dir.Path()),
         BookFocus::Novel},
        {"cover missing",
         {novel},
         dir / "无.jpg",
         "",
         BookMessages::CoverMissing(dir / "无.jpg"),
         BookFocus::Cover},
        {"cover not an image", {novel}, text, "", BookMessages::CoverNotImage, BookFocus::Cover},
        {"folder missing",
         {novel},
         "",
         dir / "无/书.epub",
         BookMessages::NoFolder,
         BookFocus::Output},
        {"the novel itself", {novel}, "", novel, BookMessages::BookIsNovel, BookFocus::Output},
        {"a png cover", {novel}, png, "", "", BookFocus::Unchanged},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        BookRequest request = RequestFor(row.novels);
        request.cover = FsPath(row.cover);
        request.output = FsPath(row.output);
        // CheckBook is called without WriteBooks, so anything new in the folder would be the work
        // of the checks.
        const Verdict<BookFocus, BookJob> verdict = CheckBook(request);
        if (row.message.empty()) {
            EXPECT_TRUE(verdict.Passed());
            ASSERT_TRUE(verdict.accepted.options.cover.has_value());
            EXPECT_TRUE(verdict.accepted.options.cover->png);
            // The accepted row has no refusal to look at; its `focus` is a filler that is not
            // compared.
            continue;
        }
        // Has to stop the test on an unexpected pass, as `refusal` is dereferenced below.
        ASSERT_FALSE(verdict.Passed());
        EXPECT_EQ(verdict.refusal->message, row.message);
        EXPECT_EQ(verdict.refusal->focus, row.focus);
        // The three are the novel and the two cover files written at the start.
        EXPECT_EQ(test::ListFolder(dir.Path()).size(), 3u);
    }
}

// A 1 x 1 PNG image.
const unsigned char TinyPngBytes[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0xF8, 0xDF, 0xC0, 0x00, 0x00, 0x04, 0x01, 0x01, 0x80, 0xC5, 0x2A, 0x18,
    0x5D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// The size is passed because the image contains zero bytes, at which a plain C string would end.
const std::string TinyPng(reinterpret_cast<const char*>(TinyPngBytes), sizeof TinyPngBytes);

TEST(EpubBook, EpubcheckFindsNoErrorAndNoWarning) {
    const char* jar = "/usr/share/java/epubcheck.jar";
    // Needs both a Java runtime and the jar; without either the test is skipped and does not count
    // as failed.
    if (std::system("command -v java >/dev/null 2>&1") != 0 || !platform::FileExists(FsPath(jar))) {
        GTEST_SKIP() << "epubcheck is not installed";
    }
    TempDir dir;
    std::string text = test::Gbk(Novel);
    // The added lines fall under the third chapter, the last one, and make it long. The novel ends
    // without a line break, so the first of them runs on from its last line.
    for (int i = 0; i < 9000; ++i) {
        text += test::Gbk("　　很长的第三章里的又一行文字。\r\n");
    }
    BookRequest request = RequestFor({dir.Write("《风云录》作者：李四.txt", text)});
    request.cover = FsPath(dir.Write("cover.png", TinyPng));
    const std::vector<FsPath> books = MakeBook(request);
    ASSERT_EQ(books.size(), 1u);
    const std::string report = dir / "report.txt";
    // The quotes keep the shell from splitting or interpreting the paths. The order of the
    // redirections matters: 2>&1 comes after the file, so that error messages land in the report
    // too.
    const std::string command =
        std::string("java -jar ") + jar + " '" + books[0].Bytes() + "' >'" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = test::ReadFile(report);
    EXPECT_EQ(status, 0) << output;
    // Needed beside the exit status, because epubcheck by default also exits with 0 when it has
    // found nothing worse than warnings.
    EXPECT_NE(output.find("No errors or warnings detected"), std::string::npos) << output;
}

}  // namespace
}  // namespace txt
