// The replacement of an existing file: which way it takes (rename, or in place where a
// rename would change what the file is), what it does when another program changed the
// file meanwhile, and the batch that flushes many replacements with one wait.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "platform/files/Sys.h"
#include "tests/support/TempDir.h"

namespace txt::platform {
namespace {

using sys::Call;
using sys::Event;
using sys::Fault;
using sys::FaultScope;

// The user and group that files are given to, and that the forked child below becomes. Plain
// numbers need no entry in the user database.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

class ReplacementTest : public test::TempDirTest {};

// A stat that fails is recorded as a test failure, yet the caller still gets a structure and goes
// on with zeros in it.
struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// An access control list in the system's stored form: the owner may read and write,
// nobody may read, the group and others may read.
std::string AccessList() {
    // 2 + 2 + 4 bytes leave no padding, so the array can be appended as raw bytes. With the four
    // bytes of the version, five entries make 44 bytes.
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    // Permissions add up from read 4, write 2 and execute 1, so 6 is read and write. The kernel
    // wants the entries in this order of tags, and wants a mask as soon as a single user is named.
    // Entries that name no one carry the all-ones id.
    const Entry entries[] = {
        {0x01, 6, UINT32_MAX},  // the owner
        {0x02, 4, Nobody},      // one named user
        {0x04, 4, UINT32_MAX},  // the owning group
        {0x10, 4, UINT32_MAX},  // the mask
        {0x20, 4, UINT32_MAX},  // others
    };
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
}

// Runs a whole replacement in one call. The way it takes is reported before Commit(), so inPlace
// is set even if the write or the commit then fails. A replacement that cannot begin adds a test
// failure with its reason and leaves inPlace untouched; a failed write or commit shows only in the
// result.
bool Replace(const std::string& target, const std::string& content, bool* inPlace = nullptr) {
    ReplacementFile replacement = ReplacementFile::Begin(FsPath(target), Share::None);
    if (!replacement.IsOpen()) {
        ADD_FAILURE() << "cannot begin: " << SystemErrorText(replacement.Error());
        return false;
    }
    if (inPlace != nullptr) {
        *inPlace = replacement.InPlace();
    }
    return replacement.Content().WriteAll(content.data(), content.size()) && replacement.Commit();
}

// Each case gives the old file a property, replaces the content and looks for the property again.
// Where a new file can be given the same property a rename is expected, otherwise a write into the
// old file.
TEST_F(ReplacementTest, ARewriteKeepsWhatTheFileIs) {
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<bool(const std::string& target)> prepare;  // false: not here
        bool inPlace;
        std::function<void(const std::string& target)> check;
    } cases[] = {
        {"a plain file is renamed over, its permissions kept", false,
         [](const std::string& target) { return ::chmod(target.c_str(), 0640) == 0; }, false,
         [](const std::string& target) { EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u); }},
        {"a file with another name stays one file under both", false,
         [&](const std::string& target) {
             // The second name is made in the fixture's folder and not beside the target, so the
             // listing at the end of the loop still expects target.txt alone. Hard links cannot
             // cross file systems, so both temporary folders have to be on the same one.
             return ::link(target.c_str(), (dir / "other-name.txt").c_str()) == 0;
         },
         true,
         [&](const std::string&) {
             EXPECT_EQ(test::ReadFile(dir / "other-name.txt"), "new content");
         }},
        {"another user's set-user-id file stays theirs and set-user-id", true,
         [](const std::string& target) {
             // The owner is changed before the mode: on Linux a change of owner can clear the
             // set-user-id bit, and in the other order 04755 would be lost before the replacement
             // begins.
             return ::chown(target.c_str(), Nobody, NoGroup) == 0 &&
                    ::chmod(target.c_str(), 04755) == 0;
         },
         true,
         [](const std::string& target) {
             struct stat info = StatOf(target);
             EXPECT_EQ(info.st_uid, Nobody);
             EXPECT_EQ(info.st_gid, NoGroup);
             EXPECT_EQ(info.st_mode & 07777, 04755u);
         }},
        {"a file with extended attributes keeps them", false,
         [](const std::string& target) {
             return ::setxattr(target.c_str(), "user.origin", "scan", 4, 0) == 0;
         },
         true,
         [](const std::string& target) {
             // The attribute is stored as four bytes without an end mark. The zeros in the buffer
             // end the string for the comparison below.
             char value[16] = {};
             EXPECT_EQ(::getxattr(target.c_str(), "user.origin", value, sizeof value), 4);
             EXPECT_STREQ(value, "scan");
         }},
        {"a file with an access control list keeps it", false,
         [](const std::string& target) {
             const std::string acl = AccessList();
             return ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(),
                               0) == 0;
         },
         true,
         [](const std::string& target) {
             char value[64] = {};
             // A failed read gives -1, which is turned into an empty string below, so the
             // comparison fails instead of building a string of a huge length. The 44 bytes of the
             // list fit into the 64 of the buffer.
             ssize_t size =
                 ::getxattr(target.c_str(), "system.posix_acl_access", value, sizeof value);
             EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0),
                       AccessList());
         }},
        {"the writer's own file of another group is renamed over, its group kept", true,
         [](const std::string& target) { return ::chown(target.c_str(), 0, NoGroup) == 0; }, false,
         [](const std::string& target) { EXPECT_EQ(StatOf(target).st_gid, NoGroup); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            continue;  // needs the superuser to give the file away
        }
        test::TempDir folder;
        std::string target = folder.Write("target.txt", "old");
        if (!c.prepare(target)) {
            // errno is still that of the preparation. A case that needs no superuser may be left
            // out for ENOTSUP only; any other reason, such as a link across file systems, fails
            // the test and is not passed over in silence.
            ASSERT_TRUE(c.needsRoot || errno == ENOTSUP) << SystemErrorText(errno);
            continue;  // a file system without user attributes
        }
        // Taken after the preparation and before the replacement, to be compared with the number
        // the path leads to afterwards.
        ino_t inode = StatOf(target).st_ino;
        bool inPlace = false;
        ASSERT_TRUE(Replace(target, "new content", &inPlace));
        EXPECT_EQ(inPlace, c.inPlace);
        EXPECT_EQ(test::ReadFile(target), "new content");
        // The inode number shows which way was really taken, whatever InPlace() said: a write in
        // place keeps it, a rename brings another file and so another number. The comparison is
        // checked in both directions.
        EXPECT_EQ(StatOf(target).st_ino == inode, c.inPlace);
        c.check(target);
        // Neither way may leave a temporary file beside the target.
        EXPECT_EQ(test::ListFolder(folder.Path()), std::vector<std::string>{"target.txt"});
        ::unlink((dir / "other-name.txt").c_str());
    }
}

// A writable file in a folder its user may not write: a rename cannot be made, a write in
// place can. Run as another user than the superuser, who may write any folder.
TEST_F(ReplacementTest, AWritableFileInAFolderThatTakesNoNewFileIsRewrittenInPlace) {
    // Giving a file away and becoming another user both take the superuser's rights.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs the superuser to run a part as another user";
    }
    // The other user has to pass through this folder to reach the target, so it must be open to
    // enter for everyone.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    std::string folder = dir / "locked";
    // Mode 0755 with the superuser as owner: the other user may enter and read the folder but
    // cannot create or rename anything in it, while the target itself is given to that user below.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::string target = folder + "/novel.txt";
    test::WriteFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), Nobody, NoGroup), 0);
    ino_t inode = StatOf(target).st_ino;
    // The rights are given up in a child, so the test process stays the superuser and can clean
    // up. The child reports through its exit code only, since a failed expectation recorded there
    // would be lost with its memory. It leaves by _exit(), which runs no destructors or exit
    // handlers inherited from the parent.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group goes first: once the user id is given up, the child may no longer change its
    // group. All three ids of each kind are set, so none is left from which the superuser's rights
    // could be taken back.
    if (child == 0) {
        // Exit codes: 0 in place and written, 1 otherwise.
        if (setresgid(NoGroup, NoGroup, NoGroup) != 0 || setresuid(Nobody, Nobody, Nobody) != 0) {
            // A code of its own tells a failed change of user apart from a failed rewrite.
            _exit(2);
        }
        ReplacementFile replacement = ReplacementFile::Begin(FsPath(target), Share::None);
        // The steps run in order and stop at the first that fails, so nothing is written unless
        // the replacement has chosen to write in place.
        bool done = replacement.IsOpen() && replacement.InPlace() &&
                    replacement.Content().WriteAll("new", 3) && replacement.Commit();
        _exit(done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFile(target), "new");
    // The same inode number and the same owner show that the old file was written into, not
    // exchanged for one made by the child.
    EXPECT_EQ(StatOf(target).st_ino, inode);
    EXPECT_EQ(StatOf(target).st_uid, Nobody);
}

TEST_F(ReplacementTest, AFailedWriteInPlacePutsTheOldContentBack) {
    // These 27 bytes lie between the new contents in length: 5000 would make the file longer, the
    // 5 of "short" and the 11 of "new content" shorter. Putting the old content back therefore has
    // to restore the length as well as the bytes.
    const std::string old = "the old content, kept whole";
    struct Case {
        const char* name;
        Fault fault;
        std::string content;
    } cases[] = {
        // The first copy through the target's path reads the old content aside; the
        // second writes the new one.
        {"the disk fills while the new content is written",
         {.call = Call::CopyFileRange, .error = ENOSPC, .nth = 2, .path = "target.txt"},
         std::string(5000, 'n')},
        {"the file cannot be cut to the new length",
         {.call = Call::Ftruncate, .error = EIO, .path = "target.txt"},
         "short"},
        {"the flush fails",
         {.call = Call::Fsync, .error = EIO, .path = "target.txt"},
         "new content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = dir.Write("target.txt", old);
        std::string other = dir / "other.txt";
        // The second name makes the replacement write in place, and shows later that both names
        // still lead to the old content.
        ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
        {
            FaultScope scope{c.fault};  // from the start: it knows the target's handles
            ReplacementFile replacement = ReplacementFile::Begin(FsPath(target), Share::None);
            ASSERT_TRUE(replacement.IsOpen());
            ASSERT_TRUE(replacement.InPlace());
            ASSERT_TRUE(replacement.Content().WriteAll(c.content.data(), c.content.size()));
            // WriteAll() has succeeded by now even for the full disk: the new content is kept
            // apart, and the target is written only in Commit().
            EXPECT_FALSE(replacement.Commit());
            // The error is that of the step that failed, not of anything done afterwards to
            // restore the file.
            EXPECT_EQ(replacement.Error(), c.fault.error);
            // A fault strikes a single use unless told otherwise, so the calls that put the old
            // content back are really made, even where they are of the same kind.
            EXPECT_EQ(scope.Hits(), 1);
        }
        EXPECT_EQ(test::ReadFile(target), old);
        EXPECT_EQ(test::ReadFile(other), old);
        EXPECT_EQ(test::ListFolder(dir.Path()),
                  (std::vector<std::string>{"other.txt", "target.txt"}));
        ::unlink(other.c_str());
        ::unlink(target.c_str());
    }
}

// Each change by another program is tried against both ways of replacing, and in both the other
// program's result has to win.
TEST_F(ReplacementTest, ARewriteStopsWhenAnotherProgramChangedTheFileMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(const std::string& target)> meanwhile;
        const char* left;  // the target's content afterwards; nullptr: no target
    } cases[] = {
        {"appended to",
         [](const std::string& target) { std::ofstream(target, std::ios::app) << " more"; },
         "old more"},
        {"written over at the same length",
         [](const std::string& target) {
             // Opening for reading and writing does not cut the file. It stays three bytes long,
             // so a comparison of lengths alone would miss this change.
             std::fstream file(target, std::ios::in | std::ios::out);
             file << "OLD";
         },
         "OLD"},
        {"deleted", [](const std::string& target) { ::unlink(target.c_str()); }, nullptr},
        {"replaced by another file",
         [&](const std::string& target) {
             // The path now leads to a different file, although the one that was there at Begin()
             // may be unchanged; in the linked run it lives on under its second name.
             test::WriteFile(dir / "theirs", "theirs");
             ::rename((dir / "theirs").c_str(), target.c_str());
         },
         "theirs"},
    };
    for (bool linked : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (linked ? ", in place" : ", by rename"));
            std::string target = dir.Write("target.txt", "old");
            if (linked) {
                ASSERT_EQ(::link(target.c_str(), (dir / "link").c_str()), 0);
            }
            {
                // The replacement lives in a block of its own, so it is gone before the folder is
                // listed below.
                ReplacementFile replacement = ReplacementFile::Begin(FsPath(target), Share::None);
                ASSERT_TRUE(replacement.IsOpen());
                EXPECT_EQ(replacement.InPlace(), linked);
                ASSERT_TRUE(replacement.Content().WriteAll("new", 3));
                // The change falls between the writing of the new content and Commit(), so a check
                // made in Begin() alone cannot find it.
                c.meanwhile(target);
                EXPECT_FALSE(replacement.Commit());
                EXPECT_EQ(replacement.Error(), ReplacementFile::ChangedMeanwhile);
            }
            if (c.left == nullptr) {
                // A deleted target stays deleted: the refused replacement must not bring the file
                // back.
                EXPECT_EQ(KindOf(FsPath(target)), PathKind::Missing);
            } else {
                EXPECT_EQ(test::ReadFile(target), c.left);
            }
            ::unlink((dir / "link").c_str());
            // The second name has just been removed, so the target alone may be left, or nothing
            // where it was deleted. A forgotten temporary file would make the count one too high.
            EXPECT_EQ(test::ListFolder(dir.Path()).size(), c.left == nullptr ? 0u : 1u);
            ::unlink(target.c_str());
        }
    }
}

// The identity handed to Begin() moves the start of the check back to the moment of reading, so a
// change between reading and Begin() is found too.
TEST_F(ReplacementTest, ARewriteOfWhatWasReadIsRefusedWhenTheFileChangedSince) {
    std::string target = dir.Write("target.txt", "old");
    File read = File::Open(FsPath(target), Access::Read, Share::Read);
    // Taken from the open handle and not from the path, so it describes the very file that was
    // read.
    std::optional<FileIdentity> identity = IdentityOf(read);
    ASSERT_TRUE(identity);
    read.Close();
    std::ofstream(target, std::ios::app) << " more";
    ReplacementFile replacement = ReplacementFile::Begin(FsPath(target), Share::None, identity);
    // The refusal comes at once, before a content is accepted, and the target keeps the eight
    // bytes the other program left.
    EXPECT_FALSE(replacement.IsOpen());
    EXPECT_EQ(replacement.Error(), ReplacementFile::ChangedMeanwhile);
    EXPECT_EQ(test::ReadFile(target), "old more");
    EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"target.txt"});
}

TEST_F(ReplacementTest, ALinkToNoFileGivesWayToTheNewFileAndANewTargetToAnotherProgramsFile) {
    std::string link = dir / "link.txt";
    // The link's target, missing.txt, is never made, so the link leads nowhere.
    ASSERT_EQ(::symlink("missing.txt", link.c_str()), 0);
    ASSERT_TRUE(Replace(link, "new"));
    struct stat info {};
    // lstat() looks at the name itself; stat() would follow a link and could not tell that the
    // link has been replaced by a regular file.
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(test::ReadFile(link), "new");

    std::string target = dir / "new.txt";
    ReplacementFile replacement = ReplacementFile::Begin(FsPath(target), Share::None);
    ASSERT_TRUE(replacement.IsOpen());
    ASSERT_TRUE(replacement.Content().WriteAll("ours", 4));
    // The target did not exist at Begin(), so there is no earlier file to compare with. Commit()
    // still has to notice that the name has been taken and must not write over it.
    test::WriteFile(target, "theirs");
    EXPECT_FALSE(replacement.Commit());
    EXPECT_EQ(replacement.Error(), ReplacementFile::ChangedMeanwhile);
    EXPECT_EQ(test::ReadFile(target), "theirs");
}

// ---------------------------------------------------------------- batches

std::vector<std::string> Targets(const test::TempDir& dir, int count) {
    std::vector<std::string> targets;
    for (int i = 0; i < count; ++i) {
        // Counting from 10 gives the names two digits each, f10.txt onwards, so that up to 90 of
        // them sort in the order they were made.
        targets.push_back(dir.Write("f" + std::to_string(10 + i) + ".txt", "old"));
    }
    return targets;
}

// Hands over a replacement that has its content but is not committed; the batch it is moved into
// finishes it. The checks do not stop the test, as the fatal ones of the test library cannot be
// used in a function that returns a value.
ReplacementFile Written(const std::string& target, const std::string& content) {
    ReplacementFile replacement = ReplacementFile::Begin(FsPath(target), Share::None);
    EXPECT_TRUE(replacement.IsOpen());
    EXPECT_TRUE(replacement.Content().WriteAll(content.data(), content.size()));
    return replacement;
}

TEST_F(ReplacementTest, ABatchFlushesEveryContentBeforeItsRenameAndBoundsWhatIsPending) {
    struct Case {
        const char* name;
        std::size_t maxFiles;
        std::int64_t maxBytes;
        // How many temporary files may exist at the same moment. With 1000 bytes each, the third
        // brings the total to 3000, past the bound of 2500, so three are pending before the group
        // is put in place; a bound is reached or passed, not kept below.
        std::size_t mostPending;
    } cases[] = {
        {"bound by count", 4, 1 << 20, 4},
        {"bound by bytes", 100, 2500, 3},  // 1000 bytes each
        {"one at a time", 1, 1 << 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        std::vector<std::string> targets = Targets(folder, 10);
        // The first is rewritten in place, its content flushed as it is written.
        ASSERT_EQ(::link(targets[0].c_str(), (folder / "link").c_str()), 0);
        FaultScope scope;
        {
            ReplacementBatch batch(c.maxFiles, c.maxBytes);
            for (const std::string& target : targets) {
                ASSERT_TRUE(batch.Add(Written(target, std::string(1000, 'n'))));
            }
            // Full groups have already been put in place while files were being added, or the
            // bounds on pending files could not hold. This call finishes the rest, and Done() then
            // counts all ten, the one written in place included.
            ASSERT_TRUE(batch.PutInPlace());
            EXPECT_EQ(batch.Done(), targets.size());
        }
        std::vector<Event> events = scope.Events();
        // A content is on the disk once its data has been waited for (its second
        // sync_file_range: the first only starts it) and a flush has followed.
        std::map<std::string, int> writeBacks;  // temporary file -> sync_file_range calls
        std::set<std::string> waited;           // waited for, no flush since
        std::set<std::string> durable;
        std::set<std::string> open;  // temporary files made and not yet renamed
        std::size_t mostOpen = 0;
        std::vector<std::string> renamed;
        // The recorded calls are replayed in order, and the sets follow the state of each
        // temporary file from its making to its rename.
        for (const Event& event : events) {
            if (event.call == Call::MakeTemp) {
                open.insert(event.path);
                mostOpen = std::max(mostOpen, open.size());
            } else if (event.call == Call::SyncFileRange && event.result == 0 &&
                       ++writeBacks[event.path] == 2) {
                waited.insert(event.path);
            } else if (event.call == Call::Fsync && event.result == 0) {
                // One flush counts for every content waited for before it and for the file it was
                // called on; this is how a group gets by with a single wait. The set is emptied
                // then, because a content waited for later needs a later flush.
                durable.insert(waited.begin(), waited.end());
                durable.insert(event.path);
                waited.clear();
            } else if (event.call == Call::Rename) {
                // The rule the batch has to keep: a rename before the flush could leave the
                // target's name on an incomplete content after a power failure.
                EXPECT_EQ(durable.count(event.path), 1u) << event.path << " renamed unflushed";
                open.erase(event.path);
                renamed.push_back(event.to);
            }
        }
        // The renames follow the order of adding. The first target is missing from them because it
        // was written in place.
        EXPECT_EQ(renamed, std::vector<std::string>(targets.begin() + 1, targets.end()));
        EXPECT_EQ(test::ReadFile(folder / "link"), std::string(1000, 'n'));
        EXPECT_EQ(mostOpen, c.mostPending);
        for (const std::string& target : targets) {
            EXPECT_EQ(test::ReadFile(target), std::string(1000, 'n'));
        }
        // The ten targets and the extra link, with no temporary file left.
        EXPECT_EQ(test::ListFolder(folder.Path()).size(), targets.size() + 1);
    }
}

TEST_F(ReplacementTest, AFailureInABatchLeavesTheFilesBeforeItNewAndTheRestOld) {
    struct Case {
        const char* name;
        Fault fault;
        // The number of targets finished before the failure, and so also the index of the one that
        // failed: with two done, targets[2] is named.
        std::size_t done;
    } cases[] = {
        // The contents' write-back started when they were added, before the faults.
        {"the third content cannot be written out",
         {.call = Call::SyncFileRange, .error = EIO, .nth = 3},
         2},
        {"the fourth rename fails", {.call = Call::Rename, .error = ENOSPC, .nth = 4}, 3},
        {"the flush of the group fails", {.call = Call::Fsync, .error = EIO}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        std::vector<std::string> targets = Targets(folder, 6);
        // The bound of ten is above the six targets, so adding puts none of them in place and
        // PutInPlace() has the whole group before it.
        ReplacementBatch batch(10);
        for (const std::string& target : targets) {
            ASSERT_TRUE(batch.Add(Written(target, "new")));
        }
        // Opened after the adding, so nth counts only the calls that PutInPlace() makes.
        FaultScope scope{c.fault};
        EXPECT_FALSE(batch.PutInPlace());
        EXPECT_EQ(batch.Done(), c.done);
        EXPECT_EQ(batch.Error(), c.fault.error);
        EXPECT_EQ(batch.FailedTarget(), targets[c.done]);
        // With done at 3, files 0 to 2 hold the new content and files 3 to 5 the old one; none is
        // left in between.
        for (std::size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(test::ReadFile(targets[i]), i < c.done ? "new" : "old") << i;
        }
        // The batch still exists here, so the temporary files of the targets not reached were
        // removed by the failure itself and do not wait for its destructor.
        EXPECT_EQ(test::ListFolder(folder.Path()).size(), targets.size());
    }
}

}  // namespace
}  // namespace txt::platform
