/*
 * Turns the typed inputs of a split into a verdict: the first refusal, or the values the split
 * runs with. CheckCutRequest tests the paths, then the number of the chosen mode, and only then
 * calls ComputePartSize, which parses the same text again and relies on those tests for a usable
 * number. Nothing is kept between calls, so the source's size is read afresh each time.
 */
#include "core/split/UCutRequest.h"

#include <cmath>

#include "core/common/UUtils.h"
#include "core/encodings/TextEncodings.h"
#include "platform/files/Paths.h"
#include "platform/text/WholeNumber.h"

namespace txt {

namespace {

CutVerdict Refuse(CutCheck check, const char* message, CutFocus focus,
                  CutIcon icon = CutIcon::None) {
    CutVerdict verdict;
    verdict.check = check;
    verdict.message = message;
    verdict.focus = focus;
    verdict.icon = icon;
    return verdict;
}

}  // namespace

std::int64_t SourceFileSize(const FsPath& path) {
    return TUtils::FileSizeOf(path);
}

std::int64_t ComputePartSize(const CutRequest& request) {
    if (request.mode == CutMode::ByCount) {
        std::int32_t count = platform::StrToIntDef(request.countText.View(), -1);
        std::int64_t size = SourceFileSize(FsPath(TrimText(request.filePath.View())));
        if (count == 0) {
            return -1;  // never reaches the split: the count check refuses 0
        }
        // nearbyint rounds in the current mode, which is round-to-nearest, ties to even.
        double share = std::nearbyint(static_cast<double>(size) / count);
        // The 2 extra bytes make up for a share rounded down: 1000 bytes in 3 give 333 + 2 = 335,
        // where 333 would leave one byte for a fourth part.
        return static_cast<std::int64_t>(share) + 2;
    }
    // Widened before the multiplication, so that a large typed number cannot overflow 32 bits; 500
    // gives 512000.
    return static_cast<std::int64_t>(platform::StrToIntDef(request.sizeText.View(), -1)) * 1024;
}

CutVerdict CheckCutRequest(const CutRequest& request) {
    FsPath source(TrimText(request.filePath.View()));
    FsPath folder(TrimText(request.folderPath.View()));
    if (!platform::FileExists(source)) {
        return Refuse(CutCheck::NoSource, CutMessages::NoSource, CutFocus::BtnAddFile,
                      CutIcon::Warning);
    }
    if (!platform::DirectoryExists(folder)) {
        return Refuse(CutCheck::NoFolder, CutMessages::NoFolder, CutFocus::BtnBrowse);
    }
    std::int32_t number = 0;
    if (request.mode == CutMode::BySize) {
        if (!platform::TryStrToInt(request.sizeText.View(), number)) {
            return Refuse(CutCheck::SizeInvalid, CutMessages::SizeInvalid, CutFocus::TxtSize);
        }
        if (number < 2 || number > 10239) {
            return Refuse(CutCheck::SizeOutOfRange, CutMessages::SizeOutOfRange, CutFocus::TxtSize);
        }
    } else {
        if (!platform::TryStrToInt(request.countText.View(), number)) {
            return Refuse(CutCheck::CountInvalid, CutMessages::CountInvalid, CutFocus::TxtCount);
        }
        if (number < 2 || number > 499) {
            return Refuse(CutCheck::CountOutOfRange, CutMessages::CountOutOfRange,
                          CutFocus::TxtCount);
        }
    }
    std::int64_t partSize = ComputePartSize(request);
    std::int64_t sourceSize = SourceFileSize(source);
    // Must come before the comparison below: any part size here exceeds -1, so an unreadable
    // source would be refused as too small.
    if (sourceSize == -1) {
        // Held open without sharing elsewhere, or no read permission: say so, whatever
        // the size of the file.
        return Refuse(CutCheck::SourceUnreadable, CutMessages::SourceUnreadable,
                      CutFocus::Unchanged);
    }
    // Equality is refused too: by count, 3 bytes in 3 give 1 + 2 = 3, not below the source size.
    if (!(partSize < sourceSize)) {
        return Refuse(CutCheck::PartNotSmaller, CutMessages::PartNotSmaller, CutFocus::Unchanged);
    }
    CutVerdict verdict;
    verdict.source = std::move(source);
    verdict.folder = std::move(folder);
    verdict.partSize = partSize;
    // Reads the path from the verdict, since `source` has been moved from.
    verdict.reading = ResolveDetection(verdict.source, request.encoding);
    verdict.encoding = verdict.reading.encoding;
    return verdict;
}

}  // namespace txt
