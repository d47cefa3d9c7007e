#include "core/convert/TextTransform.h"

namespace txt {

namespace {

// The end of the last whole line of `text`: after its last LF, or after a last CR that
// the text does not end with (a CR at the end may be the first half of a CR LF); 0 when
// it holds no line end.
std::size_t EndOfLines(std::string_view text) {
    const std::size_t last = text.find_last_of("\r\n");
    if (last == std::string_view::npos) {
        return 0;
    }
    if (text[last] == '\r' && last + 1 == text.size()) {
        const std::size_t before =
            last == 0 ? std::string_view::npos : text.find_last_of("\r\n", last - 1);
        return before == std::string_view::npos ? 0 : before + 1;
    }
    return last + 1;
}

// The end of a cut of `text` at most `limit` bytes long that falls between two UTF-8
// characters (or at `limit` when none does).
std::size_t CharacterCut(std::string_view text, std::size_t limit) {
    std::size_t cut = limit;
    while (cut > 0 && limit - cut < 4 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut == 0 ? limit : cut;
}

}  // namespace

void TransformedLines::Put(std::string_view piece) {
    // A long piece (a whole file) in stretches: the transform is handed a bounded text at a
    // time, and what it gives back is bounded likewise.
    while (piece.size() > Stretch) {
        PutBounded(piece.substr(0, Stretch));
        piece.remove_prefix(Stretch);
    }
    PutBounded(piece);
}

void TransformedLines::PutBounded(std::string_view piece) {
    if (held_.empty()) {
        // Straight from the piece, without a copy, as far as its last line end.
        const std::size_t end = EndOfLines(piece);
        Hand(piece.substr(0, end));
        piece.remove_prefix(end);
        held_.assign(piece);
    } else {
        held_.append(piece);
        const std::size_t end = EndOfLines(held_);
        if (end != 0) {
            Hand(std::string_view(held_).substr(0, end));
            held_.erase(0, end);
        }
    }
    while (held_.size() > MaxPiece) {
        const std::size_t cut = CharacterCut(held_, MaxPiece);
        Hand(std::string_view(held_).substr(0, cut));
        held_.erase(0, cut);
    }
}

void TransformedLines::Finish() {
    Hand(held_);
    held_.clear();
}

void TransformedLines::Hand(std::string_view lines) {
    if (!lines.empty()) {
        out_(transform_.Apply(lines));
    }
}

}  // namespace txt
