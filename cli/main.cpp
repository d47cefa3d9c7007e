/*
 * Passes the arguments and the standard error terminal's width to Run, whose result is the exit
 * status.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    txt::cli::ErrorStream errStream;
    errStream.terminal = isatty(STDERR_FILENO) == 1;
    winsize size{};
    // If the query fails, columns keeps its initial value.
    if (errStream.terminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
        errStream.columns = size.ws_col;
    }
    return txt::cli::Run(args, std::cout, std::cerr, errStream);
}
