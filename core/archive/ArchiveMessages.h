/*
 * Holds the fixed texts as constants and builds the variable ones with small functions that put
 * names, counts and reasons into a sentence. The functions only format: they test nothing, so the
 * caller must have established what the sentence claims. Each returns a string of its own, so the
 * views passed in need to live only until the call returns.
 */
#pragma once

// Every text the archive tools (extract, names) show, in their dialogs and on the command
// line, in one place (UTF-8). Names of members and files are shown in UTF-8 as they were
// meant.

#include <cstddef>
#include <string>
#include <string_view>

namespace txt::ArchiveMessages {

inline constexpr const char* NoArchive = "请先选择压缩文件！";
inline constexpr const char* NoFolder = "请先选择保存到的文件夹！";
inline constexpr const char* FolderMissing = "输出的文件夹不存在!";
inline constexpr const char* NoNamesFolder = "请先选择文件夹！";
inline constexpr const char* NoRepairs = "没有需要修正的文件名。";
// The markers %done and %total are plain text, not printf formats, and nothing here fills them in;
// whoever shows the text has to replace both. The sentence also promises that the half-written
// file is gone, so it belongs after that cleanup.
inline constexpr const char* ExtractCancelled =
    "已取消：已完成 %done/%total 个文件，正在写的文件未留下。";
inline constexpr const char* NamesCancelled = "已取消：已改名 %done/%total 个，其余名称未改动。";
/// A rewriting tool given a member of an archive.
inline constexpr const char* MemberReadOnly = "压缩文件中的文件只能读取，不能修改；请先解压：";

// Copies the text between two quotes without escaping, so a quote inside a name appears as it is.
inline std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

inline std::string Unreadable(std::string_view archive, std::string_view why) {
    return "压缩文件 " + Quoted(archive) + " 已损坏或不完整，无法读取（" + std::string(why) + "）";
}
inline std::string MemberUnreadable(std::string_view archive, std::string_view member,
                                    std::string_view why) {
    return "压缩文件 " + Quoted(archive) + " 中的 " + Quoted(member) + " 无法读取（" +
           std::string(why) + "）";
}
inline std::string SizeMismatch(std::string_view archive, std::string_view member) {
    return "压缩文件 " + Quoted(archive) + " 中的 " + Quoted(member) +
           " 解压后的大小与压缩文件所记不符，已停止";
}
/// Refusals of members, before anything is written; one line per member.
inline std::string OutsideFolder(std::string_view member) {
    return "成员 " + Quoted(member) + " 会写到目标文件夹之外（../ 或绝对路径），已拒绝";
}
inline std::string LinkMember(std::string_view member) {
    return "成员 " + Quoted(member) + " 是符号链接，已拒绝";
}
inline std::string SpecialMember(std::string_view member) {
    return "成员 " + Quoted(member) + " 不是普通文件，已拒绝";
}
inline std::string EncryptedMember(std::string_view member) {
    return "成员 " + Quoted(member) + " 已加密，不能解压";
}
// The ratio is a whole number and the text adds ":1" itself: 250 shows as "250:1".
inline std::string BombMember(std::string_view member, unsigned long long ratio) {
    return "成员 " + Quoted(member) + " 解压后过大（压缩比 " + std::to_string(ratio) +
           ":1），疑为压缩炸弹，已拒绝";
}
// Takes mebibytes, not bytes, so the caller divides first: 1,610,612,736 bytes are passed as 1536.
inline std::string BombArchive(unsigned long long mebibytes) {
    return "压缩文件解压后共 " + std::to_string(mebibytes) + " MB，超过上限，疑为压缩炸弹，已拒绝";
}
inline std::string DuplicateMember(std::string_view member) {
    return "成员 " + Quoted(member) + " 在压缩文件中重复出现，已拒绝";
}
inline std::string TargetExists(std::string_view path) {
    return "目标 " + Quoted(path) + " 已存在，未覆盖";
}
inline std::string NotAFolder(std::string_view path) {
    return "目标 " + Quoted(path) + " 不是文件夹（或是符号链接），已拒绝";
}
// States that no file was written, so it fits only a refusal made before the first write.
inline std::string Refused(std::size_t count) {
    return "压缩文件有 " + std::to_string(count) + " 处不能安全解压，未写入任何文件。";
}
inline std::string Extracted(std::size_t files) {
    return "解压完成，共 " + std::to_string(files) + " 个文件。";
}
inline std::string NoTextMembers(std::string_view archive) {
    return "压缩文件 " + Quoted(archive) + " 中没有 .txt 文件";
}
inline std::string Renamed(std::size_t count) {
    return "已修正 " + std::to_string(count) + " 个文件名。";
}
inline constexpr const char* NothingToUndo = "没有可撤销的改名。";
inline std::string Undone(std::size_t count) {
    return "已撤销 " + std::to_string(count) + " 个改名。";
}
inline std::string RenameTaken(std::string_view path) {
    return "未改名：" + Quoted(path) + " 已存在";
}
// Opens with the same words as RenameTaken, but carries the reason given by the caller.
inline std::string RenameFailed(std::string_view path, std::string_view why) {
    return "未改名：" + Quoted(path) + "（" + std::string(why) + "）";
}

}  // namespace txt::ArchiveMessages
