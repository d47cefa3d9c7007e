#pragma once

// The desktop the program installs: folders and addresses open as the system desktop opens
// them; the folder chooser that TUtils::BrowseForFolder asks for is the user's
// (User::Current().ChooseFolder), over the active window.

#include <string>

#include "platform/Desktop.h"

namespace txt::forms {

class FormsDesktop : public platform::Desktop {
public:
    void OpenFolder(const std::string& folder) override;
    void OpenUrl(const std::string& address) override;
    /// `title` is code-page text; `folder` becomes a file-system path.
    bool ChooseFolder(const std::string& title, std::string& folder) override;

private:
    platform::SystemDesktop system_;
};

}  // namespace txt::forms
