/*
 * Stands in for the person at the screen: message boxes, choosers and modal dialogs are recorded
 * and answered from queues the test has filled. Each call records what was shown before it takes
 * the next answer. The fixture at the end installs this user and a desktop for the length of a
 * test and checks that the script was used up.
 */
#include "tests/support/ScriptedUser.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>

#include "forms/Application.h"
#include "forms/Choosers.h"

namespace txt::test {

using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;

namespace {

template <typename T>
T TakeFront(std::deque<T>& queue) {
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

}  // namespace

MsgResult ScriptedUser::MessageBox(QWidget*, const QString& caption, const QString& text,
                                   MsgIcon icon, MsgButtons buttons) {
    const QCursor* cursor = QApplication::overrideCursor();
    // The cursor and the number of folders opened so far are captured now, letting a test check
    // what had happened before the message appeared.
    messages.push_back({caption, text, icon, buttons,
                        cursor != nullptr ? cursor->shape() : Qt::ArrowCursor,
                        desktop != nullptr ? desktop->openedFolders.size() : 0});
    // An unscripted message is no failure, unlike an unscripted chooser: it gets No for a yes/no
    // question and Ok otherwise.
    if (messageAnswers_.empty()) {
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    return TakeFront(messageAnswers_);
}

std::optional<QStringList> ScriptedUser::ChooseOpenFiles(QWidget*,
                                                         const forms::OpenFileChooser& chooser) {
    choosers.push_back({ShownChooser::OpenFiles, chooser.title, chooser, {}, {}});
    // Without an answer the test is marked as failed and the code under test sees nothing chosen,
    // so it can run on to its end.
    if (openAnswers_.empty()) {
        ADD_FAILURE() << "unscripted open-file chooser: " << chooser.title.toStdString();
        return std::nullopt;
    }
    return TakeFront(openAnswers_);
}

std::optional<QString> ScriptedUser::ChooseSaveFile(QWidget*,
                                                    const forms::SaveFileChooser& chooser) {
    choosers.push_back({ShownChooser::SaveFile, chooser.title, {}, chooser, {}});
    if (saveAnswers_.empty()) {
        ADD_FAILURE() << "unscripted save-file chooser: " << chooser.title.toStdString();
        return std::nullopt;
    }
    return TakeFront(saveAnswers_);
}

std::optional<QString> ScriptedUser::ChooseFolder(QWidget*, const QString& title,
                                                  const QString& initialFolder) {
    choosers.push_back({ShownChooser::Folder, title, {}, {}, initialFolder});
    if (folderAnswers_.empty()) {
        ADD_FAILURE() << "unscripted folder chooser: " << title.toStdString();
        return std::nullopt;
    }
    return TakeFront(folderAnswers_);
}

// The dialog is not run here. The next action works on it directly, and without one the call
// returns at once.
void ScriptedUser::ShowModal(QDialog& dialog) {
    modalDialogs.push_back(QString::fromLatin1(dialog.metaObject()->className()));
    if (!modalActions_.empty()) {
        // The action has left the queue before it runs, so a dialog it opens in turn takes the
        // following one.
        TakeFront(modalActions_)(dialog);
    }
}

const ShownMessage& ScriptedUser::OnlyMessage() const {
    // Gives the returned reference something lasting to refer to when no message was shown, since
    // EXPECT does not stop the function.
    static const ShownMessage none{};
    EXPECT_EQ(messages.size(), 1u);
    return messages.empty() ? none : messages.back();
}

bool ScriptedUser::BusyAt(std::size_t index) const {
    EXPECT_LT(index, messages.size());
    // The range is tested again because a failed EXPECT_LT carries on to this line.
    return index < messages.size() && messages[index].cursor == Qt::WaitCursor;
}

bool ScriptedUser::ScriptUsedUp() const {
    return messageAnswers_.empty() && openAnswers_.empty() && saveAnswers_.empty() &&
           folderAnswers_.empty() && modalActions_.empty();
}

ScriptedUserTest::ScriptedUserTest() : userGuard_(user), desktopGuard_(desktop) {
    // Lets the message records count the folders opened on this desktop.
    user.desktop = &desktop;
    // The folders the choosers remember stay in the test's own folder.
    forms::SetRememberedFoldersFile(QString::fromStdString(settings_ / "folders.ini"));
}

ScriptedUserTest::~ScriptedUserTest() {
    forms::SetRememberedFoldersFile(QString());
    // Checked on teardown, so a test fails when a box, chooser or dialog it scripted an answer for
    // never appeared.
    EXPECT_TRUE(user.ScriptUsedUp()) << "answers left unused";
}

}  // namespace txt::test
