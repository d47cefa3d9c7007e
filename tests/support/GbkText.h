#pragma once

// Byte fixtures in code page 936.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace txt::test {

/// UTF-8 text (a literal in a test) as code-page-936 bytes.
std::string Gbk(std::string_view utf8);

/// Random text in code page 936: ASCII letters, spaces, CR LF line ends and double-byte
/// characters, `length` bytes or one more (a character is never cut). With `broken`, lone lead
/// bytes and stray trail bytes are mixed in too.
std::string RandomGbk(std::mt19937& random, std::size_t length, bool broken = false);

/// A chapter of about 120 KB: the heading (UTF-8) and lines of ASCII text, each line ended
/// by CR LF; more than one buffer of any tool, many pages of a mapping.
std::string LongChapter(std::string_view heading);
/// A preface "序" and three long chapters: 第一章 开端, 第二章 风云, 第三章 结局.
std::string LongNovel();

}  // namespace txt::test
