// main() of the GUI test programs: the offscreen platform unless a display was asked for, a
// temporary configuration folder, one QApplication for the whole run.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // gtest_discover_tests runs the binary without the test's environment: set it here.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No test reads or writes the user's own configuration folder.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
