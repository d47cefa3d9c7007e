/*
 * Builds the messages for failed file work and throws them as TxtError, so the Raise functions
 * never return.
 */
#include "core/Errors.h"

#include "platform/FileServices.h"

namespace txt {

void RaiseCannotOpen(const FsPath& path, int error) {
    throw TxtError("Cannot open file \"" + path.Bytes() + "\". " +
                   platform::SystemErrorText(error));
}

void RaiseCannotCreate(const FsPath& path, int error) {
    throw TxtError("Cannot create file \"" + path.Bytes() + "\". " +
                   platform::SystemErrorText(error));
}

void RaiseWriteError() {
    throw TxtError("Stream write error");
}

void RaiseIoError(int error) {
    throw TxtError("I/O error " + std::to_string(error) + ": " + platform::SystemErrorText(error));
}

void RaiseChangedMeanwhile(const FsPath& path) {
    throw TxtError("文件 \"" + path.Bytes() + "\" 在修改期间被其他程序改动，已保留其版本，未作修改");
}

std::string ErrorReportText(const std::string& what) {
    // The cast makes bytes of 0x80 and above count as greater than '.', so a message ending in a
    // Chinese character also gets its dot; one ending in "." or ")" stays as it is.
    if (!what.empty() && static_cast<unsigned char>(what.back()) > '.') {
        return what + ".";
    }
    return what;
}

}  // namespace txt
