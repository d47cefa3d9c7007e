#pragma once

// The tidy tool's texts (UTF-8), shared by its dialog and the command line.

#include <cstddef>
#include <string>

namespace txt::TidyMessages {

inline constexpr const char* NoFiles = "请先添加要整理的小说文件!";
inline constexpr const char* NoStep = "请至少选择一项整理!";
inline constexpr const char* Done = "整理完成!";
inline constexpr const char* Cancelled =
    "整理已取消，已整理的文件保持整理后的内容，其余文件未改动。";
inline constexpr const char* NothingToChange = "没有需要整理的内容。";
inline constexpr const char* WhatTidied = "整理后的文字";

/// A rule that does not compile: which one (from 1), where, and PCRE2's own text.
inline std::string RuleError(std::size_t rule, std::size_t characters, const std::string& why) {
    return "第 " + std::to_string(rule) + " 条规则有误（在第 " + std::to_string(characters) +
           " 个字符后）：" + why;
}
inline std::string RuleEmpty(std::size_t rule) {
    return "第 " + std::to_string(rule) + " 条规则有误：要查找的内容为空";
}
inline std::string RuleUnknownAction(std::size_t rule, const std::string& action) {
    return "第 " + std::to_string(rule) + " 条规则有误：未知的动作 \"" + action + "\"";
}
inline std::string RuleMatchFailed(std::size_t rule, const std::string& why) {
    return "第 " + std::to_string(rule) + " 条规则匹配失败：" + why;
}
/// A pattern of the replace tool that does not compile.
inline std::string PatternError(std::size_t characters, const std::string& why) {
    return "正则表达式有误（在第 " + std::to_string(characters) + " 个字符后）：" + why;
}
/// A rules file that is no rules list: where (line and column from 1) and why.
inline std::string RulesFileError(std::size_t line, std::size_t column, const char* why) {
    return "规则文件有误（第 " + std::to_string(line) + " 行第 " + std::to_string(column) +
           " 列）：" + why;
}

/// A file whose text holds private-use characters of the planes 15 and 16 beside bytes that
/// decode to none: left unchanged.
inline std::string StandInsHeld(const std::string& path) {
    return "\"" + path + "\" 中既有无法解码的字节，又有第 15、16 平面的私用字符，未整理。";
}

/// The names of the steps, in the order they are applied, for the counts of a preview.
inline constexpr const char* StepRules = "删除或改写的行";
inline constexpr const char* StepWidth = "全角半角";
inline constexpr const char* StepJoin = "合并的断行";
inline constexpr const char* StepHeadings = "删除的重复标题";
inline constexpr const char* StepIndent = "调整缩进的段落";
inline constexpr const char* StepBlank = "空行与行尾空格";

}  // namespace txt::TidyMessages
