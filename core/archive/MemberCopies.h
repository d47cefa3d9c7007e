#pragma once

// The text members of an archive, for the tools that read novels: an archive given where a
// novel or a list of files is asked for stands for its .txt members, each read through a
// private copy (a folder only its user may enter, removed with the copies), since the
// tools read files. The archive itself is never written.

#include <string>
#include <vector>

#include "core/archive/ZipArchive.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// A member a reading tool takes: a plain file whose name ends in ".txt" (in any case),
/// not encrypted.
struct TextMember {
    const ArchiveMember* member = nullptr;
    std::string name;  ///< its path in the archive, UTF-8 as meant
    /// The last part of the name ("第一卷.txt" of "小说/第一卷.txt").
    std::string FileName() const;
};

enum class MemberOrder { Archive, Natural };

/// The archive's text members, in the archive's order or in natural order of their names
/// ("2.txt" before "10.txt").
std::vector<TextMember> TextMembers(const ZipArchive& archive,
                                    MemberOrder order = MemberOrder::Archive);

/// Private copies of members, removed when this goes (or at Clear).
class MemberCopies {
public:
    MemberCopies();
    ~MemberCopies();
    MemberCopies(const MemberCopies&) = delete;
    MemberCopies& operator=(const MemberCopies&) = delete;

    /// Copies `member` of `archive` under its own file name into a folder of its own (two
    /// members may share a name) and gives the copy's path. A member that would inflate
    /// like a bomb is refused before anything is written; a member that cannot be read
    /// leaves no copy. Both raise TxtError naming the archive and the member.
    FsPath Copy(const ZipArchive& archive, const TextMember& member);

    /// Removes every copy made, and the private folder.
    void Clear();

private:
    std::string folder_;
    std::vector<std::string> made_;  ///< files and folders made, in order
};

}  // namespace txt
