/*
 * Loads a whole EPUB into memory and picks it apart with plain string searches instead of an XML
 * parser, so the scans depend on markup being written exactly as they expect. ReadEpub fills an
 * EpubFile; Spine finds the order of documents in its package file, and ReadingOrder passes the
 * text documents on to Paragraphs, which decodes them with Unescape. NavContents and NcxContents
 * turn two kinds of contents into the same ContentsEntry, so that a test can compare them with
 * each other. Several kinds of bad input are recorded as gtest failures while reading goes on, so
 * the callers belong inside a running test.
 */
#pragma once

// Reads a book back for the tests: its members through libzip, its spine, the paragraphs
// of its documents in reading order and the entries of its contents.

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace txt::test {

struct EpubMember {
    std::string name;
    std::string bytes;
    // True when the member lies in the archive uncompressed (ZIP_CM_STORE); `bytes` is the
    // uncompressed content either way.
    bool stored = false;
    // Holds the number of extra fields libzip counts in the local and central headers together,
    // and 0 when there are none or the count fails.
    std::size_t extraFieldBytes = 0;
};

struct EpubFile {
    std::vector<EpubMember> members;  ///< in the order of the archive

    // Gives the first member of that name by a linear search. A missing name is a test failure and
    // yields an empty string, which is static so that the returned reference stays valid.
    const std::string& operator[](const std::string& name) const {
        for (const EpubMember& member : members) {
            if (member.name == name) {
                return member.bytes;
            }
        }
        static const std::string none;
        ADD_FAILURE() << "no member " << name;
        return none;
    }
};

inline EpubFile ReadEpub(const std::string& path) {
    EpubFile book;
    int error = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive that breaks them
    // fails here and the book comes back without members.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        ADD_FAILURE() << "cannot open " << path << " as a zip archive: " << error;
        return book;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        EpubMember member;
        member.name = stat.name;
        member.stored = stat.comp_method == ZIP_CM_STORE;
        const zip_int16_t extras = zip_file_extra_fields_count(
            archive, static_cast<zip_uint64_t>(i), ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
        // libzip gives -1 on failure; without this test the cast would turn it into a huge size.
        member.extraFieldBytes = extras > 0 ? static_cast<std::size_t>(extras) : 0;
        // The buffer gets its full size first because zip_fread writes into it directly.
        member.bytes.resize(stat.size);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_NE(file, nullptr) << member.name;
        if (file != nullptr) {
            // zip_fread gives the number of bytes it read, so a short read fails here as well as
            // an error.
            EXPECT_EQ(zip_fread(file, member.bytes.data(), stat.size),
                      static_cast<zip_int64_t>(stat.size))
                << member.name;
            zip_fclose(file);
        }
        book.members.push_back(std::move(member));
    }
    zip_close(archive);
    return book;
}

/// The text of XHTML character data, its five entities read.
inline std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        static const std::pair<std::string_view, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool known = false;
        for (const auto& [entity, c] : entities) {
            // Near the end of the text substr is cut short, so an incomplete entity such as "&am"
            // matches nothing.
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                // The loop's own ++i takes the last step: in "a&lt;b" i goes from 1 to 4 here,
                // then to 5, the "b".
                i += entity.size() - 1;
                known = true;
                break;
            }
        }
        // An unknown entity fails the test; its & is dropped and the characters after it are kept
        // as they stand.
        EXPECT_TRUE(known) << "a bare & in " << text;
    }
    return out;
}

/// The values of `attribute` in each `<tag ...>` of `xml`, in order.
inline std::vector<std::string> AttributeValues(std::string_view xml, std::string_view tag,
                                                std::string_view attribute) {
    std::vector<std::string> values;
    // The space after the name keeps a search for "item" from also matching "<itemref ".
    const std::string open = "<" + std::string(tag) + " ";
    for (std::size_t at = xml.find(open); at != std::string_view::npos;
         at = xml.find(open, at + 1)) {
        const std::size_t end = xml.find('>', at);
        const std::string_view element = xml.substr(at, end - at);
        // The space before the name keeps "id" from matching the end of a longer name such as
        // "xml:id".
        const std::string key = " " + std::string(attribute) + "=\"";
        const std::size_t value = element.find(key);
        // An element without the attribute adds no value, so the lists of two attributes match by
        // position only when each element has both.
        if (value != std::string_view::npos) {
            const std::size_t from = value + key.size();
            values.emplace_back(element.substr(from, element.find('"', from) - from));
        }
    }
    return values;
}

/// The documents of the spine, as member names ("OEBPS/text/t00001.xhtml").
inline std::vector<std::string> Spine(const EpubFile& book) {
    const std::string& package = book["OEBPS/content.opf"];
    std::map<std::string, std::string> hrefs;
    const std::vector<std::string> ids = AttributeValues(package, "item", "id");
    const std::vector<std::string> targets = AttributeValues(package, "item", "href");
    for (std::size_t i = 0; i < ids.size() && i < targets.size(); ++i) {
        // The two lists are paired by position. The prefix turns an href of the package file into
        // a member name as EpubFile looks it up.
        hrefs[ids[i]] = "OEBPS/" + targets[i];
    }
    std::vector<std::string> spine;
    for (const std::string& id : AttributeValues(package, "itemref", "idref")) {
        // An idref that names no item gives an empty string, so the result still has one entry for
        // each itemref.
        spine.push_back(hrefs[id]);
    }
    return spine;
}

/// The text of each <p>, <h1> and <h2> of a document, in order, entities read.
inline std::vector<std::string> Paragraphs(std::string_view xhtml) {
    std::vector<std::string> paragraphs;
    std::size_t at = 0;
    while ((at = xhtml.find('<', at)) != std::string_view::npos) {
        const std::size_t close = xhtml.find('>', at);
        const std::string_view tag = xhtml.substr(at + 1, close - at - 1);
        // The whole tag is compared, so a <p> with attributes is not taken as a paragraph.
        if (tag == "p" || tag == "h1" || tag == "h2") {
            const std::string end = "</" + std::string(tag) + ">";
            const std::size_t stop = xhtml.find(end, close);
            const std::string_view text = xhtml.substr(close + 1, stop - close - 1);
            // Markup inside a paragraph fails the test, since its tags would otherwise pass for
            // text.
            EXPECT_EQ(text.find('<'), std::string_view::npos) << text;
            paragraphs.push_back(Unescape(text));
            at = stop + end.size();
        } else {
            at = close;
        }
    }
    return paragraphs;
}

/// Every paragraph of the book in reading order.
inline std::vector<std::string> ReadingOrder(const EpubFile& book) {
    std::vector<std::string> lines;
    for (const std::string& document : Spine(book)) {
        if (document.find("/text/") == std::string::npos) {
            continue;  // the cover
        }
        // A text document that the spine names but the archive lacks is reported by the lookup and
        // adds no lines.
        for (std::string& line : Paragraphs(book[document])) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

/// One entry of the contents: its depth (1 or 2), its text and the document it opens.
struct ContentsEntry {
    int level;
    std::string title;
    // As written in the contents file, without the "OEBPS/" that Spine puts before its names.
    std::string href;

    bool operator==(const ContentsEntry&) const = default;
};

// gtest finds this by its name and prints a failed comparison as, for example, "1 Title ->
// a.xhtml".
inline void PrintTo(const ContentsEntry& entry, std::ostream* out) {
    *out << entry.level << " " << entry.title << " -> " << entry.href;
}

/// The entries of nav.xhtml's table of contents, by the depth of their lists.
inline std::vector<ContentsEntry> NavContents(std::string_view nav) {
    std::vector<ContentsEntry> entries;
    int depth = 0;
    for (std::size_t at = nav.find('<'); at != std::string_view::npos; at = nav.find('<', at + 1)) {
        if (nav.substr(at, 4) == "<ol>") {
            ++depth;
        } else if (nav.substr(at, 5) == "</ol>") {
            --depth;
        } else if (nav.substr(at, 9) == "<a href=\"") {
            // Nine is the length of `<a href="`. Inside one list, `<a href="a.xhtml">One</a>`
            // becomes {1, "One", "a.xhtml"}.
            const std::size_t from = at + 9;
            const std::size_t quote = nav.find('"', from);
            const std::size_t text = nav.find('>', quote) + 1;
            entries.push_back({depth, Unescape(nav.substr(text, nav.find("</a>", text) - text)),
                               std::string(nav.substr(from, quote - from))});
        }
    }
    return entries;
}

/// The entries of toc.ncx's navigation map, by the depth of their navigation points.
inline std::vector<ContentsEntry> NcxContents(std::string_view ncx) {
    std::vector<ContentsEntry> entries;
    int depth = 0;
    for (std::size_t at = ncx.find('<'); at != std::string_view::npos; at = ncx.find('<', at + 1)) {
        if (ncx.substr(at, 10) == "<navPoint ") {
            ++depth;
            // Label and target are the first ones found after the opening tag, so they must stand
            // before any nested navPoint, or the parent would get its child's.
            const std::size_t text = ncx.find("<text>", at) + 6;
            const std::size_t src = ncx.find("src=\"", at) + 5;
            entries.push_back({depth, Unescape(ncx.substr(text, ncx.find("</text>", text) - text)),
                               std::string(ncx.substr(src, ncx.find('"', src) - src))});
        } else if (ncx.substr(at, 11) == "</navPoint>") {
            --depth;
        }
    }
    return entries;
}

}  // namespace txt::test
