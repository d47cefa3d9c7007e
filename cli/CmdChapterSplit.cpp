#include "cli/Commands.h"
#include "core/UChapterCut.h"
#include "platform/FileServices.h"

namespace txt::cli {

// The chapter dialog's checks in its order (no novel, no heading in it), then the folder
// that the dialog's chooser would have given, then the split.
int RunChapterSplit(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {});
    if (args.operands.size() != 2) {
        throw UsageError("expected NOVEL and FOLDER");
    }
    const std::string& novel = args.operands[0];
    const std::string& folder = args.operands[1];
    if (novel.empty()) {
        return call.Refuse("请先选择要分割的小说文件！");
    }
    if (TChapterCut::FindChapterHeadings(novel).empty()) {
        return call.Refuse("此小说文件不能按章节分割!");
    }
    if (!platform::DirectoryExists(folder)) {
        return call.Refuse("输出的文件夹不存在!");
    }
    TChapterCut::SplitByChapters(novel, folder);
    return call.Done("恭喜，小说文件分割完成！");
}

}  // namespace txt::cli
