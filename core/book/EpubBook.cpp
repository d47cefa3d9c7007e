/*
 * Makes one or several EPUB books out of novels that are already opened and listed. WriteBooks
 * sends the chapter parts of each novel through a PlanSink into one BookPlan, which keeps byte
 * ranges instead of text, cuts long ranges into pieces and shares them out over the books. Names
 * are chosen and a BookWriter is made for each book only when the whole plan stands, because the
 * language, the number of books and the titles come out of it. Planning and rendering both walk
 * the text through DocumentLines, so the lines sized first are the lines written later.
 */
#include "core/book/EpubBook.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <random>
#include <thread>

#include "core/book/BookText.h"
#include "core/book/EpubZip.h"
#include "core/chapters/ChapterSink.h"
#include "core/common/Errors.h"
#include "platform/files/FileServices.h"
#include "platform/files/MappingGuard.h"
#include "platform/text/TextCodec.h"

namespace txt {

namespace {

using book::AppendXmlText;
using book::XmlText;

// The deflate level of the content documents: zip's default.
constexpr int DeflateLevel = 6;
// The text the reading-order lines of the novels are sampled from for their script.
constexpr std::size_t ScriptSample = 1 << 20;

// One content document of the plan: a ticked row's chapter with the unticked rows after
// it, or the text before the first heading; bytes [begin, end) of its novel, cut at line
// starts into pieces of at most MaxDocumentBytes each (the first piece holds the heading).
struct Document {
    std::size_t novel = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool preface = false;
    ChapterLevel level = ChapterLevel::Chapter;
    std::string title;              // UTF-8, for the contents and the document's <title>
    // Offsets in the whole novel, in rising order. Empty when the document fits in one piece.
    std::vector<std::size_t> cuts;  // where each piece after the first begins
    // Cleared by the first line that is not blank, a heading included, so a chapter with nothing
    // but its heading still gets into the book.
    bool empty = true;              // holds no paragraph
    // Counted from 0 and set by ShareOut. Until that has run, every document claims book 0.
    std::size_t book = 0;
};

// What becomes of one line: a heading, a paragraph, or nothing (a blank line).
enum class LineRole { Blank, Heading, Paragraph };

// The head of a content document.
std::string DocumentHead(const std::string& title, const char* language) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"";
    out += language;
    out += "\" lang=\"";
    out += language;
    out += "\">\n<head>\n<title>";
    AppendXmlText(out, title);
    out +=
        "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\"/>\n"
        "</head>\n<body>\n";
    return out;
}
constexpr std::string_view DocumentTail = "</body>\n</html>\n";

// Appends the line as its role makes it.
void AppendLine(std::string& out, std::string_view line, LineRole role, ChapterLevel level) {
    // The level matters for headings alone: a volume becomes h1, a chapter h2, and a paragraph is
    // p whatever its level.
    const char* tag = role == LineRole::Paragraph     ? "p"
                      : level == ChapterLevel::Volume ? "h1"
                                                      : "h2";
    out += '<';
    out += tag;
    out += '>';
    AppendXmlText(out, line);
    out += "</";
    out += tag;
    out += ">\n";
}

// The bytes AppendLine appends.
std::size_t LineLength(std::string_view line, LineRole role) {
    // Must follow AppendLine: the brackets, the slash and both tag names make 2 * tag + 5, and the
    // line feed 1. An empty paragraph would be 2 + 5 + 1 = 8 bytes, a heading 4 + 5 + 1 = 10.
    const std::size_t tag = role == LineRole::Paragraph ? 1 : 2;
    return 2 * tag + 5 + book::XmlTextLength(line) + 1;
}

// At least the bytes that `bytes` of a code page or UTF-8 make as the lines of a document:
// a character of n bytes gives at most 3n (a bad UTF-8 byte gives U+FFFD), an escaped
// ASCII character 6, a line end its line's tags.
std::size_t RenderedBound(std::string_view bytes) {
    // The 13 stands above the 10 bytes that the longest pair of tags with its line feed takes. For
    // "a&" and a line feed the bound is 13 + 1 + 6 + 13 = 33, while the paragraph really takes 8 +
    // 6 = 14.
    std::size_t bound = 13;  // a last line without a line end
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        bound += c >= 0x80                                      ? 3
                 : c == '\n' || c == '\r'                       ? 13
                 : c == '&' || c == '<' || c == '>' || c == '"' ? 6
                                                                : 1;
    }
    return bound;
}

// Walks the lines of a document's bytes as the book shows them: decoded to UTF-8, their
// leading spaces dropped, blank ones left out, the first of a chapter its heading.
class DocumentLines {
public:
    DocumentLines(std::string_view text, platform::Encoding encoding)
        : text_(text), encoding_(encoding), codec_(platform::TextCodec::Of(encoding)) {}

    // `line(begin, end, utf8, role)` for each line of [begin, end); `heading` when its
    // first non-blank line is a heading.
    template <class F>
    void Walk(std::size_t begin, std::size_t end, bool heading, F&& line) {
        // begin and end have to be line starts or the ends of a document. An offset inside a
        // character would decode wrongly, and one inside a line would make two paragraphs of it.
        const std::string_view bytes = text_.substr(begin, end - begin);
        book::ForEachLine(bytes, encoding_, [&](std::size_t b, std::size_t e) {
            // The buffer is used again for each line, so the view given to the callback holds only
            // until the callback returns.
            decoded_ = codec_.ToUtf8(bytes.substr(b, e - b));
            const std::string_view trimmed = book::TrimLeadingSpaces(decoded_);
            LineRole role = LineRole::Blank;
            // A line of nothing but characters that XML does not take counts as blank too, as it
            // would otherwise give an empty paragraph or use up the heading.
            if (!trimmed.empty() && book::XmlTextLength(trimmed) != 0) {
                role = heading ? LineRole::Heading : LineRole::Paragraph;
                heading = false;
            }
            // Blank lines are reported as well, so callers have to look at the role. The offset is
            // moved from the range back to the whole novel, which is what cuts needs.
            line(begin + b, trimmed, role);
        });
    }

private:
    std::string_view text_;
    platform::Encoding encoding_;
    platform::TextCodec codec_;
    // Belongs to one walker, so walkers on different threads do not share it.
    std::string decoded_;
};

// The plan of the books: every document of every novel, the names the first novel gives.
class BookPlan {
public:
    BookPlan(std::vector<BookNovel>& novels, const BookOptions& options, Progress* progress)
        : novels_(novels), options_(options), progress_(progress) {}

    std::vector<Document> documents;
    book::BookNames lineNames;  // 书名：/作者： before the first heading of the first novel
    book::ScriptCount script;
    // Bytes of UTF-8 given to script so far, counted over all novels together, so the sample comes
    // from the first ones in reading order.
    std::size_t sampled = 0;
    std::size_t books = 1;

    void AddPart(std::size_t novel, const ChapterPart& part) {
        // An unticked part is joined to the document before it by moving that document's end,
        // which relies on parts coming in text order without gaps. The test on the novel keeps an
        // unticked first part from stretching the last document of the novel before, whose offsets
        // belong to another text.
        if (part.Ticked || part.Preface || documents.empty() || documents.back().novel != novel) {
            Document document;
            document.novel = novel;
            document.begin = part.Begin;
            document.end = part.End;
            document.preface = part.Preface;
            document.level = part.Preface ? ChapterLevel::Chapter : part.Level;
            document.title = part.Preface ? std::string() : HeadingTitle(novel, part.Heading);
            documents.push_back(std::move(document));
        } else {
            documents.back().end = part.End;
        }
    }

    // Cuts the documents of `novel` into pieces and reads what its text says of the book.
    void PlanNovel(std::size_t novel) {
        // Needs all documents of the novel in place, with their final ends, which is why PlanSink
        // calls it from Finish and not from Add.
        NovelSource& source = novels_[novel].source;
        const platform::Encoding encoding = novels_[novel].list.Rule.Encoding();
        DocumentLines lines(source.Text(), encoding);
        // The real language is not known before all novels are sampled. Either of the two possible
        // tags is five bytes long, so the length of this head holds for both.
        const std::string head = DocumentHead(std::string(), "zh-CN");
        for (Document& document : documents) {
            if (document.novel != novel) {
                continue;
            }
            CheckCancel(progress_);
            // A title byte becomes at most six bytes, the length of an escaped quotation mark, so
            // a title of 20 bytes is reserved 120.
            std::size_t size = head.size() + document.title.size() * 6 + DocumentTail.size();
            const std::size_t base = size;
            // A chapter that cannot come near the size of a document as XHTML is not read
            // line by line here, once the script is sampled.
            if (!document.preface && sampled >= ScriptSample &&
                encoding != platform::Encoding::Utf16LE &&
                encoding != platform::Encoding::Utf16BE &&
                base + RenderedBound(
                           source.Text().substr(document.begin, document.end - document.begin)) <=
                    MaxDocumentBytes) {
                document.empty = false;
                continue;
            }
            lines.Walk(document.begin, document.end, !document.preface,
                       [&](std::size_t at, std::string_view line, LineRole role) {
                           if (role == LineRole::Blank) {
                               return;
                           }
                           // Name lines count only before the first heading of the first novel.
                           // Further on, such a line may be part of the story.
                           if (document.preface && novel == 0) {
                               book::ReadNameLine(line, lineNames);
                           }
                           // Tested before the line is added, so the sample can run over its limit
                           // by a part of one line.
                           if (sampled < ScriptSample) {
                               script.Add(line);
                               sampled += line.size();
                           }
                           const std::size_t length = LineLength(line, role);
                           // The cut falls before the line that would not fit, and that line then
                           // opens the next piece. With size > base a piece has at least one line
                           // before it is cut, so a single line above the limit gets a piece of
                           // its own and no piece is left without text.
                           if (size + length > MaxDocumentBytes && size > base) {
                               document.cuts.push_back(at);
                               size = base;
                           }
                           size += length;
                           document.empty = false;
                       });
        }
    }

    // Which book each document goes to.
    void ShareOut() {
        // Walks the documents in reading order, so each book is an unbroken run of them. A preface
        // opens no book and goes to the current one.
        std::size_t book = 0;
        std::size_t chapters = 0;  // ticked chapter rows in the book so far
        bool anything = false;     // the book holds a document beyond the preface
        for (Document& document : documents) {
            if (!document.preface) {
                const bool volume = document.level == ChapterLevel::Volume;
                // Without the test on anything, a preface before the first volume would be left
                // alone in a book. Preface, volume, chapter, volume gives books 0, 0, 0, 1.
                if (options_.split == BookSplit::PerVolume && volume && anything) {
                    ++book;
                    // Volumes are not counted, but one that comes when the book is full opens the
                    // next, so it stands with the chapters under it. With every = 2, volume,
                    // chapter, chapter, volume, chapter gives books 0, 0, 0, 1, 1.
                    anything = false;
                } else if (options_.split == BookSplit::Every && chapters >= options_.every) {
                    ++book;
                    chapters = 0;
                }
                anything = true;
                chapters += volume ? 0 : 1;
            }
            document.book = book;
        }
        // At least 1, even for a plan without documents.
        books = book + 1;
    }

private:
    std::string HeadingTitle(std::size_t novel, std::string_view heading) const {
        const platform::TextCodec codec =
            platform::TextCodec::Of(novels_[novel].list.Rule.Encoding());
        std::string title(book::TrimSpaces(codec.ToUtf8(heading)));
        // The escaped form serves only to see whether anything can be shown. The plain title is
        // returned, because the places that write it escape it themselves, and doing so twice
        // would show the escapes.
        std::string shown = XmlText(title);
        return shown.empty() ? std::string("（无题）") : title;
    }

    std::vector<BookNovel>& novels_;
    const BookOptions& options_;
    Progress* progress_;
};

// Hands the parts of one novel to the plan.
class PlanSink : public ChapterSink {
public:
    PlanSink(BookPlan& plan, std::size_t novel) : plan_(plan), novel_(novel) {}
    void Begin(NovelSource&, const ChapterPartWalk&) override {}
    void Add(const ChapterPart& part, std::string_view) override { plan_.AddPart(novel_, part); }
    // The last part has been added by now, so the ends of the novel's documents are final and can
    // be cut.
    void Finish() override { plan_.PlanNovel(novel_); }

private:
    BookPlan& plan_;
    std::size_t novel_;
};

std::string NewIdentifier() {
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                           static_cast<std::uint64_t>(std::time(nullptr)));
    unsigned char bytes[16];
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(random());
    }
    // Marks a version 4 UUID: the upper half of byte 6 becomes 4 and the top two bits of byte 8
    // become 10. 0xAB in byte 6 turns into 0x4B, 0xFF in byte 8 into 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789abcdef";
    std::string id = "urn:uuid:";
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            id += '-';
        }
        id += digits[bytes[i] >> 4];
        id += digits[bytes[i] & 0x0F];
    }
    return id;
}

std::string ModifiedTime() {
    const std::time_t now = std::time(nullptr);
    // EPUB 3 wants dcterms:modified in UTC, to the second and with a final Z, so local time must
    // not be used here. The text takes 20 characters and its terminator.
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// "text/t00012.xhtml"
std::string PieceName(std::size_t number) {
    // Numbers start at 1 and are padded to five digits; a longer one keeps all its digits. The
    // name is relative to the OEBPS folder, and Write puts that in front for the zip entry.
    std::string digits = std::to_string(number);
    if (digits.size() < 5) {
        digits.insert(0, 5 - digits.size(), '0');
    }
    return "text/t" + digits + ".xhtml";
}

// One content document of a book as written: a piece of a planned document.
struct Piece {
    // Points into the plan's documents, which must not grow or move while books are written.
    const Document* document;
    std::size_t begin;
    std::size_t end;
    bool first;  // the document's first piece
};

// One entry of the contents, with the entries nested under it.
struct Entry {
    std::string title;
    std::string href;
    std::vector<Entry> children;
};

void AppendNav(std::string& out, const std::vector<Entry>& entries) {
    // An ordered list without items is not valid in an EPUB navigation document, so nested lists
    // are written only for entries with children, and Contents provides at least one entry at the
    // top.
    out += "<ol>\n";
    for (const Entry& entry : entries) {
        // The title is escaped, the link is not: PieceName makes nothing but letters, digits, a
        // slash and a dot.
        out += "<li><a href=\"" + entry.href + "\">" + XmlText(entry.title) + "</a>";
        if (!entry.children.empty()) {
            out += '\n';
            AppendNav(out, entry.children);
        }
        out += "</li>\n";
    }
    out += "</ol>\n";
}

void AppendNcx(std::string& out, const std::vector<Entry>& entries, std::size_t& order) {
    for (const Entry& entry : entries) {
        // The counter is passed by reference through the recursion, so playOrder follows the
        // reading order across levels and the ids do not repeat. A volume with two chapters and
        // the volume after it get 1, 2, 3 and 4.
        const std::string number = std::to_string(++order);
        out += "<navPoint id=\"np" + number + "\" playOrder=\"" + number + "\"><navLabel><text>" +
               XmlText(entry.title) + "</text></navLabel><content src=\"" + entry.href + "\"/>\n";
        AppendNcx(out, entry.children, order);
        out += "</navPoint>\n";
    }
}

// The path named here has to be the one under which Write stores the package document.
constexpr const char* ContainerXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n<rootfile full-path=\"OEBPS/content.opf\" "
    "media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n";

std::string StyleSheet(bool indent) {
    std::string css =
        "body { margin: 0 0.5em; }\n"
        "h1 { font-size: 1.6em; text-align: center; margin: 2em 0 1em; }\n"
        "h2 { font-size: 1.3em; text-align: center; margin: 1em 0; }\n"
        "p { margin: 0.4em 0; line-height: 1.6; text-indent: ";
    // The novel's own leading spaces are dropped by DocumentLines, so the indent of a paragraph
    // comes from here alone.
    css += indent ? "2em" : "0";
    css +=
        "; }\nimg.cover { max-width: 100%; max-height: 100%; }\n"
        "div.cover { text-align: center; }\n";
    return css;
}

// Writes one book of the plan.
class BookWriter {
public:
    BookWriter(std::vector<BookNovel>& novels, const BookPlan& plan, const BookOptions& options,
               std::string title, std::string author, Progress* progress)
        : novels_(novels),
          plan_(plan),
          options_(options),
          title_(std::move(title)),
          author_(std::move(author)),
          progress_(progress) {}

    void Write(std::size_t book, const FsPath& target) {
        // Comes first, because the jobs, the manifest and the contents are all made from pieces_
        // and entries_. It adds to them, so a writer is good for one book.
        Collect(book);
        platform::ReplacementFile file = platform::ReplacementFile::Begin(target);
        if (!file.IsOpen()) {
            RaiseCannotCreate(target, file.Error());
        }
        const char* language = plan_.script.Language();
        const std::string id = NewIdentifier();
        // hardware_concurrency may return 0 when the number is not known, which the clamp turns
        // into one worker.
        const std::size_t workers =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
        std::vector<MemberPressRender> jobs;
        for (const Piece& piece : pieces_) {
            // The piece is captured by value. The job also holds this and the plan's data, so both
            // have to outlive the press, which is local to this call.
            jobs.push_back([this, piece, language] { return Render(piece, language); });
        }
        // The jobs are in the order of pieces_, so index i means the same piece here and in
        // AddPressed below.
        book::MemberPress press(std::move(jobs), DeflateLevel, workers, 2 * workers + 2);
        {
            book::ZipWriter zip(file.Content(), target);
            // The EPUB container format asks for this entry first and uncompressed, so that the
            // type can be read at a fixed place in the zip.
            zip.AddStored("mimetype", "application/epub+zip");
            zip.AddDeflated("META-INF/container.xml", ContainerXml);
            zip.AddDeflated("OEBPS/content.opf", Package(id, language));
            zip.AddDeflated("OEBPS/nav.xhtml", Nav(language));
            zip.AddDeflated("OEBPS/toc.ncx", Ncx(id, language));
            zip.AddDeflated("OEBPS/style.css", StyleSheet(options_.indent));
            if (options_.cover) {
                // JPEG and PNG are compressed already, so deflating them would gain next to
                // nothing.
                zip.AddStored(CoverImageName(), options_.cover->bytes);
                zip.AddDeflated("OEBPS/cover.xhtml", CoverPage(language));
            }
            for (std::size_t i = 0; i < pieces_.size(); ++i) {
                // Progress is counted in bytes of the novel, not of the zip, to agree with the
                // total given to ProgressBegin.
                const std::size_t bytes = pieces_[i].end - pieces_[i].begin;
                zip.AddPressed("OEBPS/" + PieceName(i + 1), press, i,
                               [this, bytes] { ProgressAdvance(progress_, bytes); });
            }
            zip.Close(progress_);
        }
        // The checks come after the zip is closed, when the text has been read, and before Commit.
        // Whatever raises up to this point leaves the commit undone.
        for (BookNovel& novel : novels_) {
            novel.source.CheckIntact();
        }
        CheckCancel(progress_);
        if (!file.Commit(false)) {
            RaiseCannotCreate(target, file.Error());
        }
        // Documents left out were never rendered, so their bytes are added here. Otherwise the
        // progress would stop short of the total.
        ProgressAdvance(progress_, skipped_);
    }

private:
    using MemberPressRender = book::MemberPress::Render;

    // The pieces of the book's documents and its contents.
    void Collect(std::size_t book) {
        std::vector<const Document*> documents;
        for (const Document& document : plan_.documents) {
            if (document.book == book) {
                documents.push_back(&document);
            }
        }
        // Tells a book with some empty documents from one that has nothing else.
        const bool any = std::any_of(documents.begin(), documents.end(),
                                     [](const Document* d) { return !d->empty; });
        Entry* volume = nullptr;
        std::size_t novel = SIZE_MAX;
        for (const Document* document : documents) {
            // Empty documents are left out, but when all of them are empty the first is kept,
            // because the spine of a book needs at least one document.
            if (document->empty && (any || !pieces_.empty())) {
                skipped_ += document->end - document->begin;
                continue;
            }
            if (document->novel != novel) {
                novel = document->novel;
                // Chapters of the next novel must not be nested under the last volume of the one
                // before.
                volume = nullptr;
            }
            // Taken before the pieces are added, so the link leads to the first of them. With
            // three pieces so far, a document cut in two becomes t00004 and t00005 and has one
            // entry, for t00004.
            Entry entry{EntryTitle(*document), PieceName(pieces_.size() + 1), {}};
            if (document->level == ChapterLevel::Volume && !document->preface) {
                entries_.push_back(std::move(entry));
                // The pointer stays good although entries_ may move its elements when it grows:
                // while volume is set, chapters go to its children, and entries_ next grows for a
                // new volume, which sets the pointer again, or after a new novel has cleared it.
                volume = &entries_.back();
            } else if (volume != nullptr) {
                volume->children.push_back(std::move(entry));
            } else {
                entries_.push_back(std::move(entry));
            }
            std::size_t begin = document->begin;
            // A document of 100 to 1200 with cuts at 500 and 900 gives 100 to 500, 500 to 900 and
            // 900 to 1200, and only the first of them begins where the document does.
            for (std::size_t cut : document->cuts) {
                pieces_.push_back({document, begin, cut, begin == document->begin});
                begin = cut;
            }
            pieces_.push_back({document, begin, document->end, begin == document->begin});
        }
    }

    std::string EntryTitle(const Document& document) const {
        if (!document.preface) {
            return document.title;
        }
        // With several novels each preface goes by its novel's file name, to tell them apart. A
        // single novel without list entries is one preface from end to end, so it takes the book's
        // title.
        if (novels_.size() > 1) {
            return book::TitleFromFileName(novels_[document.novel].source.Path());
        }
        return novels_[document.novel].list.Entries.empty() ? title_ : std::string("前言");
    }

    std::string Render(const Piece& piece, const char* language) const {
        // Run by the jobs of the press, possibly several at a time, so it is const and works on
        // locals, with its own DocumentLines.
        const Document& document = *piece.document;
        const BookNovel& novel = novels_[document.novel];
        const std::string_view bytes =
            novel.source.Text().substr(piece.begin, piece.end - piece.begin);
        DocumentLines lines(novel.source.Text(), novel.list.Rule.Encoding());
        std::string out = DocumentHead(EntryTitle(document), language);
        out.reserve(MaxDocumentBytes);
        // Only the first piece of a chapter has its heading. Without the test, the first paragraph
        // of each later piece would be written as one.
        lines.Walk(piece.begin, piece.end, piece.first && !document.preface,
                   [&](std::size_t, std::string_view line, LineRole role) {
                       if (role != LineRole::Blank) {
                           AppendLine(out, line, role, document.level);
                       }
                   });
        // Asked after the walk, so that it speaks for the bytes just decoded. A piece made from a
        // text that changed meanwhile raises and is not handed on.
        if (!platform::MappedBytesIntact(bytes)) {
            RaiseChangedWhileRead(novel.source.Path());
        }
        out += DocumentTail;
        return out;
    }

    // Reads the cover without a test, so it may be called only when there is one.
    std::string CoverImageName() const {
        return options_.cover->png ? "OEBPS/cover.png" : "OEBPS/cover.jpg";
    }

    // Lists every file that Write puts under OEBPS apart from the package itself, so an entry
    // added there needs an item here. The id named by unique-identifier must be that of the
    // dc:identifier element.
    std::string Package(const std::string& id, const char* language) const {
        std::string out =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
            "unique-identifier=\"bookid\" xml:lang=\"";
        out += language;
        out +=
            "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "<dc:identifier id=\"bookid\">" +
            id +
            "</dc:identifier>\n"
            "<dc:title>" +
            XmlText(title_) + "</dc:title>\n";
        if (!author_.empty()) {
            out += "<dc:creator>" + XmlText(author_) + "</dc:creator>\n";
        }
        out += std::string("<dc:language>") + language +
               "</dc:language>\n"
               "<meta property=\"dcterms:modified\">" +
               ModifiedTime() + "</meta>\n";
        if (options_.cover) {
            // This is how EPUB 2 readers find the cover image; EPUB 3 readers go by the
            // cover-image property in the manifest.
            out += "<meta name=\"cover\" content=\"cover-image\"/>\n";
        }
        out +=
            "</metadata>\n<manifest>\n"
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/>\n"
            "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
            "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
        if (options_.cover) {
            // Links are relative to the package, which lies in OEBPS itself, so the 6 characters
            // of that folder come off: "OEBPS/cover.png" becomes "cover.png".
            out += std::string("<item id=\"cover-image\" href=\"") + CoverImageName().substr(6) +
                   "\" media-type=\"" + (options_.cover->png ? "image/png" : "image/jpeg") +
                   "\" properties=\"cover-image\"/>\n"
                   "<item id=\"cover\" href=\"cover.xhtml\" "
                   "media-type=\"application/xhtml+xml\"/>\n";
        }
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            // The letter in front is needed because an XML id must not begin with a digit.
            out += "<item id=\"t" + std::to_string(i + 1) + "\" href=\"" + PieceName(i + 1) +
                   "\" media-type=\"application/xhtml+xml\"/>\n";
        }
        out += "</manifest>\n<spine toc=\"ncx\">\n";
        if (options_.cover) {
            out += "<itemref idref=\"cover\"/>\n";
        }
        // The spine sets the reading order: the cover, then the pieces in the order of the text.
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            out += "<itemref idref=\"t" + std::to_string(i + 1) + "\"/>\n";
        }
        out += "</spine>\n</package>\n";
        return out;
    }

    std::vector<Entry> Contents() const {
        // When Collect found no document for the book, one entry with the book's title keeps the
        // contents from being empty.
        if (!entries_.empty()) {
            return entries_;
        }
        return {Entry{title_, PieceName(1), {}}};
    }

    std::string Nav(const char* language) const {
        std::string out =
            std::string(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
                "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"") +
            language + "\" lang=\"" + language + "\">\n<head>\n<title>" + XmlText(title_) +
            "</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>目录</h1>\n";
        std::vector<Entry> entries = Contents();
        AppendNav(out, entries);
        out += "</nav>\n</body>\n</html>\n";
        return out;
    }

    // Contents for EPUB 2 readers, with the same entries as Nav. The id must be the one given to
    // Package, as readers match the two.
    std::string Ncx(const std::string& id, const char* language) const {
        const std::vector<Entry> entries = Contents();
        // Collect nests chapters under volumes and goes no deeper, so the depth is 1 or 2.
        const bool nested = std::any_of(entries.begin(), entries.end(),
                                        [](const Entry& e) { return !e.children.empty(); });
        std::string out =
            std::string(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" "
                "xml:lang=\"") +
            language + "\">\n<head>\n<meta name=\"dtb:uid\" content=\"" + id +
            "\"/>\n<meta name=\"dtb:depth\" content=\"" + (nested ? "2" : "1") +
            "\"/>\n<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
            "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n<docTitle><text>" +
            XmlText(title_) + "</text></docTitle>\n<navMap>\n";
        std::size_t order = 0;
        AppendNcx(out, entries, order);
        out += "</navMap>\n</ncx>\n";
        return out;
    }

    std::string CoverPage(const char* language) const {
        // The style sheet is linked without "../", unlike in DocumentHead, because this page lies
        // beside it and not in the text folder.
        return std::string(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
                   "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"") +
               language + "\" lang=\"" + language + "\">\n<head>\n<title>" + XmlText(title_) +
               "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n"
               "</head>\n<body>\n<div class=\"cover\"><img class=\"cover\" src=\"" +
               CoverImageName().substr(6) + "\" alt=\"" + XmlText(title_) +
               "\"/></div>\n</body>\n</html>\n";
    }

    std::vector<BookNovel>& novels_;
    const BookPlan& plan_;
    const BookOptions& options_;
    std::string title_;
    std::string author_;
    Progress* progress_;
    std::vector<Piece> pieces_;
    std::vector<Entry> entries_;
    std::size_t skipped_ = 0;  // bytes of the documents left out (no paragraph)
};

}  // namespace

FsPath DefaultBookName(const FsPath& novel) {
    // The extension is looked for in the file name but cut from the whole path, so the folder
    // stays: "x/A.TXT" gives "x/A.epub". A file called just ".txt" keeps its name and becomes
    // ".txt.epub".
    std::string name = novel.Bytes();
    const FsPath fileName = novel.FileName();
    const std::string_view file = fileName.View();
    if (file.size() > 4) {
        std::string tail(file.substr(file.size() - 4));
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (tail == ".txt" || tail == ".zip") {
            name.resize(name.size() - 4);
        }
    }
    return FsPath(name + ".epub");
}

FsPath BookFileName(const FsPath& target, std::size_t number, std::size_t count) {
    // A single book keeps the path as chosen, with whatever extension it has.
    if (count <= 1) {
        return target;
    }
    std::string name = target.Bytes();
    std::string extension;
    const FsPath fileName = target.FileName();
    const std::string_view file = fileName.View();
    if (file.size() > 5 && file.substr(file.size() - 5) == ".epub") {
        name.resize(name.size() - 5);
        extension = ".epub";
    } else {
        extension = ".epub";
    }
    std::string digits = std::to_string(number);
    // At least two digits, more when the count needs them, so the names sort in order: book 3 of
    // 12 is "a_03.epub", of 120 "a_003.epub".
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    // The min keeps the unsigned difference from wrapping round when the number is already wider.
    digits.insert(0, width - std::min(width, digits.size()), '0');
    return FsPath(name + "_" + digits + extension);
}

std::vector<FsPath> WriteBooks(std::vector<BookNovel>& novels, const FsPath& target,
                               const BookOptions& options, Progress* progress) {
    // Every byte of the novels is counted here and given back by Write, either with a rendered
    // piece or as skipped.
    std::uint64_t total = 0;
    for (const BookNovel& novel : novels) {
        total += novel.source.Text().size();
    }
    BookPlan plan(novels, options, progress);
    // Planned in order, so the documents stay grouped by novel and the sample begins with the
    // first one.
    for (std::size_t i = 0; i < novels.size(); ++i) {
        PlanSink sink(plan, i);
        SendChapters(novels[i].source, novels[i].list, sink);
    }
    // Has to follow the planning of all novels and come before ProgressBegin, which is told the
    // number of books.
    plan.ShareOut();
    ProgressBegin(progress, ProgressUnit::Bytes, total, plan.books);

    // The names: the options, else a file name that names both, else the lines before the
    // first heading, else the file name.
    const FsPath& first =
        options.namedAfter.Empty() ? novels.front().source.Path() : options.namedAfter;
    // There must be at least one novel, as front() is used when namedAfter is empty.
    const std::optional<book::BookNames> named = book::NamesFromFileName(first);
    std::string title = options.title;
    // Title and author are settled apart, so a title from the options can go with an author from
    // the file name. For "《书名》作者：某某.txt" and no options, both come from the name and a 书名 line in
    // the text is not used.
    if (title.empty()) {
        title = named                           ? named->title
                : !plan.lineNames.title.empty() ? plan.lineNames.title
                                                : book::TitleFromFileName(first);
    }
    std::string author = options.author;
    if (author.empty()) {
        author = named ? named->author : plan.lineNames.author;
    }
    // Tested in escaped form, so a title of nothing but dropped characters is replaced too and the
    // package does not get an empty dc:title.
    if (XmlText(title).empty()) {
        title = "（无题）";
    }

    std::vector<FsPath> written;
    for (std::size_t book = 0; book < plan.books; ++book) {
        const FsPath path = BookFileName(target, book + 1, plan.books);
        ProgressFile(progress, path);
        std::string bookTitle = title;
        if (plan.books > 1) {
            // Several books are told apart by number, as in "书名 2". When split by volume, the
            // title of the first volume in the book takes the number's place, and a book without a
            // volume keeps its number.
            bookTitle += " " + std::to_string(book + 1);
            if (options.split == BookSplit::PerVolume) {
                for (const Document& document : plan.documents) {
                    if (document.book == book && !document.preface &&
                        document.level == ChapterLevel::Volume) {
                        bookTitle = title + " " + document.title;
                        break;
                    }
                }
            }
        }
        BookWriter writer(novels, plan, options, bookTitle, author, progress);
        // Each book is committed before the next is begun, so when a later one raises, those
        // already written stay on disk although their paths are not returned.
        writer.Write(book, path);
        written.push_back(path);
        ProgressFileDone(progress);
    }
    return written;
}

}  // namespace txt
