/*
 * Gives paths a readable text and finds the original bytes again from that text. Only a path that
 * is not valid UTF-8 enters the table, which is shared by the whole process and reached under one
 * lock.
 */
#include "forms/ShownPaths.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "core/archive/NameEncodings.h"
#include "core/archive/UNameRepair.h"
#include "platform/text/Utf8.h"

namespace txt::forms {

namespace {

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<QString, FsPath>& Table() {
    static std::map<QString, FsPath> table;
    return table;
}

// `path` with each part that is not UTF-8 given by `part`.
template <class Part>
std::string Rewritten(const std::string& path, Part part) {
    std::string shown;
    std::size_t start = 0;
    // `<=` lets an empty last part through, so slashes survive unchanged: "a/" yields "a" and "",
    // and is rebuilt as "a/".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view name(path.data() + start, end - start);
        shown += platform::utf8::FirstInvalid(name) ? part(name) : std::string(name);
        if (end < path.size()) {
            shown += '/';
        }
        start = end + 1;
    }
    return shown;
}

}  // namespace

QString ShownPathOf(const FsPath& path) {
    if (!platform::utf8::FirstInvalid(path.View())) {
        return QString::fromUtf8(path.Bytes());
    }
    std::string shown = Rewritten(path.Bytes(), [](std::string_view name) {
        std::optional<NameRepair> repair = RepairName(name, platform::Encoding::Gbk);
        return repair ? repair->utf8 : ShownName(name);
    });
    struct stat info {};
    // lstat does not follow links, so even a broken link of that name counts as taken.
    if (::lstat(shown.c_str(), &info) == 0) {
        shown = Rewritten(path.Bytes(), [](std::string_view name) { return ShownName(name); });
    }
    const QString text = QString::fromUtf8(shown);
    // Locked only now, so that no other thread waits on the file system call.
    std::lock_guard<std::mutex> hold(TableLock());
    Table()[text] = path;
    return text;
}

std::optional<FsPath> PathOfShown(const QString& shown) {
    std::lock_guard<std::mutex> hold(TableLock());
    const auto found = Table().find(shown);
    if (found == Table().end()) {
        return std::nullopt;
    }
    // The path is copied out while the lock is still held.
    return found->second;
}

}  // namespace txt::forms
