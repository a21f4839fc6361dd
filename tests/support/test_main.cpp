#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs under one QApplication without a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vantor Test");
    return RUN_ALL_TESTS();
}
