// The stock library stays free of widgets and GUI: the build links it
// without Qt's Gui and Widgets (a bare <QWidget> would not even compile
// there), and no file of it reaches for those modules by their full path
// or through a header of a library above it.

#include "support/fixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(StockLibrary, IncludesNoGuiHeaderAndNoHigherLibrary)
{
    const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*[<"]([^>"]+)[>"])re"),
                                     QRegularExpression::MultilineOption);
    // Allowed project headers: its own and the database layer.
    const QRegularExpression ownOrDb(QStringLiteral(R"re(^(stock|platform/db)/)re"));
    const QRegularExpression project(QStringLiteral(R"re(^[a-z_]+/)re"));
    const QRegularExpression guiModule(QStringLiteral(R"re(^Qt(Gui|Widgets|PrintSupport|OpenGL\w*)/)re"));

    QDirIterator it(QStringLiteral(VANTOR_SOURCE_DIR "/src/stock"), {"*.h", "*.cpp"}, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const QString text = QString::fromUtf8(vantor::test::fileBytes(path));
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString header = m.next().captured(1);
            EXPECT_FALSE(guiModule.match(header).hasMatch()) << path.toStdString() << ": " << header.toStdString();
            if (project.match(header).hasMatch()) {
                EXPECT_TRUE(ownOrDb.match(header).hasMatch()) << path.toStdString() << ": " << header.toStdString();
            }
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
