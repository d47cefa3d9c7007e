/*
 * Looks configurations up by name in the ChineseConfigs table, lists their names, and gives the
 * data folder set at build time.
 */
#include "core/chinese/ChineseConfigs.h"

#include <algorithm>
#include <cctype>

#ifndef TXT_OPENCC_DATA_DIR
#define TXT_OPENCC_DATA_DIR "/usr/share/opencc"
#endif

namespace txt {

std::optional<ChineseConfig> ChineseConfigFromName(std::string_view name) {
    std::string lower(name);
    // The table's names are lower case, so "S2TW" finds "s2tw". Taking unsigned char matters:
    // std::tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const ChineseConfig& config : ChineseConfigs) {
        if (config.name == lower) {
            return config;
        }
    }
    return std::nullopt;
}

std::string ChineseConfigNames() {
    std::string names;
    for (const ChineseConfig& config : ChineseConfigs) {
        names += names.empty() ? "" : ", ";
        names += config.name;
    }
    return names;
}

std::string_view ChineseDataFolder() {
    return TXT_OPENCC_DATA_DIR;
}

}  // namespace txt
