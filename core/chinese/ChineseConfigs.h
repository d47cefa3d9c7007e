#pragma once

// OpenCC's configurations for Simplified/Traditional Chinese, as the user chooses them: the
// name the command line takes, the label the dialogs show, and the configuration file
// the library reads.

#include <optional>
#include <string>
#include <string_view>

namespace txt {

struct ChineseConfig {
    std::string_view name;   ///< --chinese, --config: "s2t"
    std::string_view label;  ///< the dialogs' choice: "简体→繁体"
    std::string_view file;   ///< in OpenCC's data folder: "s2t.json"
};

/// Every configuration, in the order the choices are offered: the two common ways first,
/// then Taiwan (characters, then with its words), then Hong Kong, then between the
/// Traditional forms.
inline constexpr ChineseConfig ChineseConfigs[] = {
    {"s2t", "简体→繁体", "s2t.json"},
    {"t2s", "繁体→简体", "t2s.json"},
    {"s2tw", "简体→台湾正体", "s2tw.json"},
    {"tw2s", "台湾正体→简体", "tw2s.json"},
    {"s2twp", "简体→台湾正体（含台湾用词）", "s2twp.json"},
    {"tw2sp", "台湾正体→简体（含大陆用词）", "tw2sp.json"},
    {"s2hk", "简体→香港繁体", "s2hk.json"},
    {"hk2s", "香港繁体→简体", "hk2s.json"},
    {"t2tw", "繁体→台湾正体", "t2tw.json"},
    {"tw2t", "台湾正体→繁体", "tw2t.json"},
    {"t2hk", "繁体→香港繁体", "t2hk.json"},
    {"hk2t", "香港繁体→繁体", "hk2t.json"},
};

/// The configuration named `name` (any case); nothing for another name.
std::optional<ChineseConfig> ChineseConfigFromName(std::string_view name);
/// The names in order, joined by ", ": "s2t, t2s, s2tw, ...".
std::string ChineseConfigNames();
/// The folder OpenCC's configurations and dictionaries are read from (Debian's
/// libopencc-data: /usr/share/opencc), fixed when the program is built.
std::string_view ChineseDataFolder();

/// The configuration Simplified text is best written to Big5 with: Taiwan's standard
/// forms are Big5's (s2t would write forms such as 爲 that Big5 lacks).
inline constexpr std::string_view Big5Config = "s2tw";

}  // namespace txt
