#include "core/chapters/VolumeFolders.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/chapters/ChapterMessages.h"
#include "core/chapters/ChapterSink.h"
#include "core/chapters/UChapterCut.h"
#include "core/common/Errors.h"
#include "core/files/NewFileWriter.h"
#include "core/files/NumberedFileName.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileServices.h"
#include "platform/files/MappingGuard.h"

namespace txt {

namespace {

// The digits of the last of `count` numbers counted from `first`; 0 for none.
std::size_t DigitsOfLast(std::size_t count, std::size_t first) {
    return count == 0 ? 0 : std::to_string(count - 1 + first).size();
}

// The folder that a split writes into: the top folder, or a volume's.
struct Group {
    Group(FsPath folder, bool volume) : folder(std::move(folder)), volume(volume) {}

    FsPath folder;
    bool volume;
    std::size_t files = 0;                // the files written into it
    std::size_t digits = 0;               // of its file numbers
    std::vector<std::string> novelNames;  // the names the novel stands under in it
    UniqueNames names;                    // the names given in it
};

// The folders of chapter files: each ticked volume row begins a folder of its own, which
// holds its files numbered from 0 (the volume's text), the top folder those before the
// first volume, numbered from 0 as a split without volumes numbers them. Each folder's
// files are written as the top folder's are (NewFileWriter), one folder after another.
class VolumeSink : public ChapterSink {
public:
    VolumeSink(const FsPath& folder, platform::Encoding encoding, bool pad, Progress* progress)
        : folder_(folder), encoding_(encoding), pad_(pad), progress_(progress) {}

    ~VolumeSink() override {
        // A stop or a failure: the files put in place stay, a volume's folder made for
        // files that never came goes again.
        writer_.reset();
        if (!finished_ && made_) {
            platform::RemoveEmptyFolder(*made_);
        }
    }

    void Begin(NovelSource& source, const ChapterPartWalk& walk) override {
        // Folders and numbers are planned from every part first; a volume split always
        // comes from a list, so the walk costs no pass over the novel.
        std::vector<ChapterPart> parts;
        walk([&](const ChapterPart& part) { parts.push_back(part); });
        Plan(parts);
        Check(source, parts);
        std::size_t files = 0;
        for (const Group& group : groups_) {
            files += group.files;
        }
        ProgressBegin(progress_, ProgressUnit::Bytes, source.Text().size(), files);
        source_ = &source;
        text_ = source.Text();
        Open(0);
    }

    void Add(const ChapterPart& part, std::string_view) override {
        const std::size_t at = next_++;
        if (part.Ticked) {
            Flush();
            if (groupOf_[at] != current_) {
                Open(groupOf_[at]);
            }
            name_ = NameOf(part, at, groups_[groupOf_[at]].names);
            begin_ = part.Begin;
        }
        end_ = part.End;
    }

    void Finish() override {
        Flush();
        writer_->Finish();
        finished_ = true;
    }

private:
    // Which folder each part goes to and its number there.
    void Plan(const std::vector<ChapterPart>& parts) {
        groups_.emplace_back(folder_, false);
        std::vector<std::size_t> volumes;  // the part that begins each volume
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const ChapterPart& part = parts[i];
            if (part.Ticked && !part.Preface && part.Level == ChapterLevel::Volume) {
                volumes.push_back(i);
                groups_.emplace_back(FsPath(), true);
            }
            groupOf_.push_back(groups_.size() - 1);
            numberOf_.push_back(static_cast<std::int32_t>(groups_.back().files));
            groups_.back().files += part.Ticked;
        }
        const std::size_t volumeDigits = std::max<std::size_t>(2, DigitsOfLast(volumes.size(), 1));
        for (std::size_t v = 0; v < volumes.size(); ++v) {
            groups_[v + 1].folder = MakeVolumeFolderName(folder_, static_cast<std::int32_t>(v + 1),
                                                         CodePageText(parts[volumes[v]].Heading),
                                                         encoding_, volumeDigits);
        }
        for (Group& group : groups_) {
            group.digits = pad_ ? DigitsOfLast(group.files, 0) : 0;
        }
        // The volumes' folders stand among the top folder's files, under names of their own.
        for (std::size_t v = 1; v < groups_.size(); ++v) {
            groups_[v].folder = groups_[0].names.TakeAlways(std::move(groups_[v].folder));
        }
    }

    // Nothing is written over the novel, and every volume's folder can be one.
    void Check(NovelSource& source, const std::vector<ChapterPart>& parts) {
        const FsPath ownName = platform::ExtractFileName(source.Path());
        for (Group& group : groups_) {
            if (group.volume) {
                const platform::PathKind kind = platform::KindOf(group.folder);
                if (kind == platform::PathKind::Missing) {
                    continue;
                }
                if (kind == platform::PathKind::Regular &&
                    platform::SameFile(group.folder, source.Path())) {
                    throw TxtError(ChapterMessages::ChapterIsNovel);
                }
                if (kind != platform::PathKind::Folder) {
                    RaiseCannotCreate(group.folder, EEXIST);
                }
            }
            group.novelNames =
                platform::NamesOfFileIn(group.folder, source.Handle(), ownName.View());
        }
        // Every name is made as the writing will make it (a name given twice takes a suffix),
        // on copies of the names given so far.
        std::vector<UniqueNames> given;
        for (const Group& group : groups_) {
            given.push_back(group.names);
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Group& group = groups_[groupOf_[i]];
            if (!parts[i].Ticked) {
                continue;
            }
            const FsPath name = NameOf(parts[i], i, given[groupOf_[i]]).FileName();
            if (group.novelNames.empty()) {
                continue;
            }
            if (std::find(group.novelNames.begin(), group.novelNames.end(), name.Bytes()) !=
                group.novelNames.end()) {
                throw TxtError(ChapterMessages::ChapterIsNovel);
            }
        }
    }

    FsPath NameOf(const ChapterPart& part, std::size_t at, UniqueNames& names) const {
        const Group& group = groups_[groupOf_[at]];
        return names.Take(
            TChapterCut::MakeChapterFileNameIn(group.folder, numberOf_[at],
                                               CodePageText(part.Heading), encoding_, group.digits),
            PaddedNumber(numberOf_[at], group.digits).size());
    }

    // Puts the files of the folder before in place, then writes into group `at`'s folder,
    // made when it is missing.
    void Open(std::size_t at) {
        if (writer_) {
            writer_->Finish();
            writer_.reset();
        }
        current_ = at;
        const Group& group = groups_[at];
        if (group.volume && !platform::DirectoryExists(group.folder)) {
            if (const int error = platform::MakeFolder(group.folder); error != 0) {
                RaiseCannotCreate(group.folder, error);
            }
            made_ = group.folder;
        }
        NovelSource& source = *source_;
        writer_.emplace(group.folder, progress_, [&source](std::string_view bytes) {
            if (!platform::MappedBytesIntact(bytes) || !source.Intact()) {
                RaiseChangedWhileRead(source.Path());
            }
        });
    }

    void Flush() {
        if (name_) {
            writer_->Add(std::move(*name_), text_.substr(begin_, end_ - begin_));
            name_.reset();
        }
    }

    FsPath folder_;
    platform::Encoding encoding_;
    bool pad_;
    Progress* progress_;
    std::vector<Group> groups_;           // the top folder first, then each volume's
    std::vector<std::size_t> groupOf_;    // of each part
    std::vector<std::int32_t> numberOf_;  // of each part in its folder
    NovelSource* source_ = nullptr;
    std::string_view text_;
    std::optional<NewFileWriter> writer_;
    std::size_t current_ = 0;  // the group written into
    std::size_t next_ = 0;     // the part Add takes next
    std::optional<FsPath> name_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::optional<FsPath> made_;  // the last volume's folder this split made
    bool finished_ = false;
};

}  // namespace

FsPath MakeVolumeFolderName(const FsPath& folder, std::int32_t number, const CodePageText& heading,
                            platform::Encoding encoding, std::size_t digits) {
    // The heading as a chapter file "0<name>.txt" is named after it, cleaned the same way.
    const std::string file =
        TChapterCut::MakeChapterFileNameIn(folder, 0, heading, encoding).FileName().Bytes();
    const std::string name = file.substr(1, file.size() - 1 - std::string_view(".txt").size());
    const std::string padded = PaddedNumber(number, digits);
    if (name.empty()) {
        return NumberedFileName(folder, {{padded}});
    }
    return NumberedFileName(folder, {{padded}, {" "}, {name, true}});
}

void SplitByVolumes(NovelSource& source, const FsPath& folder, const ChapterList& list,
                    const ChapterSplitOptions& options, Progress* progress) {
    const bool volumes =
        std::any_of(list.Entries.begin(), list.Entries.end(), [](const ChapterEntry& entry) {
            return entry.Ticked && entry.Level == ChapterLevel::Volume;
        });
    if (!volumes) {
        TChapterCut::SplitByChapters(source, folder, list, options, progress);
        return;
    }
    VolumeSink sink(folder, list.Rule.Encoding(), options.PadNumbers, progress);
    SendChapters(source, list, sink);
}

}  // namespace txt
