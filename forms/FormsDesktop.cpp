/*
 * Passes folders and addresses on to the system desktop, and asks the current user object for a
 * folder, converting the title from code-page text and the chosen path to bytes.
 */
#include "forms/FormsDesktop.h"

#include <QApplication>

#include "forms/Application.h"
#include "forms/User.h"

namespace txt::forms {

void FormsDesktop::OpenFolder(const std::string& folder) {
    system_.OpenFolder(folder);
}

void FormsDesktop::OpenUrl(const std::string& address) {
    system_.OpenUrl(address);
}

bool FormsDesktop::ChooseFolder(const std::string& title, std::string& folder) {
    // Cleared first, so a cancelled choice leaves `folder` empty.
    folder.clear();
    const auto chosen =
        User::Current().ChooseFolder(QApplication::activeWindow(), FromAnsi(CodePageText(title)));
    if (!chosen) {
        return false;
    }
    folder = ToPath(*chosen).Bytes();
    return !folder.empty();
}

}  // namespace txt::forms
