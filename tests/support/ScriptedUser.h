#pragma once

// A user that answers from a script and records what it was shown. Install it for a test
// with ScriptedUserTest (or a ScopedUser of your own). An unscripted question fails the
// test and is answered as cancelled / OK, so a test never blocks on a modal window.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "forms/User.h"
#include "platform/desktop/Desktop.h"
#include "tests/support/TempDir.h"

namespace txt::test {

struct ShownMessage {
    QString caption;
    QString text;
    forms::MsgIcon icon;
    forms::MsgButtons buttons;
    /// The cursor over the program while the box showed (the arrow when none was set).
    Qt::CursorShape cursor = Qt::ArrowCursor;
    /// How many folders the fixture's desktop had opened before the box showed.
    std::size_t foldersOpened = 0;
};

struct ShownChooser {
    enum Kind { OpenFiles, SaveFile, Folder } kind;
    QString title;
    forms::OpenFileChooser open;  ///< settings of an open-file chooser
    forms::SaveFileChooser save;  ///< settings of a save-file chooser
    QString folderStart;          ///< where a folder chooser opens ("" its default)
};

class RecordingDesktop;

class ScriptedUser : public forms::User {
public:
    /// The desktop whose opened folders each message notes (none: nothing to note).
    const RecordingDesktop* desktop = nullptr;

    // Answers, taken in order.
    void AnswerMessage(forms::MsgResult result) { messageAnswers_.push_back(result); }
    void ChooseFiles(QStringList paths) { openAnswers_.push_back(std::move(paths)); }
    void CancelOpen() { openAnswers_.push_back(std::nullopt); }
    void SaveTo(QString path) { saveAnswers_.push_back(std::move(path)); }
    void CancelSave() { saveAnswers_.push_back(std::nullopt); }
    void ChooseFolderAnswer(QString path) { folderAnswers_.push_back(std::move(path)); }
    void CancelFolder() { folderAnswers_.push_back(std::nullopt); }
    /// What to do when a dialog is shown modally (default: record it and return at once).
    /// The callback may drive the dialog (it is shown, not exec'd) and close it.
    void OnModal(std::function<void(QDialog&)> action) {
        modalActions_.push_back(std::move(action));
    }

    // What was shown.
    std::vector<ShownMessage> messages;
    std::vector<ShownChooser> choosers;
    std::vector<QString> modalDialogs;  ///< metaObject()->className() of each modal dialog

    forms::MsgResult MessageBox(QWidget* parent, const QString& caption, const QString& text,
                                forms::MsgIcon icon, forms::MsgButtons buttons) override;
    std::optional<QStringList> ChooseOpenFiles(QWidget* parent,
                                               const forms::OpenFileChooser& chooser) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent,
                                          const forms::SaveFileChooser& chooser) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                        const QString& initialFolder) override;
    void ShowModal(QDialog& dialog) override;

    /// True when the hourglass was up while message `index` showed.
    bool BusyAt(std::size_t index) const;
    /// The one message shown so far (fails the test when there is not exactly one).
    const ShownMessage& OnlyMessage() const;
    /// Unused answers left in the script.
    bool ScriptUsedUp() const;

private:
    std::deque<forms::MsgResult> messageAnswers_;
    std::deque<std::optional<QStringList>> openAnswers_;
    std::deque<std::optional<QString>> saveAnswers_;
    std::deque<std::optional<QString>> folderAnswers_;
    std::deque<std::function<void(QDialog&)>> modalActions_;
};

/// Records the folders and addresses opened, instead of launching anything.
class RecordingDesktop : public platform::Desktop {
public:
    std::vector<std::string> openedFolders;
    std::vector<std::string> openedUrls;
    void OpenFolder(const std::string& folder) override { openedFolders.push_back(folder); }
    void OpenUrl(const std::string& address) override { openedUrls.push_back(address); }
    /// True: no browser takes an address (TryOpenUrl records it and gives false).
    bool noBrowser = false;
    bool TryOpenUrl(const std::string& address) override {
        OpenUrl(address);
        return !noBrowser;
    }
};

/// Fixture: a scripted user and a recording desktop installed for the test. At the end the
/// script must be used up.
class ScriptedUserTest : public ::testing::Test {
protected:
    ScriptedUserTest();
    ~ScriptedUserTest() override;

    ScriptedUser user;
    RecordingDesktop desktop;

private:
    TempDir settings_;
    forms::ScopedUser userGuard_;
    platform::ScopedDesktop desktopGuard_;
};

}  // namespace txt::test
