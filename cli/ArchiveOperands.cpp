/*
 * Puts the .txt members of zip archives in the place of the archives among a command's operands.
 * Expand copies them through the one MemberCopies the object owns, so the paths it returns are for
 * use while that object lives; ArchiveRefusal applies the same test to turn archives away.
 */
#include "cli/ArchiveOperands.h"

#include "core/archive/ArchiveMessages.h"
#include "core/archive/MemberCopies.h"
#include "core/archive/ZipArchive.h"
#include "core/common/Errors.h"
#include "platform/files/Paths.h"

namespace txt::cli {

bool IsArchiveOperand(const std::string& operand) {
    return IsZipArchivePath(FsPath(operand)) && platform::FileExists(FsPath(operand));
}

ArchiveOperands::ArchiveOperands() : copies_(std::make_unique<MemberCopies>()) {}

// Defaulted here, where MemberCopies is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
ArchiveOperands::~ArchiveOperands() = default;

std::vector<std::string> ArchiveOperands::Expand(const std::vector<std::string>& operands) {
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        if (!IsArchiveOperand(operand)) {
            expanded.push_back(operand);
            continue;
        }
        const ZipArchive archive = ZipArchive::Open(FsPath(operand));
        const std::vector<TextMember> members = TextMembers(archive);
        if (members.empty()) {
            throw TxtError(ArchiveMessages::NoTextMembers(operand));
        }
        // One operand can become several: a.txt and a b.zip with two members give three paths.
        for (const TextMember& member : members) {
            expanded.push_back(copies_->Copy(archive, member).Bytes());
        }
    }
    return expanded;
}

std::optional<std::string> ArchiveRefusal(const std::vector<std::string>& operands) {
    for (const std::string& operand : operands) {
        if (IsArchiveOperand(operand)) {
            return std::string(ArchiveMessages::MemberReadOnly) + "\"" + operand + "\"";
        }
    }
    return std::nullopt;
}

}  // namespace txt::cli
