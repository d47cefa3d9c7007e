/*
 * Lists the linked libraries; ICU, PCRE2, libzip and zlib are asked for their versions at run
 * time, while OpenCC's comes from a macro fixed at build time.
 */
#include "core/common/Libraries.h"

// Must come before pcre2.h, which maps pcre2_config to its 8-bit variant by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uversion.h>
#include <zip.h>
#include <zlib.h>

namespace txt {

std::vector<LinkedLibrary> LinkedLibraries() {
    UVersionInfo icu;
    u_getVersion(icu);
    char icuText[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(icu, icuText);
    char pcre2Text[64] = "";
    pcre2_config(PCRE2_CONFIG_VERSION, pcre2Text);
    return {
        {"ICU", icuText, "Unicode-DFS-2016 (ICU License)"},
        {"PCRE2", pcre2Text, "BSD-3-Clause WITH PCRE2-exception"},
        {"OpenCC", TXT_OPENCC_VERSION, "Apache-2.0"},
        {"libzip", zip_libzip_version(), "BSD-3-Clause"},
        {"zlib", zlibVersion(), "Zlib"},
    };
}

}  // namespace txt
