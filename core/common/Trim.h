#pragma once

// The trim every tool gives what is typed into its boxes (paths, texts) and the names it
// cleans: spaces, tabs, line ends and the other control bytes go from both ends.

#include <string>
#include <string_view>

namespace txt {

/// `text` without the bytes of value 0x20 or below at both ends: " \x01 a b\x1f " -> "a b".
/// Bytes between them stay, and so do 0x7F and every byte from 0x80 on (the bytes of a
/// double-byte or a UTF-8 character).
std::string TrimText(std::string_view text);

}  // namespace txt
