/*
 * Splits paths into list rows and joins them again, orders rows for a header-click sort, and walks
 * a list of paths, handing the existing files to an operation one at a time. The comparison reads
 * the shared flag SortAscending and does not change it, so the caller flips it between sorts. The
 * walk runs on the calling thread and keeps the texts of files passed over by the operation until
 * the last path is done, then raises them as one error.
 */
#include "core/batch/UBatchList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/common/Errors.h"
#include "platform/files/FileServices.h"
#include "platform/files/Sys.h"

namespace txt {

bool SortAscending = false;

BatchRow RowOfPath(const FsPath& path) {
    // UTF-8 never holds "/" inside a character: the last "/" is the real separator.
    return {platform::ExtractFileName(path), platform::ExtractFilePath(path)};
}

FsPath PathOfRow(const BatchRow& row) {
    return row.folder + FsPath("/") + row.name;
}

// Bytes compare unsigned, so those from 0x80 up come after ASCII. Folding to capitals puts "_"
// after the letters: for "_a" and "b" the first pair gives 0x5F - 0x42 = 29, and the rest is not
// read.
int CompareTexts(std::string_view first, std::string_view second) {
    std::size_t common = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < common; ++i) {
        int a = static_cast<unsigned char>(first[i]);
        int b = static_cast<unsigned char>(second[i]);
        if (a == b) {
            continue;
        }
        if (a >= 'a' && a <= 'z') {
            a -= 0x20;
        }
        if (b >= 'a' && b <= 'z') {
            b -= 0x20;
        }
        if (a != b) {
            return a - b;
        }
    }
    return static_cast<int>(first.size()) - static_cast<int>(second.size());
}

int CompareListItems(const ListRow& first, const ListRow& second, int column) {
    int order = 0;
    if (column == 0) {
        order = CompareTexts(first.caption.View(), second.caption.View());
    } else {
        // A negative column wraps to a huge index here, which the column < 1 test next rejects
        // before any sub-item is read.
        auto index = static_cast<std::size_t>(column - 1);
        if (column < 1 || index >= first.subItems.size() || index >= second.subItems.size()) {
            return 0;
        }
        order = CompareTexts(first.subItems[index].View(), second.subItems[index].View());
    }
    return SortAscending ? order : -order;
}

std::string PassedOverReason(const FsPath& path) {
    struct stat info {};
    if (platform::sys::stat(path.CStr(), &info) != 0) {
        return platform::SystemErrorText(errno);
    }
    if (S_ISREG(info.st_mode)) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        return "a folder";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(info.st_mode)) {
        return "a socket";
    }
    return "a device";
}

void WalkBatch(const std::vector<FsPath>& paths, const std::function<void(const FsPath&)>& perFile,
               Progress* progress) {
    const std::size_t count = paths.size();
    std::string passedOver;  // one line for each file passed over
    ProgressBegin(progress, ProgressUnit::Files, count, count);
    for (std::size_t i = 0; i < count; ++i) {
        CheckCancel(progress);
        ProgressFile(progress, FsPath(ShownPath(paths[i])));  // a list row's "//" made single
        if (platform::FileExists(paths[i])) {
            try {
                perFile(paths[i]);
            } catch (const PassedOverError& error) {
                passedOver += passedOver.empty() ? "" : "\n";
                passedOver += error.what();
            }
        }
        // Runs for passed-over paths too, so the count reaches the total; an error that ends the
        // walk skips it.
        ProgressFileDone(progress);
    }
    if (!passedOver.empty()) {
        throw TxtError(passedOver);
    }
}

}  // namespace txt
