/*
 * Builds the texts of the errors and throws them as TxtError. The functions that name a file pass
 * its path through ShownPath, and those for opening, creating and general I/O take the reason from
 * CauseOf, which can also name the program holding the file. ErrorReportText works apart from
 * them, on a finished message.
 */
#include "core/common/Errors.h"

#include <cerrno>
#include <optional>

#include "platform/files/File.h"

namespace txt {

std::string ShownPath(const FsPath& path) {
    std::string shown;
    shown.reserve(path.Size());
    for (char c : path.View()) {
        // A slash is dropped only when the last character kept is one too, so a run of any length
        // shrinks to one: "a///b" gives "a/b".
        if (c != '/' || shown.empty() || shown.back() != '/') {
            shown += c;
        }
    }
    return shown;
}

namespace {

// The system's text for `error`; for a file another handle holds, who holds it.
std::string CauseOf(const FsPath& path, int error) {
    std::string cause = platform::SystemErrorText(error);
    // The holder is looked up only after the failure, so it may be gone by then; the system's text
    // then stands alone.
    if (error == EWOULDBLOCK) {
        if (std::optional<platform::LockHolder> holder = platform::LockHolderOf(path)) {
            cause +=
                " (held by " + holder->program + ", process " + std::to_string(holder->pid) + ")";
        }
    }
    return cause;
}

}  // namespace

void RaiseCannotOpen(const FsPath& path, int error) {
    throw TxtError("Cannot open file \"" + ShownPath(path) + "\". " + CauseOf(path, error));
}

void RaiseCannotCreate(const FsPath& path, int error) {
    throw TxtError("Cannot create file \"" + ShownPath(path) + "\". " + CauseOf(path, error));
}

void RaiseIoError(int error) {
    throw TxtError("I/O error " + std::to_string(error) + ": " + platform::SystemErrorText(error));
}

void RaiseWriteError(const FsPath& path, int error) {
    std::string what = "File \"" + ShownPath(path) + "\": Stream write error";
    // Zero means that the system gave no cause, so the text ends after "Stream write error".
    if (error != 0) {
        what += ": " + platform::SystemErrorText(error);
    }
    throw TxtError(what);
}

void RaiseIoError(const FsPath& path, int error) {
    throw TxtError("File \"" + ShownPath(path) + "\": I/O error " + std::to_string(error) + ": " +
                   CauseOf(path, error));
}

void RaiseChangedWhileRead(const FsPath& path) {
    throw TxtError("文件 \"" + ShownPath(path) + "\" 在读取期间被其他程序截短，操作已取消");
}

void RaiseChangedMeanwhile(const FsPath& path) {
    throw TxtError("文件 \"" + ShownPath(path) +
                   "\" 在修改期间被其他程序改动，已保留其版本，未作修改");
}

std::string ErrorReportText(const std::string& what) {
    // The cast matters where char is signed: bytes of UTF-8 Chinese text would be negative and
    // sort before ".". A text ending in ")" gets no full stop, since ")" is 0x29 and "." is 0x2E.
    if (!what.empty() && static_cast<unsigned char>(what.back()) > '.') {
        return what + ".";
    }
    return what;
}

}  // namespace txt
