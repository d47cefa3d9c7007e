#include "core/files/NumberedFileName.h"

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
