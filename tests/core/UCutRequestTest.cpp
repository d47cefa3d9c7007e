/*
 * Tests how a request to split a text file is checked before cutting and how the size of a part is
 * computed. The fixture builds a request over a real file and output folder in a temporary
 * directory; the tests change some of its fields, pass it to CheckCutRequest and read the verdict.
 * A refusal carries a check code, a message and the control to focus, while a pass carries the
 * part size and the trimmed paths. The checks look at the disk, so the file and folder must exist
 * before the call.
 */
#include "core/split/UCutRequest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/FileServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

class CutRequestTest : public test::TempDirTest {
protected:
    // Mode, size and count keep the defaults of CutRequest. These cut by size, with a part too
    // large for a 500 KB source, so a test that expects a pass on a source that small has to set
    // its own size or count.
    CutRequest Request(std::int64_t sourceBytes) {
        std::string path = dir.Write("novel.txt", "");
        // truncate sets the length without writing content, so even the 5 GiB source needs no
        // buffer of that size. This is EXPECT_EQ because the fatal ASSERT_EQ returns without a
        // value and does not compile in a function that returns one.
        EXPECT_EQ(truncate(path.c_str(), sourceBytes), 0);
        // An existing folder is no error here, which lets the loops below call Request repeatedly
        // in one test.
        std::filesystem::create_directories(dir / "out");
        CutRequest request;
        request.filePath = FsPath(path);
        request.folderPath = FsPath(dir / "out");
        return request;
    }
};

TEST_F(CutRequestTest, RefusesInTheDialogsOrder) {
    // The rows follow the order of the checks: source, folder, the number for the chosen mode,
    // then part against source. The first row breaks both source and folder and still expects
    // NoSource, which pins that order. The limits are exclusive: 1 and 10240 KB are refused, and
    // so are 1 and 500 parts.
    struct Case {
        const char* name;
        void (*change)(CutRequest&);
        CutCheck check;
        const char* message;
        CutFocus focus;
        CutIcon icon;
    } cases[] = {
        {"no source, no folder either",
         [](CutRequest& r) { r.filePath = FsPath(r.folderPath = FsPath("")); }, CutCheck::NoSource,
         "请先选择需要分割的文件!", CutFocus::BtnAddFile, CutIcon::Warning},
        {"source is a folder", [](CutRequest& r) { r.filePath = r.folderPath; }, CutCheck::NoSource,
         "请先选择需要分割的文件!", CutFocus::BtnAddFile, CutIcon::Warning},
        {"no folder",
         [](CutRequest& r) { r.folderPath = FsPath(r.folderPath + FsPath("/removed")); },
         CutCheck::NoFolder, "输出的文件夹不存在!", CutFocus::BtnBrowse, CutIcon::None},
        {"folder is a file", [](CutRequest& r) { r.folderPath = r.filePath; }, CutCheck::NoFolder,
         "输出的文件夹不存在!", CutFocus::BtnBrowse, CutIcon::None},
        {"size abc", [](CutRequest& r) { r.sizeText = CodePageText("abc"); }, CutCheck::SizeInvalid,
         "分割大小无效，请重新输入!", CutFocus::TxtSize, CutIcon::None},
        {"size empty", [](CutRequest& r) { r.sizeText = CodePageText(""); }, CutCheck::SizeInvalid,
         "分割大小无效，请重新输入!", CutFocus::TxtSize, CutIcon::None},
        {"size with a trailing space", [](CutRequest& r) { r.sizeText = CodePageText("12 "); },
         CutCheck::SizeInvalid, "分割大小无效，请重新输入!", CutFocus::TxtSize, CutIcon::None},
        {"size 1", [](CutRequest& r) { r.sizeText = CodePageText("1"); }, CutCheck::SizeOutOfRange,
         "分割大小应大于1KB，且小于10240KB，请重新输入!", CutFocus::TxtSize, CutIcon::None},
        {"size 10240", [](CutRequest& r) { r.sizeText = CodePageText("10240"); },
         CutCheck::SizeOutOfRange, "分割大小应大于1KB，且小于10240KB，请重新输入!",
         CutFocus::TxtSize, CutIcon::None},
        {"size -5", [](CutRequest& r) { r.sizeText = CodePageText("-5"); },
         CutCheck::SizeOutOfRange, "分割大小应大于1KB，且小于10240KB，请重新输入!",
         CutFocus::TxtSize, CutIcon::None},
        {"count x",
         [](CutRequest& r) {
             r.mode = CutMode::ByCount;
             r.countText = CodePageText("x");
         },
         CutCheck::CountInvalid, "分割份数无效，请全新输入!", CutFocus::TxtCount, CutIcon::None},
        {"count 1",
         [](CutRequest& r) {
             r.mode = CutMode::ByCount;
             r.countText = CodePageText("1");
         },
         CutCheck::CountOutOfRange, "分割份数应大于1，且小于500，请重新输入!", CutFocus::TxtCount,
         CutIcon::None},
        {"count 500",
         [](CutRequest& r) {
             r.mode = CutMode::ByCount;
             r.countText = CodePageText("500");
         },
         CutCheck::CountOutOfRange, "分割份数应大于1，且小于500，请重新输入!", CutFocus::TxtCount,
         CutIcon::None},
        {"by count, a wrong size box is not looked at",
         [](CutRequest& r) {
             // The size text is not a number, yet the verdict concerns the count of 0, so the box
             // of the inactive mode must stay unparsed.
             r.mode = CutMode::ByCount;
             r.sizeText = CodePageText("abc");
             r.countText = CodePageText("0");
         },
         CutCheck::CountOutOfRange, "分割份数应大于1，且小于500，请重新输入!", CutFocus::TxtCount,
         CutIcon::None},
        {"by size, a wrong count box is not looked at",
         [](CutRequest& r) {
             // The mode stays at its default, by size, so the unparsable count is ignored and
             // 10240 is refused for its range.
             r.countText = CodePageText("abc");
             r.sizeText = CodePageText("10240");
         },
         CutCheck::SizeOutOfRange, "分割大小应大于1KB，且小于10240KB，请重新输入!",
         CutFocus::TxtSize, CutIcon::None},
        {"500 KB of a 500 KB source", [](CutRequest&) {}, CutCheck::PartNotSmaller,
         "分割大小大于文件大小,不能分割!", CutFocus::Unchanged, CutIcon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh request per row keeps one row's change out of the next. The length matters to
        // the last row: a part equal to the source is already refused.
        CutRequest request = Request(500 * 1024);
        c.change(request);
        CutVerdict verdict = CheckCutRequest(request);
        EXPECT_EQ(verdict.check, c.check);
        EXPECT_STREQ(verdict.message, c.message);
        EXPECT_EQ(verdict.focus, c.focus);
        EXPECT_EQ(verdict.icon, c.icon);
        EXPECT_FALSE(verdict.Passed());
    }
}

TEST_F(CutRequestTest, ComputesThePartSize) {
    // By count, a part is source / count rounded half to even, plus 2 bytes: 1001 / 2 = 500.5
    // gives 500 + 2 = 502, and 1003 / 2 = 501.5 gives 502 + 2 = 504. For 4 bytes in 2 that makes 2
    // + 2 = 4, equal to the source and so refused. By size, a part is the number times 1024, where
    // a leading space is accepted and $ marks hexadecimal, so "$10" is 16 KB.
    struct Case {
        const char* name;
        std::int64_t sourceBytes;
        CutMode mode;
        const char* text;
        std::int64_t partSize;  // 0: refused as not smaller than the source
    } cases[] = {
        {"499 KB", 500 * 1024, CutMode::BySize, "499", 499 * 1024},
        {"2 KB", 500 * 1024, CutMode::BySize, "2", 2048},
        {"10239 KB", 20 << 20, CutMode::BySize, "10239", 10239 * 1024},
        {"leading space", 500 * 1024, CutMode::BySize, " 12", 12 * 1024},
        {"hexadecimal", 500 * 1024, CutMode::BySize, "$10", 16 * 1024},
        {"500.5 rounds to even", 1001, CutMode::ByCount, "2", 502},
        {"501.5 rounds to even", 1003, CutMode::ByCount, "2", 504},
        {"10 bytes in 7", 10, CutMode::ByCount, "7", 3},
        {"4 bytes in 2 is not smaller", 4, CutMode::ByCount, "2", 0},
        {"5 GiB in 2: no 32-bit limit", 5ll << 30, CutMode::ByCount, "2", (5ll << 29) + 2},
        {"5 GiB by size", 5ll << 30, CutMode::BySize, "10000", 10000 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutRequest request = Request(c.sourceBytes);
        request.mode = c.mode;
        (c.mode == CutMode::BySize ? request.sizeText : request.countText) = CodePageText(c.text);
        CutVerdict verdict = CheckCutRequest(request);
        if (c.partSize == 0) {
            EXPECT_EQ(verdict.check, CutCheck::PartNotSmaller);
            continue;
        }
        ASSERT_TRUE(verdict.Passed()) << verdict.message;
        EXPECT_EQ(verdict.partSize, c.partSize);
        // Called directly on the same request, the computation must agree with the size the
        // verdict reports.
        EXPECT_EQ(ComputePartSize(request), c.partSize);
    }
}

TEST_F(CutRequestTest, TrimsThePaths) {
    CutRequest request = Request(4096);
    std::string source = request.filePath.Bytes();
    std::string folder = request.folderPath.Bytes();
    // The added blanks, tab and line break would make both paths name nothing on disk, so a pass
    // already needs the trimming.
    request.filePath = FsPath("  " + source + "\t");
    request.folderPath = FsPath("\r\n" + folder + " ");
    // 2 KB is below the 4096-byte source; the default size would be refused and the paths could
    // not be compared.
    request.sizeText = CodePageText("2");
    CutVerdict verdict = CheckCutRequest(request);
    ASSERT_TRUE(verdict.Passed()) << verdict.message;
    EXPECT_EQ(verdict.source, source);
    EXPECT_EQ(verdict.folder, folder);
}

TEST_F(CutRequestTest, ASourceThatCannotBeOpenedIsSaidSo) {
    // A holder that still lets others read must lead to the same refusal as one that shares
    // nothing.
    for (platform::Share share : {platform::Share::Read, platform::Share::None}) {
        for (CutMode mode : {CutMode::BySize, CutMode::ByCount}) {
            // 100 KB is less than the default part size, so the by-size rounds also show that the
            // failed open is reported ahead of PartNotSmaller.
            CutRequest request = Request(100 * 1024);
            request.mode = mode;
            // The holder has to stay in scope until the check has run, since its open handle is
            // what makes the source unavailable.
            platform::File holder =
                platform::File::Open(FsPath(request.filePath), platform::Access::Read, share);
            ASSERT_TRUE(holder.IsOpen());
            CutVerdict verdict = CheckCutRequest(request);
            EXPECT_EQ(verdict.check, CutCheck::SourceUnreadable);
            EXPECT_STREQ(verdict.message,
                         "无法打开需要分割的文件，可能正被其他程序使用或没有读取权限!");
            EXPECT_EQ(verdict.focus, CutFocus::Unchanged);
        }
    }
}

}  // namespace
}  // namespace txt
