#pragma once

// What a path names, the entries of a folder, and the parts of a path.

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/File.h"
#include "platform/text/TextTypes.h"

namespace txt::platform {

/// What a path names (following links); Missing also when asking failed.
enum class PathKind { Missing, Regular, Folder, Other };
PathKind KindOf(const FsPath& path);
/// The names in a folder, without "." and ".."; empty when it cannot be read.
std::vector<std::string> FolderEntries(const FsPath& folder);

/// The names under which the open `file` stands in `folder` (its own name there, another
/// hard link, a symbolic link to it). Only what the folder holds is looked at, and only the
/// entries that can be the file are asked about: links, entries of unknown type, `ownName`,
/// or every entry when the file has further hard links. Empty when the folder cannot be
/// read (creating a file in it will report that).
std::vector<std::string> NamesOfFileIn(const FsPath& folder, File& file, std::string_view ownName);

/// Removes a file (unlink); false on failure.
bool RemoveFile(const FsPath& path);

/// Makes a folder (mkdir, the umask's permissions); 0, or the system's error number.
int MakeFolder(const FsPath& path);
/// Removes a folder that holds nothing (rmdir); false on failure, a folder that holds
/// anything included.
bool RemoveEmptyFolder(const FsPath& path);

/// True only for an existing regular file (false for a folder or a missing path).
bool FileExists(const FsPath& path);
/// True only for an existing folder.
bool DirectoryExists(const FsPath& path);
/// The text after the last "/" of a path (the whole path when it holds none).
FsPath ExtractFileName(const FsPath& path);
/// The text up to and including the last "/" of a path (empty when it holds none).
FsPath ExtractFilePath(const FsPath& path);

}  // namespace txt::platform
