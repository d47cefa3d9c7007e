#pragma once

// The split dialog's checks and part-size computation, in one place for the dialog
// (TFrmCut::BtnCutClick) and the command line (txtsplitter-cli split).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/Errors.h"
#include "core/common/Refusal.h"
#include "core/common/Trim.h"
#include "core/encodings/EncodingDetection.h"
#include "core/split/CutMessages.h"
#include "platform/text/Encoding.h"

namespace txt {

/// Which radio button is checked: RBtnSplit2 (by size in KB) or RBtnSplit1 (by count).
enum class CutMode { BySize, ByCount };

/// The split dialog's inputs as they stand in its boxes.
struct CutRequest {
    FsPath filePath;    ///< TxtFilePath as it stands (the checks trim it)
    FsPath folderPath;  ///< TxtFolderPath as it stands (the checks trim it)
    CutMode mode = CutMode::BySize;
    CodePageText sizeText{"500"};       ///< TxtSize as typed (not trimmed)
    CodePageText countText{"3"};        ///< TxtCount as typed (not trimmed)
    platform::EncodingChoice encoding;  ///< the source's encoding: detected unless chosen
};

/// The check that refused a request, in the order they run.
enum class CutCheck {
    Passed,
    NoSource,         ///< 1 "请先选择需要分割的文件!"
    NoFolder,         ///< 2 "输出的文件夹不存在!"
    SizeInvalid,      ///< 3 "分割大小无效，请重新输入!"
    SizeOutOfRange,   ///< 4 "分割大小应大于1KB，且小于10240KB，请重新输入!"
    CountInvalid,     ///< 5 "分割份数无效，请全新输入!"
    CountOutOfRange,  ///< 6 "分割份数应大于1，且小于500，请重新输入!"
    SourceUnreadable,  ///< 7 "无法打开需要分割的文件，可能正被其他程序使用或没有读取权限!"
    PartNotSmaller,  ///< 8 "分割大小大于文件大小,不能分割!"
};

/// Where the focus goes after a refusal.
enum class CutFocus { Unchanged, BtnAddFile, BtnBrowse, TxtSize, TxtCount };

/// The icon of a refusal's message box (only the missing source warns).
using CutIcon = RefusalIcon;

/// The outcome of the checks: the first refusal, or the trimmed paths and the part size.
struct CutVerdict {
    CutCheck check = CutCheck::Passed;
    const char* message = "";  ///< UTF-8 message text; empty when passed
    CutIcon icon = CutIcon::None;
    CutFocus focus = CutFocus::Unchanged;
    FsPath source;              ///< trimmed TxtFilePath (set when passed)
    FsPath folder;              ///< trimmed TxtFolderPath (set when passed)
    std::int64_t partSize = 0;  ///< bytes (set when passed); smaller than the source size
    /// The encoding whose characters the parts keep whole (set when passed): the chosen
    /// one, or what detection found.
    platform::Encoding encoding = platform::Encoding::Gbk;
    /// Detection's reading with its sureness (sure when chosen), for the tool to say when
    /// it goes on with a reading it is not sure of.
    Detection reading;

    bool Passed() const { return check == CutCheck::Passed; }
};

/// Size of the source: TUtils::FileSizeOf (read, no sharing), -1 when it cannot be opened.
std::int64_t SourceFileSize(const FsPath& path);

/// Part size in bytes from the inputs: by count, S / N in floating point rounded to the
/// nearest integer with ties to even, plus 2 (S the source size of the trimmed path, N the
/// count or -1); by size, the size text read as a whole number (or -1) times 1024.
std::int64_t ComputePartSize(const CutRequest& request);

/// Runs the eight checks of BtnCutClick in order and stops at the first that fails. Check 7
/// refuses a source that cannot be opened for reading with no sharing (held open
/// elsewhere, no permission); no size is refused for being large. A request that passes
/// has its encoding resolved (detection reads the source's first bytes).
CutVerdict CheckCutRequest(const CutRequest& request);

}  // namespace txt
