#include "tests/support/ScriptedUser.h"

#include <QDialog>

#include "forms/Application.h"

namespace txt::test {

using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;

MsgResult ScriptedUser::MessageBox(QWidget*, const QString& caption, const QString& text,
                                   MsgIcon icon, MsgButtons buttons) {
    messages.push_back({caption, text, icon, buttons});
    if (messageAnswers_.empty()) {
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    MsgResult answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

std::optional<QStringList> ScriptedUser::ChooseOpenFiles(QWidget*,
                                                         const forms::OpenFileChooser& chooser) {
    choosers.push_back({ShownChooser::OpenFiles, chooser.title, chooser, {}});
    if (openAnswers_.empty()) {
        ADD_FAILURE() << "unscripted open-file chooser: " << chooser.title.toStdString();
        return std::nullopt;
    }
    auto answer = openAnswers_.front();
    openAnswers_.pop_front();
    return answer;
}

std::optional<QString> ScriptedUser::ChooseSaveFile(QWidget*,
                                                    const forms::SaveFileChooser& chooser) {
    choosers.push_back({ShownChooser::SaveFile, chooser.title, {}, chooser});
    if (saveAnswers_.empty()) {
        ADD_FAILURE() << "unscripted save-file chooser: " << chooser.title.toStdString();
        return std::nullopt;
    }
    auto answer = saveAnswers_.front();
    saveAnswers_.pop_front();
    return answer;
}

std::optional<QString> ScriptedUser::ChooseFolder(QWidget*, const QString& title) {
    choosers.push_back({ShownChooser::Folder, title, {}, {}});
    if (folderAnswers_.empty()) {
        ADD_FAILURE() << "unscripted folder chooser: " << title.toStdString();
        return std::nullopt;
    }
    auto answer = folderAnswers_.front();
    folderAnswers_.pop_front();
    return answer;
}

void ScriptedUser::ShowModal(QDialog& dialog) {
    modalDialogs.push_back(QString::fromLatin1(dialog.metaObject()->className()));
    if (!modalActions_.empty()) {
        auto action = std::move(modalActions_.front());
        modalActions_.pop_front();
        action(dialog);
    }
}

const ShownMessage& ScriptedUser::OnlyMessage() const {
    static const ShownMessage none{};
    EXPECT_EQ(messages.size(), 1u);
    return messages.empty() ? none : messages.back();
}

bool ScriptedUser::ScriptUsedUp() const {
    return messageAnswers_.empty() && openAnswers_.empty() && saveAnswers_.empty() &&
           folderAnswers_.empty() && modalActions_.empty();
}

bool RecordingDesktop::ChooseFolder(const std::string& title, std::string& folder) {
    auto chosen = forms::User::Current().ChooseFolder(nullptr, forms::FromAnsi(title));
    if (!chosen) {
        return false;
    }
    folder = forms::ToPath(*chosen);
    return !folder.empty();
}

ScriptedUserTest::ScriptedUserTest() : userGuard_(user), desktopGuard_(desktop) {}

ScriptedUserTest::~ScriptedUserTest() { EXPECT_TRUE(user.ScriptUsedUp()) << "answers left unused"; }

}  // namespace txt::test
