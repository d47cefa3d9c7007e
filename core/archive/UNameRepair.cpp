/*
 * Finds names under a folder that should read differently, renames them in place and can take the
 * renames back. Find walks the tree and only lists changes; Apply carries them out in that order
 * and saves the pairs that succeeded in a record file, which Undo reads and works through
 * backwards. Entries come before the folder that holds them, so each path is still right when its
 * turn comes, and the reverse order keeps that true for Undo. The record holds one run at a time.
 */
#include "core/archive/UNameRepair.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/archive/ArchiveMessages.h"
#include "core/common/Errors.h"
#include "platform/files/File.h"
#include "platform/files/Paths.h"
#include "platform/files/Sys.h"
#include "platform/text/Utf8.h"

namespace txt {

namespace {

// One entry under the folder: its parent path (as it stands now) and its name.
struct Entry {
    std::string parent;
    std::string name;
    std::string shownParent;  ///< relative, shown as ShownName
};

// Entries in depth-first order, a folder's entries before the folder.
void Walk(const std::string& folder, const std::string& shown, std::vector<Entry>& entries,
          Progress* progress) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(platform::sys::opendir(folder.c_str()),
                                            platform::sys::closedir);
    if (!dir) {
        // A folder that cannot be opened is passed over without a message; its own name is still
        // listed by the caller.
        return;
    }
    std::vector<std::string> names;
    while (dirent* entry = platform::sys::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    // Closed before going deeper, so that a deep tree does not hold one open descriptor per level.
    dir.reset();
    // readdir gives no fixed order; sorting makes the list the same on every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        CheckCancel(progress);
        const std::string path = folder + "/" + name;
        struct stat info {};
        // lstat sees a link as a link, so one that points to a folder is listed but not entered,
        // and a loop of links cannot trap the walk.
        if (platform::sys::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            Walk(path, shown + ShownName(name) + "/", entries, progress);
        }
        // Pushed after the recursion, which puts a folder behind everything inside it.
        entries.push_back({folder, name, shown});
        ProgressAdvance(progress, 1);
    }
}

// Gives 0 or the errno. With RENAME_NOREPLACE the kernel tests and renames in one step; a look
// beforehand would leave a gap in which a file could appear and be replaced.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    return errno;
}

// Gives an empty string on success and otherwise the message for the user, so callers test with
// empty().
std::string Rename(const std::string& from, const std::string& to, const std::string& shownTo) {
    const int error = RenameNoReplace(from, to);
    if (error == 0) {
        return {};
    }
    if (error == EEXIST) {
        return ArchiveMessages::RenameTaken(shownTo);
    }
    return ArchiveMessages::RenameFailed(ShownName(from), platform::SystemErrorText(error));
}

// The record: a first line naming it, then each rename as its two paths, each ended by
// a NUL (paths hold any byte but NUL).
constexpr std::string_view RecordHeader = "txtsplitter names 1\n";

// Replaces the whole record with the given pairs, in the order the renames were made. It reports
// no failure to its caller.
void WriteRecord(const std::vector<std::pair<std::string, std::string>>& made) {
    const FsPath record = TNameRepair::RecordPath();
    const std::string folder = record.Folder().Bytes();
    // Its folders, as far as they are missing.
    for (std::size_t slash = 1; (slash = folder.find('/', slash)) != std::string::npos; ++slash) {
        // The result is not looked at, since a folder that already stands gives an error too; if
        // one is really missing, the file below cannot be opened. The search starts at 1 to pass
        // over the root's slash.
        platform::MakeFolder(FsPath(folder.substr(0, slash)));
    }
    std::string bytes(RecordHeader);
    for (const auto& [from, to] : made) {
        bytes += from;
        // Added as a single character, because a string literal holding only a NUL would append
        // nothing.
        bytes += '\0';
        bytes += to;
        bytes += '\0';
    }
    // Written beside the record and then renamed over it, so the old record stays whole until the
    // new one is complete.
    const std::string temporary = record.Bytes() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Also true when the file could not be opened; the earlier record is then left as it was.
        // The block closes the stream before the rename.
        if (!out.flush()) {
            return;
        }
    }
    platform::sys::rename(temporary.c_str(), record.CStr());
}

}  // namespace

// Gives text that a list can show on one line. In valid UTF-8 only control characters turn into
// hex, so a line feed shows as \x0A; the GBK bytes D6 D0 show as \xD6\xD0.
std::string ShownName(std::string_view bytes) {
    // A name that is not UTF-8 as a whole is shown byte by byte beyond ASCII: pieces of it
    // that happen to form UTF-8 would only mislead.
    const bool utf8 = !platform::utf8::FirstInvalid(bytes);
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        bool valid = false;
        const std::size_t length = platform::utf8::SequenceAt(p, bytes.size(), i, code, valid);
        // The last two tests keep out DEL and the control characters from U+0080 to U+009F, which
        // are valid UTF-8 but have no visible form.
        if (valid && (utf8 || code < 0x80) && code >= 0x20 && code != 0x7F &&
            !(code >= 0x80 && code < 0xA0)) {
            shown.append(bytes.substr(i, length));
            i += length;
        } else {
            // Room for the backslash, the x, two digits and the closing NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", p[i]);
            shown += hex;
            // Moves on by one byte, not by the sequence's length, so U+0085 comes out as both its
            // bytes, \xC2\x85.
            ++i;
        }
    }
    return shown;
}

// An empty path is tested first because it gets its own message; an empty verdict means the folder
// can be used.
Verdict<NamesFocus> CheckNames(const FsPath& folder) {
    if (folder.Empty()) {
        return {Refusal<NamesFocus>{ArchiveMessages::NoNamesFolder, RefusalIcon::Information,
                                    NamesFocus::Folder}};
    }
    if (!platform::DirectoryExists(folder)) {
        return {Refusal<NamesFocus>{ArchiveMessages::FolderMissing, RefusalIcon::Information,
                                    NamesFocus::Folder}};
    }
    return {};
}

// Touches nothing on disk. Two names may mend to the same new one; that is not looked for here,
// and Apply passes over the second when it finds the name taken.
std::vector<NameChange> TNameRepair::Find(const FsPath& folder, Progress* progress) {
    std::string root = folder.Bytes();
    // Without trailing slashes the joined paths hold no "//"; a lone "/" is kept.
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    ProgressBegin(progress, ProgressUnit::Files, 0);
    std::vector<Entry> entries;
    Walk(root, "", entries, progress);
    // The names' code page, from all of them together.
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry& entry : entries) {
        names.push_back(entry.name);
    }
    // A short name can be valid in several code pages, so one choice is made for the whole tree
    // instead of name by name.
    const platform::Encoding codePage = NamesCodePage(names);
    std::vector<NameChange> changes;
    for (const Entry& entry : entries) {
        std::optional<NameRepair> repair = RepairName(entry.name, codePage);
        if (!repair || repair->utf8 == entry.name) {
            continue;
        }
        NameChange change;
        // Both paths use the parent's present name, even if the parent is to be renamed too. For a
        // folder X holding y, the list has X/y first and X after it, so X still has its old name
        // when y is renamed.
        change.from = FsPath(entry.parent + "/" + entry.name);
        change.to = FsPath(entry.parent + "/" + repair->utf8);
        change.shownFrom = entry.shownParent + ShownName(entry.name);
        change.shownTo = entry.shownParent + repair->utf8;
        change.reading = repair->reading;
        changes.push_back(std::move(change));
    }
    return changes;
}

// A refused rename does not end the run; its message is kept and the next change is tried.
NamesOutcome TNameRepair::Apply(const std::vector<NameChange>& changes, Progress* progress) {
    NamesOutcome outcome;
    std::vector<std::pair<std::string, std::string>> made;
    ProgressBegin(progress, ProgressUnit::Files, changes.size(), changes.size());
    try {
        for (const NameChange& change : changes) {
            CheckCancel(progress);
            ProgressFile(progress, change.from);
            std::string refused = Rename(change.from.Bytes(), change.to.Bytes(), change.shownTo);
            if (refused.empty()) {
                // Only renames that succeeded are recorded, as raw path bytes and not in their
                // shown form.
                made.emplace_back(change.from.Bytes(), change.to.Bytes());
                ++outcome.renamed;
            } else {
                outcome.passedOver.push_back(std::move(refused));
            }
            ProgressFileDone(progress);
        }
    } catch (const Cancelled&) {
        // The renames before the stop stand, so they are recorded before the exception goes on;
        // otherwise Undo would not know of them.
        WriteRecord(made);
        throw;
    }
    // A run that renamed nothing leaves the earlier record in place, so the run before it can
    // still be undone.
    if (!made.empty()) {
        WriteRecord(made);
    }
    return outcome;
}

// Without a record, or with one that starts differently, nothing is done and the counts stay at
// zero.
NamesOutcome TNameRepair::Undo() {
    NamesOutcome outcome;
    const FsPath record = RecordPath();
    std::ifstream in(record.Bytes(), std::ios::binary);
    if (!in) {
        return outcome;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.starts_with(RecordHeader)) {
        return outcome;
    }
    std::vector<std::pair<std::string, std::string>> made;
    std::size_t at = RecordHeader.size();
    while (at < bytes.size()) {
        const std::size_t fromEnd = bytes.find('\0', at);
        const std::size_t toEnd =
            fromEnd == std::string::npos ? std::string::npos : bytes.find('\0', fromEnd + 1);
        // A last pair without its closing NUL is dropped, and the pairs before it are still used.
        if (toEnd == std::string::npos) {
            break;
        }
        // For "ab", NUL, "cde", NUL starting at `at`, the NULs lie at +2 and +6, so the lengths
        // are 2 and 6 - 2 - 1 = 3, and the next pair starts at +7.
        made.emplace_back(bytes.substr(at, fromEnd - at),
                          bytes.substr(fromEnd + 1, toEnd - fromEnd - 1));
        at = toEnd + 1;
    }
    std::vector<std::pair<std::string, std::string>> kept;
    // Newest first: a folder was renamed after its entries, so it must get its old name back
    // before the entries' recorded paths exist again.
    for (auto change = made.rbegin(); change != made.rend(); ++change) {
        std::string refused = Rename(change->second, change->first, ShownName(change->first));
        if (refused.empty()) {
            ++outcome.renamed;
        } else {
            outcome.passedOver.push_back(std::move(refused));
            // Put in front, because the loop runs backwards; `kept` thus stays in the order the
            // renames were made, as another Undo needs it.
            kept.insert(kept.begin(), *change);
        }
    }
    if (kept.empty()) {
        platform::RemoveFile(record);
    } else {
        // What could not be taken back stays recorded, so Undo can be tried again once the old
        // names are free.
        WriteRecord(kept);
    }
    return outcome;
}

FsPath TNameRepair::RecordPath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string folder;
    // Only an absolute path is taken; a relative one would make the record depend on the current
    // directory. Empty counts as unset.
    if (cache != nullptr && cache[0] == '/') {
        folder = cache;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.cache";
    }
    return FsPath(folder + "/txtsplitter/last-names");
}

}  // namespace txt
