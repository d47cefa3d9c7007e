#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/files/InterruptCleanup.h"
#include "platform/files/RewriteStore.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // A closed pipe on either output is a failed write, reported as such, not the end of
    // the program in the middle of a batch.
    txt::platform::IgnoreBrokenPipes();
    // A rewrite in place that a kill or a power cut cut short is taken back first.
    for (const txt::platform::RecoveredRewrite& found : txt::platform::RecoverRewrites()) {
        std::cerr << "txtsplitter-cli: " << found.Message() << '\n';
    }
    txt::cli::ErrorStream errStream;
    errStream.terminal = isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (errStream.terminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
        errStream.columns = size.ws_col;
    }
    int status = txt::cli::Run(args, std::cout, std::cerr, errStream);
    std::cout.flush();
    std::cerr.flush();
    if ((!std::cout || !std::cerr) && status == txt::cli::StatusSuccess) {
        std::cerr << "txtsplitter-cli: standard output or error could not be written\n";
        status = txt::cli::StatusFailed;
    }
    return status;
}
