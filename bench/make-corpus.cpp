// make-corpus: writes a generated novel for the benchmarks.
//
//   make-corpus [--size BYTES] [--chapter-every BYTES] [--encoding gbk|utf8-bom]
//               [--seed N] [--straddle BYTES] OUTPUT
//
// BYTES takes the suffixes K, M and G (powers of 1024). The text is paragraphs of common
// Chinese characters and punctuation with CR LF line ends; a heading line
// "第N章 标题" (N in Chinese numerals) starts every chapter of about --chapter-every bytes
// (0: no headings). The file holds exactly --size bytes, never a cut character.
// --straddle puts a double-byte character over that offset (its first byte just before
// it, padding with spaces as needed): a size split with that part size then shortens its
// first part by one byte, and every later part starts one byte off a page boundary.

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Common characters for body text and titles.
constexpr std::string_view CommonCharacters =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也"
    "能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实"
    "加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样"
    "与关各重新线内数正心反你明看原又么利比或但质气向道命此变条只没结解问意建月公无系军很情"
    "者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级"
    "少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处理府研质"
    "风雨云雪花草树林江河湖海春夏秋冬东南北城门客剑刀马车船灯火月星夜晨声色光影梦心";
constexpr std::string_view Punctuation[] = {"，", "。", "！", "？", "；", "：", "、"};
constexpr std::string_view Digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

struct Options {
    std::uint64_t size = 1024 * 1024;
    std::uint64_t chapterEvery = 8 * 1024;
    bool utf8 = false;
    std::uint32_t seed = 1;
    std::uint64_t straddle = 0;  // 0: none
    std::string output;
};

[[noreturn]] void Usage(const char* message) {
    std::fprintf(stderr,
                 "make-corpus: %s\n"
                 "Usage: make-corpus [--size BYTES] [--chapter-every BYTES] "
                 "[--encoding gbk|utf8-bom] [--seed N] [--straddle BYTES] OUTPUT\n",
                 message);
    std::exit(64);
}

std::uint64_t ParseBytes(const char* text) {
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text) {
        Usage("not a byte count");
    }
    std::string suffix(end);
    if (suffix == "K" || suffix == "k") {
        value <<= 10;
    } else if (suffix == "M" || suffix == "m") {
        value <<= 20;
    } else if (suffix == "G" || suffix == "g") {
        value <<= 30;
    } else if (!suffix.empty()) {
        Usage("unknown size suffix");
    }
    return value;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                Usage("option needs a value");
            }
            return argv[++i];
        };
        if (arg == "--size") {
            options.size = ParseBytes(value());
        } else if (arg == "--chapter-every") {
            options.chapterEvery = ParseBytes(value());
        } else if (arg == "--encoding") {
            std::string encoding = value();
            if (encoding == "gbk") {
                options.utf8 = false;
            } else if (encoding == "utf8-bom") {
                options.utf8 = true;
            } else {
                Usage("encoding is gbk or utf8-bom");
            }
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint32_t>(std::strtoul(value(), nullptr, 10));
        } else if (arg == "--straddle") {
            options.straddle = ParseBytes(value());
        } else if (arg == "--help") {
            Usage("writes a generated novel");
        } else if (!arg.empty() && arg[0] == '-') {
            Usage("unknown option");
        } else if (options.output.empty()) {
            options.output = arg;
        } else {
            Usage("one output file");
        }
    }
    if (options.output.empty()) {
        Usage("no output file");
    }
    return options;
}

// UTF-8 to GBK through the C library (the characters used here are all in GB2312).
class ToGbk {
public:
    ToGbk() : cd_(iconv_open("GBK", "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            std::perror("make-corpus: iconv_open");
            std::exit(1);
        }
    }
    ~ToGbk() { iconv_close(cd_); }
    std::string operator()(std::string_view utf8) {
        std::string in(utf8);
        std::string out(in.size() * 2 + 4, '\0');
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            std::perror("make-corpus: iconv");
            std::exit(1);
        }
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd_;
};

// A piece of text in both encodings.
struct Token {
    std::string utf8;
    std::string gbk;
};

std::vector<Token> Split(std::string_view utf8, ToGbk& toGbk) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 1;
        auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        std::string character(utf8.substr(i, length));
        tokens.push_back({character, toGbk(character)});
        i += length;
    }
    return tokens;
}

// N in Chinese numerals: 1 一, 10 十, 12 十二, 105 一百零五, 2024 二千零二十四.
std::string ChineseNumber(std::uint64_t n) {
    if (n >= 10000) {
        return std::to_string(n);
    }
    static constexpr std::string_view Units[] = {"", "十", "百", "千"};
    std::string text;
    int digits[4] = {static_cast<int>(n / 1000), static_cast<int>(n / 100 % 10),
                     static_cast<int>(n / 10 % 10), static_cast<int>(n % 10)};
    bool started = false;
    bool zero = false;
    for (int i = 0; i < 4; ++i) {
        int d = digits[i];
        if (d == 0) {
            zero = started;
            continue;
        }
        if (zero) {
            text += Digits[0];
            zero = false;
        }
        // "十二" rather than "一十二" when ten is the highest place.
        if (!(d == 1 && i == 2 && !started)) {
            text += Digits[d];
        }
        text += Units[3 - i];
        started = true;
    }
    return text;
}

class Writer {
public:
    Writer(const Options& options, std::string straddler)
        : options_(options), straddler_(std::move(straddler)) {
        file_ = std::fopen(options.output.c_str(), "wb");
        if (file_ == nullptr) {
            std::perror(("make-corpus: " + options.output).c_str());
            std::exit(1);
        }
        buffer_.reserve(BufferSize + 256);
    }

    std::uint64_t Written() const { return written_ + buffer_.size(); }
    std::uint64_t Room() const { return options_.size - Written(); }

    // Appends a piece when it fits whole; false when it does not.
    bool Put(std::string_view bytes) {
        if (bytes.size() > Room()) {
            return false;
        }
        if (!straddled_ && options_.straddle >= 1 &&
            Written() + bytes.size() >= options_.straddle &&
            options_.straddle + 1 <= options_.size) {
            // The piece would reach the offset: pad up to one byte before it and put the
            // straddling character there.
            straddled_ = true;
            while (Written() + 1 < options_.straddle) {
                buffer_ += ' ';
            }
            buffer_ += straddler_;
            if (bytes.size() > Room()) {
                return false;
            }
        }
        buffer_ += bytes;
        if (buffer_.size() >= BufferSize) {
            Flush();
        }
        return true;
    }

    void Finish() {
        // Fill what no character fits into with line ends and spaces.
        while (Room() >= 2) {
            Put("\r\n");
        }
        if (Room() == 1) {
            Put(" ");
        }
        Flush();
        if (std::fclose(file_) != 0) {
            std::perror("make-corpus: close");
            std::exit(1);
        }
    }

private:
    static constexpr std::size_t BufferSize = 1 << 20;

    void Flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            std::perror("make-corpus: write");
            std::exit(1);
        }
        written_ += buffer_.size();
        buffer_.clear();
    }

    const Options& options_;
    std::string straddler_;
    bool straddled_ = false;
    std::FILE* file_;
    std::string buffer_;
    std::uint64_t written_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options = Parse(argc, argv);
    ToGbk toGbk;
    std::vector<Token> characters = Split(CommonCharacters, toGbk);
    std::vector<Token> punctuation;
    for (auto mark : Punctuation) {
        punctuation.push_back({std::string(mark), toGbk(mark)});
    }
    auto text = [&](const Token& token) -> std::string_view {
        return options.utf8 ? token.utf8 : token.gbk;
    };
    auto encode = [&](std::string_view utf8) {
        return options.utf8 ? std::string(utf8) : toGbk(utf8);
    };

    std::mt19937 random(options.seed);
    std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
    std::uniform_int_distribution<std::size_t> pickMark(0, punctuation.size() - 1);
    std::uniform_int_distribution<int> sentence(4, 18);
    std::uniform_int_distribution<int> paragraph(2, 7);
    std::uniform_int_distribution<int> title(2, 6);
    const std::string indent = encode("　　");
    const std::string chapterWord = encode("第");
    const std::string chapterEnd = encode("章 ");

    Writer out(options, std::string(text(characters.front())));
    if (options.utf8) {
        out.Put("\xEF\xBB\xBF");
    }
    std::uint64_t chapter = 0;
    std::uint64_t nextHeading = 0;
    bool full = false;
    while (!full) {
        if (options.chapterEvery != 0 && out.Written() >= nextHeading) {
            ++chapter;
            std::string heading = chapterWord + encode(ChineseNumber(chapter)) + chapterEnd;
            for (int i = title(random); i > 0; --i) {
                heading += text(characters[pick(random)]);
            }
            heading += "\r\n";
            if (!out.Put(heading)) {
                break;
            }
            nextHeading = out.Written() + options.chapterEvery;
        }
        if (!out.Put(indent)) {
            break;
        }
        for (int s = paragraph(random); s > 0 && !full; --s) {
            for (int c = sentence(random); c > 0; --c) {
                if (!out.Put(text(characters[pick(random)]))) {
                    full = true;
                    break;
                }
            }
            full = full || !out.Put(text(punctuation[pickMark(random)]));
        }
        full = full || !out.Put("\r\n");
    }
    out.Finish();
    return 0;
}
