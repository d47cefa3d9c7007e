#pragma once

// Launching the desktop's programs.
// Production opens folders and addresses with `xdg-open` as a direct child process
// (argument vector, never a shell), reaped so that no zombie is left. Tests install a
// recording fake with ScopedDesktop.

#include <string>

namespace txt::platform {

class Desktop {
public:
    virtual ~Desktop() = default;

    /// Opens a folder in the file manager. Failures are ignored.
    virtual void OpenFolder(const std::string& folder) = 0;
    /// Opens a web address or a document in its default program. Failures are ignored.
    virtual void OpenUrl(const std::string& address) = 0;
    /// Opens it as OpenUrl does; false when it is known that no program took it (the
    /// launcher is missing, or said at once that it found nothing to open it with).
    virtual bool TryOpenUrl(const std::string& address) {
        OpenUrl(address);
        return true;
    }

    /// The desktop in use: the installed one, else the system desktop.
    static Desktop& Current();
};

/// Installs `desktop` as Desktop::Current() for the life of the guard.
class ScopedDesktop {
public:
    explicit ScopedDesktop(Desktop& desktop);
    ~ScopedDesktop();
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;

private:
    Desktop* previous_;
};

/// The system desktop: xdg-open for folders and addresses.
class SystemDesktop : public Desktop {
public:
    void OpenFolder(const std::string& folder) override;
    void OpenUrl(const std::string& address) override;
    bool TryOpenUrl(const std::string& address) override;

    /// Starts `program` with `argument` as its single argument; gives false when it could
    /// not be started. The child is reaped in the background.
    static bool Launch(const std::string& program, const std::string& argument);
    /// Launch, watching the launcher for a moment: false when it could not be started or
    /// ended within that moment with a failure; true when it succeeded or still runs (a
    /// launcher may wait for the program it started).
    static bool LaunchAndWatch(const std::string& program, const std::string& argument);
    /// The launcher's name ("xdg-open"; tests point it at a stand-in).
    static void SetLauncher(const std::string& program);
};

}  // namespace txt::platform
