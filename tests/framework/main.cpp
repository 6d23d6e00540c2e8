// One QApplication for the whole binary; the schemes must be registered before it exists.
#include <QApplication>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <pthread.h>

#include "framework/schemes.h"

int main(int argc, char** argv) {
    // As the program's entry does, before any thread starts: the quit signals go only to the signal thread
    // of a test's platform::QuitSignals, never to one of Qt's or the web engine's threads.
    sigset_t quit;
    sigemptyset(&quit);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&quit, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &quit, nullptr);
    // The same values as the CTest environment, so the binary also runs by hand and during test listing.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
    ::testing::InitGoogleTest(&argc, argv);
    framework::register_schemes();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
