// One QApplication for the whole binary; the schemes must be registered before it exists.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "framework/schemes.h"

int main(int argc, char** argv) {
    // The same values as the CTest environment, so the binary also runs by hand and during test listing.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
    ::testing::InitGoogleTest(&argc, argv);
    framework::register_schemes();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
