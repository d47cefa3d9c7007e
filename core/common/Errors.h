#pragma once

// The errors the tools raise. what() is the text the default error report shows.

#include <stdexcept>
#include <string>

#include "platform/text/TextTypes.h"

namespace txt {

class TxtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// "Cannot open file "<path>". <system text>"
[[noreturn]] void RaiseCannotOpen(const FsPath& path, int error);
/// "Cannot create file "<path>". <system text>"
[[noreturn]] void RaiseCannotCreate(const FsPath& path, int error);
/// An input/output error naming its cause, e.g. "I/O error 28: No space left on device".
[[noreturn]] void RaiseIoError(int error);
/// A failed write naming its file and, when the system gave one, its cause: "File "<path>":
/// Stream write error: No space left on device"; and an I/O error naming it, "File "<path>":
/// I/O error 28: No space left on device".
[[noreturn]] void RaiseWriteError(const FsPath& path, int error = 0);
[[noreturn]] void RaiseIoError(const FsPath& path, int error);
/// A file that another program shortened while it was being read.
[[noreturn]] void RaiseChangedWhileRead(const FsPath& path);
/// A rewrite that found its file changed by another program since it was read:
/// "文件 "<path>" 在修改期间被其他程序改动，已保留其版本，未作修改"
[[noreturn]] void RaiseChangedMeanwhile(const FsPath& path);

/// A path as an error text shows it: as given, a doubled separator made single
/// ("/home/a//b.txt" -> "/home/a/b.txt").
std::string ShownPath(const FsPath& path);

/// An error that concerns one file of a batch only: the batch passes the file over, goes
/// on with the others, and names every file passed over at the end.
class PassedOverError : public TxtError {
public:
    using TxtError::TxtError;
};

/// The text of the default error report for an error text: a full stop is appended when
/// the last byte sorts after "." ("Stream write error" -> "Stream write error.").
std::string ErrorReportText(const std::string& what);

}  // namespace txt
