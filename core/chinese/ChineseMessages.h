#pragma once

// Every text the Simplified/Traditional conversion shows, in the dialogs (TFrmChinese, the
// conversion dialog's choice) and on the command line (txtsplitter-cli chinese, convert
// --chinese), in one place (UTF-8).

#include <string>
#include <string_view>

namespace txt::ChineseMessages {

inline constexpr const char* Done = "简繁转换成功！";
/// The configuration's files cannot be read: "无法载入简繁转换配置 s2t.json（原因）".
inline std::string CannotLoad(std::string_view file, std::string_view why) {
    return "无法载入简繁转换配置 " + std::string(file) + "（" + std::string(why) + "）";
}
/// After the conversion's completion, for Simplified text written to Big5 without a
/// conversion (`label` and `name` those of the configuration suggested).
inline std::string SuggestForBig5(std::string_view label) {
    return "原文是简体字，Big5中没有的多为简体字：可在“简繁转换”中选“" + std::string(label) +
           "”后再转换。";
}
inline std::string SuggestForBig5Cli(std::string_view name) {
    return "原文是简体字，Big5中没有的多为简体字：可加 --chinese " + std::string(name) +
           " 后再转换。";
}

}  // namespace txt::ChineseMessages
