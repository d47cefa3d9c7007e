/*
 * Answers questions about paths and folders by asking the system each time, with nothing cached,
 * so an answer may be outdated once another program changes the folder. System failures come back
 * as plain results (Missing, an empty list, false or an errno value).
 */
#include "platform/files/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <memory>

#include "platform/files/Sys.h"

namespace txt::platform {

PathKind KindOf(const FsPath& path) {
    // Any failure of stat counts as Missing, also when a folder on the way may not be searched.
    struct stat info {};
    if (sys::stat(path.CStr(), &info) != 0) {
        return PathKind::Missing;
    }
    return S_ISREG(info.st_mode)   ? PathKind::Regular
           : S_ISDIR(info.st_mode) ? PathKind::Folder
                                   : PathKind::Other;
}

// Names come in the order the system lists them, unsorted; a folder that can't be opened gives the
// same empty list as an empty one.
std::vector<std::string> FolderEntries(const FsPath& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(sys::opendir(folder.CStr()), sys::closedir);
    if (!dir) {
        return names;
    }
    while (dirent* entry = sys::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

std::vector<std::string> NamesOfFileIn(const FsPath& folder, File& file, std::string_view ownName) {
    std::vector<std::string> names;
    struct stat self {};
    if (sys::fstat(file.Descriptor(), &self) != 0) {
        return names;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(sys::opendir(folder.CStr()), sys::closedir);
    if (!dir) {
        return names;
    }
    const bool linked = self.st_nlink > 1;
    while (dirent* entry = sys::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // With a single hard link, only the file's own name or a symbolic link can lead to it, so
        // other entries need no stat. Among 1000 regular files and 2 links, that leaves 3 calls
        // instead of 1002. Entries of unknown type are still checked, as they may be links.
        if (!linked && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN && name != ownName) {
            continue;
        }
        struct stat info {};
        const std::string path = folder.Bytes() + "/" + std::string(name);
        // Inode numbers are unique only within one device, so both must match.
        if (sys::stat(path.c_str(), &info) == 0 && info.st_dev == self.st_dev &&
            info.st_ino == self.st_ino) {
            names.emplace_back(name);
        }
    }
    return names;
}

bool RemoveFile(const FsPath& path) {
    return sys::unlink(path.CStr()) == 0;
}

int MakeFolder(const FsPath& path) {
    // The process's umask takes its bits away from 0777. An existing path gives EEXIST.
    return ::mkdir(path.CStr(), 0777) == 0 ? 0 : errno;
}

bool RemoveEmptyFolder(const FsPath& path) {
    // rmdir refuses a folder that still has entries, so no contents are lost.
    return ::rmdir(path.CStr()) == 0;
}

bool FileExists(const FsPath& path) {
    struct stat info {};
    return sys::stat(path.CStr(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const FsPath& path) {
    struct stat info {};
    return sys::stat(path.CStr(), &info) == 0 && S_ISDIR(info.st_mode);
}

FsPath ExtractFileName(const FsPath& path) {
    return path.FileName();
}

FsPath ExtractFilePath(const FsPath& path) {
    return path.Folder();
}

}  // namespace txt::platform
