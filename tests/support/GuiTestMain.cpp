// main() of the GUI test programs: the offscreen platform unless a display was asked for, a
// configuration folder of the run's own, one QApplication for the whole run.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // gtest_discover_tests runs the binary without the test's environment: set it here.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No test reads or writes the folders the user's own choosers open in.
    QTemporaryDir configHome;
    setenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
