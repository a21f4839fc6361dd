// The genetics treatment of a save when the system asks the program to end
// (a real signal to the test's own process, the toolkit's own boxes): the
// genotype the parents propose ("Parents Examined") is written for nobody.
// A signal that came before the save's question ends the treatment before
// it asks; one that comes while the question is up closes it, which answers
// No; and a litter's later young are not treated at all.

#include "register/litter_fixture.h"

#include "genetics/GeneticsDb.h"
#include "genetics/MGenes.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/MessageService.h"
#include "register/LitterPanel.h"
#include "register/NewAnimal.h"
#include "register/NewLitter.h"
#include "register/Validation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <csignal>

#include <unistd.h>

namespace vantor::test {
namespace {

// What the parents propose for a black young one: b from the doe, d forced
// against the colour's D (a conflict, so the change is put to the breeder).
const QStringList kProposed{"1:3,3", "2:1,2", "4:1,2"};
// What the colour alone gives, written before the question.
const QStringList kBlack{"1:3,3", "2:1,0", "4:1,0"};

class GeneticsAtTheEnd : public LitterEntryTest {
protected:
    void SetUp() override
    {
        LitterEntryTest::SetUp();

        AppState& a = app();
        a.CurrentDatabase = "Rabbits";
        a.GeneticsOn = true;
        a.GeneticsLoaded = true;
        a.GeneticsFile = "Rabbits";
        genetics::MGenes::setDefinition(genetics::test::threeGenes());
        genetics::geneticsState() = genetics::GeneticsState{};
        NewAnimal::Set_Check_Stock_Genetics(
            [](const QString& colour, const QString& breed, long number, const QString& sex) {
                genetics::MGenes::Check_Stock_Genetics(colour, breed, number, sex);
            });
        sire = animal("Thumper", "Buck");
        dam = animal("Clover", "Doe");
        putGenes(sire, {{3, 3}, {1, 1}, {2, 2}});
        putGenes(dam, {{3, 3}, {2, 2}, {2, 2}});
        add({{"Name", "Old"}, {"Type", "Rex"}, {"Colour", "Black"}});
        panel->Refresh_Lookup_Lists();

        // The toolkit's boxes, and the program's own answer to a signal.
        previous = ui::MessageService::install(nullptr);
        ui::installSystemEnds();
    }
    void TearDown() override
    {
        // A signal the save did not take is taken here, then forgotten.
        ui::takeEndSignal();
        ui::resetProgramEnd();
        ui::MessageService::install(previous);
        genetics::MGenes::setDefinition(genetics::Definition{});
        LitterEntryTest::TearDown();
    }

    void putGenes(long number, std::initializer_list<std::pair<int, int>> pairs)
    {
        int g = 0;
        for (auto [a1, a2] : pairs) {
            const int id = genetics::MGenes::def().GeneTable[std::size_t(g++)].ID;
            db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, ?, ?, ?)",
                     {qlonglong(number), id, a1, a2});
        }
    }
    QStringList genesOf(long number)
    {
        QStringList l;
        const auto s =
            db->query("SELECT Id, allele1, allele2 FROM Genes WHERE StockNo = ? ORDER BY Id", {qlonglong(number)});
        for (const QVariantList& r : s.rows())
            l << QString("%1:%2,%3").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt());
        return l;
    }
    QString genoTypeOf(long number)
    {
        return db->scalar("SELECT GenoType FROM Stock WHERE \"Number\" = ?", {qlonglong(number)}).toString();
    }
    static int indexOf(QComboBox* box, long number)
    {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toLongLong() == number)
                return i;
        return -1;
    }
    long lastNumber() { return long(db->scalar("SELECT max(\"Number\") FROM Stock").toLongLong()); }

    // A black doe of the two parents, saved as the breeder saves a new
    // animal; its number.
    long saveYoungOne()
    {
        entry->CmdNew_Click();
        c().TxtName->setText("Kit");
        c().RColour->setEditText("Black");
        c().Rtype->setEditText("Rex");
        c().RSex->setEditText("Doe");
        c().RSire->setCurrentIndex(indexOf(c().RSire, sire));
        c().RDam->setCurrentIndex(indexOf(c().RDam, dam));
        EXPECT_TRUE(entry->CmdNewUpdate_Click());
        const long kit = lastNumber();
        EXPECT_EQ(db->scalar("SELECT Name FROM Stock WHERE \"Number\" = ?", {qlonglong(kit)}).toString(), "Kit")
            << "the young one was not saved";
        return kit;
    }

    // The signal comes once a box titled `title` is up (none: it has come
    // already); a box that comes up after it fails the test, and is closed.
    // The titles of the boxes that came up go to `titles`, in order.
    void signalAtTheBox(const QString& title)
    {
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [this, title] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || (!shown.isEmpty() && shown.back() == box))
                return;
            shown << box;
            titles << box->windowTitle();
            if (!title.isEmpty() && box->windowTitle() == title && !signalled) {
                signalled = true;
                ::kill(::getpid(), SIGTERM);
            } else if (signalled) {
                ADD_FAILURE() << "a box came up after the end: " << box->text().toStdString();
                box->close();
            }
        });
        watch.start();
    }

    ui::MessageService* previous = nullptr;
    long sire = 0, dam = 0;
    QTimer watch;
    QList<QMessageBox*> shown;
    QStringList titles;
    bool signalled = false;
};

TEST_F(GeneticsAtTheEnd, ASignalBeforeTheSavesQuestionWritesNoGenotype)
{
    // The signal has come; the event loop has not seen it yet.
    signalled = true;
    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(ui::programEnding());
    signalAtTheBox(QString());
    const long kit = saveYoungOne();
    EXPECT_EQ(genoTypeOf(kit), "");
    EXPECT_EQ(genesOf(kit), QStringList());
    EXPECT_TRUE(titles.isEmpty()) << titles.join(", ").toStdString();
}

TEST_F(GeneticsAtTheEnd, ASignalWhileTheSavesQuestionIsUpClosesItAndWritesNoGenotype)
{
    signalAtTheBox("Parents Examined");
    const long kit = saveYoungOne();
    ASSERT_TRUE(signalled);
    EXPECT_EQ(titles, QStringList{"Parents Examined"});
    EXPECT_TRUE(ui::programEnding());
    // The colour's own genes were written before the question; the change
    // it asked about was not.
    EXPECT_EQ(genesOf(kit), kBlack);
}

TEST_F(GeneticsAtTheEnd, ASignalDuringALittersFirstQuestionWritesNoneForTheLaterYoung)
{
    litter->CmdNewLit_Click();
    LitterControls& l = litterPanel->Controls();
    l.NLNo->setText("3");
    l.CbNLAuto->setChecked(true);
    l.NlColour->setEditText("Black");
    l.NlType->setEditText("Rex");
    l.NLSire->setCurrentIndex(indexOf(l.NLSire, sire));
    l.NLDam->setCurrentIndex(indexOf(l.NLDam, dam));
    const long first = lastNumber() + 1;
    signalAtTheBox("Parents Examined");
    litter->CmdNLOK_Click();
    ASSERT_TRUE(signalled);
    EXPECT_EQ(titles, QStringList{"Parents Examined"});
    // The litter itself was saved before any question.
    ASSERT_EQ(lastNumber(), first + 2);
    EXPECT_EQ(genesOf(first), kBlack);
    for (const long later : {first + 1, first + 2}) {
        EXPECT_NE(genesOf(later), kProposed) << later;
        EXPECT_EQ(genesOf(later), QStringList()) << later;
        EXPECT_EQ(genoTypeOf(later), "") << later;
    }
}

}  // namespace
}  // namespace vantor::test
