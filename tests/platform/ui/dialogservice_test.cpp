#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vantor::ui;

namespace {
template <class Dialog, class F>
void whenOpen(F f)
{
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        f(d);
    });
}
}  // namespace

TEST(QtDialogs, OpenFileStartsAtTheFilterAndReturnsTheChoice)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("Pedigree.doc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    FileDialogRequest r;
    r.title = "Open Word Template";
    r.initialDir = dir.path();
    r.filters = QStringList{"Word Documents (*.doc *.DOC)", "All Files (*)"};
    r.filterIndex = 0;
    r.fileMustExist = true;
    QString shownFilter, shownTitle;
    whenOpen<QFileDialog>([&](QFileDialog* d) {
        shownTitle = d->windowTitle();
        shownFilter = d->selectedNameFilter();
        d->selectNameFilter("All Files (*)");
        d->selectFile(dir.filePath("Pedigree.doc"));
        static_cast<QDialog*>(d)->accept();  // as the Open button does
    });
    const auto res = QtDialogService().openFile(r);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(shownTitle, "Open Word Template");
    EXPECT_EQ(shownFilter, "Word Documents (*.doc *.DOC)");
    EXPECT_EQ(res->files, QStringList{dir.filePath("Pedigree.doc")});
    EXPECT_EQ(res->filterIndex, 1);
}

TEST(QtDialogs, CancelledDialogsGiveNothing)
{
    whenOpen<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(QtDialogService().saveFile({}).has_value());
    whenOpen<QColorDialog>([](QColorDialog* d) { d->reject(); });
    EXPECT_FALSE(QtDialogService().chooseColor({}).has_value());
}

TEST(QtDialogs, ColourDialogStartsAtTheColourAndKeepsCustomColours)
{
    ColorDialogRequest r;
    r.initial = QColor(10, 20, 30);
    QList<QColor> custom(16, Qt::white);
    custom[2] = QColor(1, 2, 3);
    r.customColors = &custom;
    QColor shown;
    whenOpen<QColorDialog>([&](QColorDialog* d) {
        shown = d->currentColor();
        QColorDialog::setCustomColor(5, QColor(4, 5, 6));
        d->setCurrentColor(QColor(200, 100, 50));
        d->accept();
    });
    const auto res = QtDialogService().chooseColor(r);
    EXPECT_EQ(shown, QColor(10, 20, 30));
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(*res, QColor(200, 100, 50));
    EXPECT_EQ(custom[2], QColor(1, 2, 3));
    EXPECT_EQ(custom[5], QColor(4, 5, 6));
}
