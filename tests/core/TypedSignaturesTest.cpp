// The operations of the core take the kind of string they mean: a call that passes a path
// where code-page text is expected, or the other way round, does not compile.

#include <cstdint>
#include <type_traits>

#include "core/batch/UBatchEdit.h"
#include "core/chapters/UChapterCut.h"
#include "core/common/UUtils.h"
#include "core/files/LineList.h"
#include "core/split/UCommonCut.h"

namespace txt {
namespace {

// A path where code-page text is expected, and the other way round.
// (A pointer to a function drops its default arguments: the progress is passed too.)
static_assert(!std::is_invocable_v<decltype(&TBatchEdit::ReplaceInFile), FsPath, FsPath, FsPath,
                                   const Progress*>);
static_assert(std::is_invocable_v<decltype(&TBatchEdit::ReplaceInFile), FsPath, CodePageText,
                                  CodePageText, const Progress*>);
static_assert(!std::is_invocable_v<decltype(&TChapterCut::MakeChapterFileName), CodePageText,
                                   std::int32_t, FsPath>);
static_assert(!std::is_invocable_v<decltype(&TCommonCut::MakePartName), CodePageText, CodePageText,
                                   std::int32_t>);
static_assert(!std::is_invocable_v<decltype(&TUtils::CleanFileName), FsPath>);
static_assert(!std::is_invocable_v<decltype(&TUtils::OpenFolder), Utf8Text>);
static_assert(!std::is_invocable_v<decltype(&TUtils::OpenUrl), FsPath>);
static_assert(
    !std::is_invocable_v<decltype(&LineList::SaveBytesToFile), CodePageText, std::string_view>);

}  // namespace
}  // namespace txt
