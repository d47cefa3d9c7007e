#pragma once

// A split by chapters with a folder per volume: the chapters of each volume heading that
// the list holds (and keeps ticked) go into a folder of their own, named after the volume.

#include <cstddef>
#include <cstdint>

#include "core/chapters/NovelSource.h"
#include "core/chapters/UChapterRules.h"
#include "core/common/Progress.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// Writes the chapters of `list` as TChapterCut::SplitByChapters does, but for each ticked
/// row of the volume level: it begins a folder in `folder`, numbered from 1 and padded to
/// two digits or more ("01 第一卷 风起"), that holds the volume's own text as file 0
/// (named after its heading, "0第一卷 风起.txt") and then its chapters, numbered from 1,
/// named as chapter files are (--pad pads them to the width of the folder's last number).
/// The preface and the chapters before the first volume stay in `folder`, named as ever.
/// An unticked volume row begins no folder: its text, and its chapters, stay with what
/// comes before it. A list without a ticked volume row (every list of a rule that reads no
/// levels) is split exactly as SplitByChapters splits it.
/// The files concatenated in reading order are the novel. Refuses, before writing
/// anything, a split in which a chapter file or a volume's folder would be the novel, or
/// a volume's folder would be a file; a folder that exists already is written into.
/// `progress` counts the novel's bytes and the files of every folder; a stop throws
/// Cancelled with the files written before it in place, the one being written removed,
/// and a volume's folder made for it removed again while it holds nothing.
void SplitByVolumes(NovelSource& source, const FsPath& folder, const ChapterList& list,
                    const ChapterSplitOptions& options = {}, Progress* progress = nullptr);

/// <folder> + "/" + `number` padded to `digits` + " " + the heading cleaned as a chapter
/// file's name ("out/01 第一卷 风起"); just the number when nothing of the heading is left.
FsPath MakeVolumeFolderName(const FsPath& folder, std::int32_t number, const CodePageText& heading,
                            platform::Encoding encoding, std::size_t digits);

}  // namespace txt
