#pragma once

// Every text the EPUB tool shows, for its dialog and the command line (txtsplitter-cli
// epub): the refusals of its checks, then what it ends with (UTF-8).

#include <cstddef>
#include <string>
#include <string_view>

namespace txt::BookMessages {

inline constexpr const char* NoNovel = "请先选择要生成EPUB的小说文件！";
/// A novel named that is no file.
inline std::string NovelMissing(std::string_view path) {
    return "小说文件\"" + std::string(path) + "\"不存在！";
}
/// A cover that cannot be read.
inline std::string CoverMissing(std::string_view path) {
    return "封面图片\"" + std::string(path) + "\"不能打开！";
}
/// A cover that is neither a JPEG nor a PNG image (by its first bytes).
inline constexpr const char* CoverNotImage = "封面图片只能是JPEG或PNG格式的图片！";
/// The folder the book is to be written in does not exist (the split's text).
inline constexpr const char* NoFolder = "输出的文件夹不存在!";
/// The book would be written over one of its novels.
inline constexpr const char* BookIsNovel = "EPUB文件不能与小说文件同名，不能覆盖小说文件!";
/// One book was written.
inline constexpr const char* Made = "恭喜，EPUB电子书生成完成！";
/// Several books were written.
inline std::string MadeMany(std::size_t books) {
    return "恭喜，已生成 " + std::to_string(books) + " 本EPUB电子书！";
}
/// After a stop (see CancelledMessage).
inline constexpr const char* Cancelled = "已取消：已完成 %done/%total 本电子书，其余未生成。";

}  // namespace txt::BookMessages
