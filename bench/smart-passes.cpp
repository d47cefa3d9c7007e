// The smart rule's headings of each novel judged in one piece and in passes (as a book with
// more candidate lines than it may hold is, and with nothing held at all): any difference
// is named. Run by hand on the corpora of compare-chapter-quality.sh and chapter-quality.
//   smart-passes ENCODING NOVEL...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/chapters/HeadingSearch.h"
#include "platform/text/Encoding.h"

namespace {

using txt::detail::RuleHeading;

std::vector<RuleHeading> Smart(const std::string& text, txt::platform::Encoding encoding,
                               std::size_t held) {
    // A UTF-16 novel is judged on its own text, in passes over windows of it.
    std::vector<RuleHeading> found;
    txt::detail::ForEachSmartHeading(
        text, encoding,
        [&](const RuleHeading& h) {
            found.push_back(h);
            return true;
        },
        held);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "Usage: smart-passes ENCODING NOVEL...\n");
        return 64;
    }
    const std::optional<txt::platform::Encoding> encoding =
        txt::platform::EncodingFromName(argv[1]);
    if (!encoding) {
        std::fprintf(stderr, "smart-passes: no encoding %s\n", argv[1]);
        return 64;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::vector<RuleHeading> whole = Smart(text, *encoding, SIZE_MAX - 1);
        const bool passes = Smart(text, *encoding, 1) == whole;
        const bool nothingHeld = Smart(text, *encoding, 0) == whole;
        std::printf("%s\t%zu headings\tin passes: %s\tnothing held: %s\n", argv[i], whole.size(),
                    passes ? "same" : "DIFFERENT", nothingHeld ? "same" : "different");
        status |= passes ? 0 : 1;
    }
    return status;
}
