#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test program runs under one QApplication without a display, with its
// settings and data folders in a private temporary folder, so that no test
// reads or writes the user's own settings or databases.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vantor Test");
    return RUN_ALL_TESTS();
}
