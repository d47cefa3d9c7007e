/*
 * Joins the pieces of a file name within the byte limit and hands out names that do not repeat
 * within a run. Take and TakeAlways look a name up in a table of hashes; a hit goes to Suffixed,
 * which builds numbered candidates through NumberedFileName until one is free. The table lives in
 * the UniqueNames object, so one object has to serve the whole run for a folder.
 */
#include "core/files/NumberedFileName.h"

#include <functional>
#include <vector>

#include "core/common/UUtils.h"

namespace txt {

std::string PaddedNumber(std::int64_t number, std::size_t digits) {
    std::string text = std::to_string(number);
    if (text.size() < digits) {
        text.insert(0, digits - text.size(), '0');
    }
    return text;
}

FsPath NumberedFileName(const FsPath& folder, std::initializer_list<NamePiece> pieces) {
    std::vector<std::string_view> texts;
    std::size_t length = 0;
    for (const NamePiece& piece : pieces) {
        texts.push_back(piece.text);
        length += piece.text.size();
    }
    std::size_t i = 0;
    // Pieces of 300, 2 and 4 bytes make 306: the excess is 51, so the first keeps 249. The length
    // is counted again from the cut text, since a cut at a character boundary may leave fewer
    // bytes than asked for.
    for (const NamePiece& piece : pieces) {
        if (length <= MaxFileNameBytes) {
            break;
        }
        if (piece.shortens) {
            const std::size_t excess = length - MaxFileNameBytes;
            const std::size_t keep = texts[i].size() > excess ? texts[i].size() - excess : 0;
            length -= texts[i].size();
            texts[i] = detail::CutAtCharacter(texts[i], keep);
            length += texts[i].size();
        }
        ++i;
    }
    std::string path;
    path.reserve(folder.Size() + 1 + length);
    path += folder.View();
    path += '/';
    for (std::string_view text : texts) {
        path += text;
    }
    return FsPath(std::move(path));
}

}  // namespace txt

namespace txt {

namespace {

constexpr std::string_view TextExtension = ".txt";

std::uint64_t HashOf(std::string_view name) {
    const std::uint64_t hash = std::hash<std::string_view>{}(name);
    // Zero marks an empty slot, so a hash of 0 is stored as 1. Two names sharing a hash count as
    // the same name, which costs a needless suffix but never lets a repeat through.
    return hash == 0 ? 1 : hash;
}

}  // namespace

bool UniqueNames::Given(std::string_view name) const {
    if (slots_.empty()) {
        return false;
    }
    const std::uint64_t hash = HashOf(name);
    // The slot count is a power of two (64, then doubled), which lets a mask stand in for a
    // modulo. The probe ends because Keep leaves at least a quarter of the slots empty.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots_[i] == hash) {
            return true;
        }
        if (slots_[i] == 0) {
            return false;
        }
    }
}

void UniqueNames::Keep(std::string_view name) {
    // With 64 slots, 48 hashes fit and the next call doubles the table; an empty table grows here
    // too, before the mask below is taken from its size.
    if ((kept_ + 1) * 4 > slots_.size() * 3) {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
        kept_ = 0;
        const std::size_t mask = slots_.size() - 1;
        for (std::uint64_t hash : old) {
            if (hash != 0) {
                std::size_t i = hash & mask;
                while (slots_[i] != 0) {
                    i = (i + 1) & mask;
                }
                slots_[i] = hash;
                ++kept_;
            }
        }
    }
    const std::uint64_t hash = HashOf(name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) {
        if (slots_[i] == hash) {
            return;
        }
        i = (i + 1) & mask;
    }
    slots_[i] = hash;
    ++kept_;
}

FsPath UniqueNames::Suffixed(const FsPath& path) {
    const std::string_view whole = path.View();
    const std::size_t slash = whole.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : whole.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
    // A name that is just ".txt" counts as all stem.
    const bool text = name.size() > TextExtension.size() && name.ends_with(TextExtension);
    const std::string_view stem = text ? name.substr(0, name.size() - TextExtension.size()) : name;
    const std::string_view extension = text ? TextExtension : std::string_view();
    for (std::uint64_t n = 2;; ++n) {
        const std::string suffix = "(" + std::to_string(n) + ")";
        FsPath candidate =
            NumberedFileName(FsPath(std::string(folder)), {{stem, true}, {suffix}, {extension}});
        // NumberedFileName puts a slash even after an empty folder, which would turn a bare name
        // into a path from the root.
        if (slash == std::string_view::npos) {
            candidate = candidate.FileName();
        }
        if (!Given(candidate.FileName().View())) {
            Keep(candidate.FileName().View());
            return candidate;
        }
    }
}

FsPath UniqueNames::Take(FsPath path, std::size_t numberBytes) {
    const FsPath name = path.FileName();
    const std::string_view view = name.View();
    if (Given(view)) {
        return Suffixed(path);
    }
    // "11a.txt" with a one-byte number has a digit next, so it is kept; when number 11 with
    // heading "a" comes, it is found and becomes "11a(2).txt".
    if (numberBytes < view.size() && view[numberBytes] >= '0' && view[numberBytes] <= '9') {
        Keep(view);
    }
    return path;
}

FsPath UniqueNames::TakeAlways(FsPath path) {
    const FsPath name = path.FileName();
    if (Given(name.View())) {
        return Suffixed(path);
    }
    Keep(name.View());
    return path;
}

}  // namespace txt
