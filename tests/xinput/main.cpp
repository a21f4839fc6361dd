#include "XSession.h"

#include "app/Wiring.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

// The real-input tests: each run starts its own X server with a window
// manager and runs under it with the xcb platform, so that keys and clicks
// sent through XTest reach the program as a keyboard's and a mouse's do.
// Listing the tests needs no display.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("HOME", (home.path() + "/home").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());  // private to this run (0700)

    std::optional<vantor::test::XSession> x;
    if (::testing::GTEST_FLAG(list_tests)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        x.emplace();
        QString error;
        if (!x->start(home.path(), error)) {
            std::fprintf(stderr, "no X display for the tests: %s\n", qPrintable(error));
            return 1;
        }
        qputenv("DISPLAY", x->display().toLocal8Bit());
        qputenv("XAUTHORITY", x->authority().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Dead keys composed by the toolkit, as on a desktop without an
        // input method running.
        qputenv("QT_IM_MODULE", "compose");
        qunsetenv("QT_QPA_PLATFORMTHEME");
        qunsetenv("SESSION_MANAGER");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Vantor Test");
        vantor::app::wireProgram();  // every library's windows, as the program's start does
        result = RUN_ALL_TESTS();
    }
    return result;
}
