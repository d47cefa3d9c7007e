// main() of the GUI test programs: the offscreen platform unless a display was asked for,
// one QApplication for the whole run.

#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // gtest_discover_tests runs the binary without the test's environment: set it here.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
