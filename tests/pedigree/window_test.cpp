/*
 * Drives the pedigree windows through their slots. fmPedigree opens on defaults read from
 * settings, lays out and labels its boxes, shows summaries and prints; in create mode, clicks on
 * empty boxes open fmPedCreate. FmTestMate starts a test mating, and Ancestor_Position_Text names
 * a box relative to the subject. The fixture stores a three-generation family and makes the
 * subject current in the shared app state, which fmPedigree reads when it is built. Dialogs go
 * through a ScriptedWindowLauncher, whose callbacks act inside the dialog and return its result,
 * so each call ends without a user.
 */
#include "pedigree/AncestorCreation.h"
#include "pedigree/PedigreeBoxes.h"
#include "pedigree/FmTestMate.h"
#include "pedigree/fmPedCreate.h"
#include "pedigree/fmPedOptions.h"
#include "pedigree/fmPedigree.h"
#include "pedigree_fixture.h"
#include "platform/print/RecordingSurface.h"
#include "platform/settings/Settings.h"
#include "platform/ui/HelpService.h"
#include "register/NewAnimal.h"
#include "support/ScriptedMessageService.h"
#include "support/RecordingHelp.h"
#include "support/ScriptedServices.h"

#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace vantor::test {
namespace {

using namespace pedigree;

class WindowTest : public PedigreeTest {
protected:
    // Grandsire is the sire of Ch Merlin, and Ch Merlin and Bess are the parents of Subject. Bess
    // has no parents, so the boxes behind her stay empty.
    void SetUp() override
    {
        PedigreeTest::SetUp();
        grandsire = animal("Grandsire", 0, 0, {{"Sex", "Buck"}, {"Type", "Rex"}});
        sire = animal("Ch Merlin", grandsire, 0, {{"Sex", "Buck"}, {"Type", "Rex"}, {"BestAward", "BOB"},
                                                 {"RingNo", "123"}, {"Colour", "Black"}});
        dam = animal("Bess", 0, 0, {{"Sex", "Doe"}, {"Type", "Rex"}, {"Archive", "No"}});
        subject = animal("Subject", sire, dam, {{"Type", "Rex"}});
        app().CurrentStockNo = subject;
        app().CurrentStockName = "Subject";
    }
    void TearDown() override
    {
        // The create flag outlives the window, so it is cleared before the next test builds one.
        NewAnimal::PedigreeCreateMode() = false;
        PedigreeTest::TearDown();
    }

    long grandsire = 0, sire = 0, dam = 0, subject = 0;
    ScriptedWindowLauncher launcher;
};

TEST_F(WindowTest, OpensOnTheDefaultsAndDrawsEveryBox)
{
    // Settings are saved before the window is built, because its constructor reads the
    // generations, style and header lines.
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Default Generations", "3");
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Default Pedigree Type", "2");
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Header_1", "Second line");
    fmPedigree w;
    EXPECT_EQ(w.windowTitle(), "Pedigree For Subject");
    EXPECT_FALSE(w.CmdMerge->isEnabled()) << "no word processor found";
    EXPECT_EQ(w.HeaderLines[1], "Second line");
    ASSERT_TRUE(w.Form_Activate());
    EXPECT_EQ(app().PedigreeGenerations, 3);
    EXPECT_EQ(w.CmbGen->currentText(), "3 Generations");
    EXPECT_EQ(w.PedigreeStyle, 2);
    EXPECT_EQ(w.CmbPedStyle->currentText(), "Name Based");
    EXPECT_EQ(w.CmbPedStyle->itemText(0), "Colour Based") << "the styles show alphabetically";
    // In the Name Based style a box shows the prefix and name, then the best award and ring number
    // on their own lines.
    EXPECT_EQ(w.Box_Text(1), "Sire: Ch Merlin\nBOB\n123");
    EXPECT_EQ(w.Box_Text(2), "Dam: Bess\n");
    // Box 4 is the sire's dam, which is unknown here, so it shows only its prefix and gets no
    // tooltip.
    EXPECT_EQ(w.Box_Text(4), "Dam: ") << "an unknown ancestor shows only its prefix";
    EXPECT_EQ(w.RPed[1]->toolTip(), "Left Click to view full details or Right Click for summary details");
    EXPECT_EQ(w.RPed[4]->toolTip(), "");

    // Boxes of generations beyond those shown lie right of the picture box.
    EXPECT_GE(w.RPed[15]->x(), w.pb->width() - 1);
    // Index 2 of the generations list is five generations, which brings box 62 inside the picture
    // box.
    w.CmbGen->setCurrentIndex(2);
    EXPECT_EQ(app().PedigreeGenerations, 5);
    EXPECT_LT(w.RPed[62]->x(), w.pb->width());
    // The Colour Based style (item data 1) shows breed and colour in place of the ring number.
    w.CmbPedStyle->setCurrentIndex(w.CmbPedStyle->findData(1));
    EXPECT_EQ(w.Box_Text(1), "Sire: Ch Merlin\nBOB\nRex\nBlack");
}

// F1 in the pedigree window opens its help page (50).
TEST_F(WindowTest, HelpKeyOpensThePedigreePage)
{
    test::RecordingHelp help;
    // Installs the F1 handler, while RecordingHelp records the page that would be opened.
    ui::Install_Help_Key();
    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    w.show();
    QWidget* at = w.focusWidget();
    // The key goes to the focused widget if there is one, as a real key press would.
    QTest::keyClick(at ? at : &w, Qt::Key_F1);
    const std::vector<std::pair<QString, int>> expected = {{"Helpfile.hlp", 50}};
    EXPECT_EQ(help.shown, expected);
}

TEST_F(WindowTest, EveryBoxStaysReadableAtTheDesignedSize)
{
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Default Generations", "5");
    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    w.show();
    for (int box = 1; box <= 62; ++box)
        EXPECT_GE(w.RPed[box]->font().pointSizeF(), MinBoxFontSize) << "box " << box;
    EXPECT_GT(w.RPed[7]->font().pointSizeF(), 5.0) << "generation 3 was drawn at about 4 points";
}

TEST_F(WindowTest, DefaultGenerationsOutsideTheRangeAreClamped)
{
    // 9 is clamped to the top of the range, 5, and -4 to the bottom, 3.
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Default Generations", "9");
    fmPedigree w;
    EXPECT_EQ(w.DefaultGenerations, 5);
    settings::SaveSetting(app().AppRegName, app().OptionsSection, "Default Generations", "-4");
    fmPedigree w2;
    EXPECT_EQ(w2.DefaultGenerations, 3);
}

TEST_F(WindowTest, MissingSubjectSaysSoAndCloses)
{
    app().CurrentStockNo = 999;
    ScriptedMessageService msgs;
    // The message service expects the critical message, after which Form_Activate fails and the
    // dialog ends rejected.
    msgs.expect("Requested Stock Not Found", ui::vbCritical, "");
    fmPedigree w;
    EXPECT_FALSE(w.Form_Activate());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(WindowTest, TestMatingFromTheGeneticsWindow)
{
    AppState& a = app();
    // With no current animal and PedigreeFromGenetics set, the window takes its pair from
    // TestMateSireNo and TestMateDamNo. Creating ancestors is disabled and the style starts as
    // GenotypeAndName.
    a.CurrentStockNo = 0;
    a.TestMateSireNo = sire;
    a.TestMateDamNo = dam;
    a.PedigreeFromGenetics = true;
    fmPedigree w;
    EXPECT_EQ(w.windowTitle(), "Pedigree For Test Mating");
    EXPECT_FALSE(w.CmdCreate->isEnabled());
    EXPECT_EQ(w.PedigreeStyle, int(GenotypeAndName));
    ASSERT_TRUE(w.Form_Activate());
    EXPECT_EQ(w.Ped.at(1, 1).Name, "Ch Merlin");
    EXPECT_EQ(w.Ped.at(2, 1).Name, "Grandsire");
}

TEST_F(WindowTest, ClickOpensTheSummaryAndPutsTheCurrentAnimalBack)
{
    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    long shownFor = 0;
    launcher.onShow("fmStockenq", [&](QDialog*) {
        shownFor = app().CurrentStockNo;
        return int(QDialog::Rejected);
    });
    // Box 3 is the sire's sire. The summary window sees it as the current animal, and afterwards
    // CurrentStockNo is the subject again.
    w.RPed_Click(3);
    EXPECT_EQ(shownFor, grandsire);
    EXPECT_EQ(app().CurrentStockNo, subject);
    w.RPed_Click(4);
    EXPECT_EQ(launcher.launched(), QStringList{"fmStockenq"}) << "an empty box outside create mode does nothing";
}

TEST_F(WindowTest, RightButtonSummaryOpensDownwardsOrUpwards)
{
    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    // A right press shows the summary beside box 2, with its top at the box's top, and the release
    // hides it.
    w.RPed_MouseDown(2, Qt::RightButton);
    EXPECT_TRUE(w.lbrfull->isVisibleTo(&w));
    EXPECT_EQ(w.lbrfull->text(), "Dam: Bess\nRex\n");
    EXPECT_EQ(w.lbrfull->y(), w.RPed[2]->y()) << "top 16 of 32: downwards";
    w.RPed_MouseUp(2);
    EXPECT_FALSE(w.lbrfull->isVisibleTo(&w));
    // Box 62 is near the bottom, so the summary grows upwards and its bottom meets the box's
    // bottom.
    w.RPed_MouseDown(62, Qt::RightButton);
    EXPECT_EQ(w.lbrfull->y() + w.lbrfull->height(), w.RPed[62]->y() + w.RPed[62]->height())
        << "near the bottom the summary ends at the box's bottom";
    w.RPed_MouseUp(62);
    w.RPed_MouseDown(1, Qt::LeftButton);
    EXPECT_FALSE(w.lbrfull->isVisibleTo(&w));
}

TEST_F(WindowTest, PrintOptionsChangeTheTitleForOneShowing)
{
    fmPedigree w;
    // The callback switches to print type 1 and turns off the subject name, and OK applies both.
    launcher.onShow("fmPedOptions", [](QDialog* d) {
        auto* o = static_cast<fmPedOptions*>(d);
        EXPECT_EQ(o->windowTitle(), "Pedigree Print Options");
        EXPECT_TRUE(o->OptPrintType[0]->isChecked());
        EXPECT_TRUE(o->ChkPrintName->isChecked());
        o->OptPrintType[1]->setChecked(true);
        o->ChkPrintName->setChecked(false);
        o->CmdOk_Click();
        return o->result();
    });
    fmPedOptions::registerWindow();
    w.CmdOptions_Click();
    // Type 1 is the stud certificate, and the title and certify text follow it.
    EXPECT_EQ(w.windowTitle(), "Stud Certificate For Subject");
    EXPECT_EQ(w.CertifyText, "I certify this Stud Certificate to be correct to the best of my knowledge");
    EXPECT_FALSE(app().PrintSubjectName);

    // Cancelling after checking type 0 must leave PrintCertificate at 1.
    launcher.onShow("fmPedOptions", [](QDialog* d) {
        auto* o = static_cast<fmPedOptions*>(d);
        o->OptPrintType[0]->setChecked(true);
        o->CmdCancel_Click();
        return o->result();
    });
    w.CmdOptions_Click();
    EXPECT_EQ(app().PrintCertificate, 1) << "cancel keeps the choices";

    // A new window resets the print choices, so they last for one showing only.
    fmPedigree again;
    EXPECT_EQ(app().PrintCertificate, 0);
    EXPECT_TRUE(app().PrintSubjectName);
    EXPECT_EQ(again.windowTitle(), "Pedigree For Subject");
    // Undoes registerWindow so that no fmPedOptions stays registered for later tests.
    ui::WindowRegistry::remove("fmPedOptions");
}

TEST_F(WindowTest, PrintDrawsTheSheetAndKeepsTheScreen)
{
    // The recording surface replaces the printer. setPrinter hands back the previous one, which is
    // restored at the end.
    auto recording = std::make_unique<print::RecordingSurface>();
    print::RecordingSurface* surface = recording.get();
    auto previous = print::setPrinter(std::move(recording));
    db->exec("UPDATE Stock SET BestAward = 'Best in Show' WHERE \"Number\" = ?", {qlonglong(sire)});
    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    w.CmbPedStyle->setCurrentIndex(w.CmbPedStyle->findData(1));
    w.CmdPrint_Click();
    EXPECT_EQ(surface->jobsEnded(), 1);
    // The sheet prints the best award in capitals, while the window's tree keeps the stored text.
    EXPECT_TRUE(surface->texts().contains("BEST IN SHOW"));
    EXPECT_TRUE(surface->texts().contains("Subject"));
    EXPECT_EQ(w.Ped.at(1, 1).BestAward, "Best in Show") << "printing works on a copy";
    // After the job the progress bar rests at 67 and its frame is hidden.
    EXPECT_EQ(w.Prb->value(), 67);
    EXPECT_FALSE(w.FrmProgress->isVisibleTo(&w));

    // A job that cannot start says so once.
    ScriptedMessageService msgs;
    // One scripted answer is enough, because a job that fails to start raises a single message.
    msgs.answer();
    surface->failNextJob("No printer");
    w.CmdPrint_Click();
    EXPECT_EQ(msgs.shown().size(), 1u);
    print::setPrinter(std::move(previous));
}

TEST_F(WindowTest, CreateModeMarksAndCreatesASire)
{
    // Subject without a dam's side: create the dam.
    db->exec("UPDATE Stock SET Dam = NULL WHERE \"Number\" = ?", {qlonglong(subject)});
    // Set before the window is built, this flag puts the window in create mode as soon as it is
    // activated.
    NewAnimal::PedigreeCreateMode() = true;
    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    EXPECT_TRUE(w.CreateMode) << "opened for a new animal: create mode at once";
    EXPECT_FALSE(w.CmdCreate->isEnabled());
    // Box 2, the subject's missing dam, invites creation in yellow. Box 5 behind it keeps the
    // button colour, because there is no dam yet to give parents to.
    EXPECT_EQ(w.Box_Text(2), "Click Here To Create");
    EXPECT_EQ(w.Box_Colour(2), QColor(255, 255, 0));
    EXPECT_EQ(w.Box_Colour(5), w.palette().color(QPalette::Button)) << "behind an unknown dam nothing is marked";
    EXPECT_EQ(w.Box_Colour(4), QColor(255, 255, 0)) << "the sire's missing dam";

    QColor colourDuring;
    // While fmPedCreate is shown, the box being filled is red. The fast-track state names the
    // child, the side (not sire), the breed taken from the child's type, the sex to search for and
    // the position text.
    launcher.onShow("fmPedCreate", [&](QDialog*) {
        colourDuring = w.Box_Colour(2);
        const FastTrackState& ft = fastTrack();
        EXPECT_EQ(ft.FastTrackChildNo, subject);
        EXPECT_FALSE(ft.FastTrackSire);
        EXPECT_EQ(ft.FastTrackBreed, "Rex");
        EXPECT_EQ(app().QuickSearchSex, "Doe");
        EXPECT_EQ(ft.FastTrackPosition, "Dam of Subject");
        fmPedCreate shown;
        EXPECT_EQ(shown.LblPosition->text(), "Creating: <b>Dam of Subject</b>");
        // The callback adds the new dam, links her to the subject and reports her through
        // FastTrackParentNo. It then moves CurrentStockNo, so the test can check that the window
        // puts the subject back.
        const long newDam = animal("New Dam", 0, 0, {{"Sex", "Doe"}});
        db->exec("UPDATE Stock SET Dam = ? WHERE \"Number\" = ?", {qlonglong(newDam), qlonglong(subject)});
        fastTrack().FastTrackParentNo = newDam;
        app().CurrentStockNo = 12345;  // windows opened meanwhile may change it
        return int(QDialog::Accepted);
    });
    w.RPed_Click(2);
    EXPECT_EQ(colourDuring, QColor(255, 0, 0));
    // After the click the subject is current again, and the reloaded tree shows the new dam with
    // her parents at box 5 marked.
    EXPECT_EQ(app().CurrentStockNo, subject);
    EXPECT_EQ(w.Ped.at(1, 2).Name, "New Dam");
    EXPECT_EQ(w.Box_Text(5), "Click Here To Create") << "the new dam's own parents are marked now";
    EXPECT_EQ(w.Box_Colour(5), QColor(255, 255, 0));

    // Deeper positions say the whole way down to the subject.
    launcher.onShow("fmPedCreate", [&](QDialog*) {
        EXPECT_EQ(fastTrack().FastTrackPosition, "Dam of Ch Merlin (Sire of Subject)");
        return int(QDialog::Rejected);
    });
    // Box 4 is the dam of the subject's sire, so its text names both steps down. The dialog is
    // rejected, so nothing is created.
    w.RPed_Click(4);
}

// The tree is read again once the ancestor is added and before the creation
// window goes, so that a click that follows the key closing the window (the
// next empty place, whose child was only just added) meets the new tree.
TEST_F(WindowTest, TheNewAncestorIsShownBeforeTheCreationWindowGoes)
{
    db->exec("UPDATE Stock SET Dam = NULL WHERE \"Number\" = ?", {qlonglong(subject)});
    NewAnimal::PedigreeCreateMode() = true;
    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    bool shownBeforeItWent = false;
    launcher.onShow("fmPedCreate", [&](QDialog*) {
        fmPedCreate shown;
        // CmdNew_Click starts an entry and CmdAdd_Click adds it with the typed name. The check
        // inside the callback runs before the dialog returns.
        shown.CmdNew_Click();
        shown.TxtFName->setText("New Dam");
        EXPECT_TRUE(shown.CmdAdd_Click());
        shownBeforeItWent = w.Ped.at(1, 2).Name == "New Dam" && w.Box_Text(5) == "Click Here To Create";
        return shown.result();
    });
    w.RPed_Click(2);
    EXPECT_TRUE(shownBeforeItWent);
    EXPECT_EQ(w.Ped.at(1, 2).Name, "New Dam");
    EXPECT_EQ(w.Box_Colour(5), QColor(255, 255, 0)) << "the new dam's parents can be created at once";
    // Linked being false shows that the window's fast-track hook is gone once the creation ends.
    EXPECT_FALSE(fastTrack().Linked) << "the window's hook goes with the creation";
}

TEST(AncestorPosition, ToldFromTheChildDownToTheSubject)
{
    PedigreeTree ped;
    // The subject is at (0,1). Position (3,6) has only a number, which the text shows as "No. 17".
    ped.at(0, 1).Name = "Bess";
    ped.at(1, 1).Name = "Merlin";
    ped.at(1, 2).Name = "Daisy";
    ped.at(2, 3).Name = "Ruby";
    ped.at(3, 6).Number = 17;  // a parent recorded without a name
    const struct {
        int generation, position;
        const char* text;
    } cases[] = {
        {1, 1, "Sire of Bess"},
        {1, 2, "Dam of Bess"},
        {2, 2, "Dam of Merlin (Sire of Bess)"},
        {3, 6, "Dam of Ruby (Sire of Daisy, Dam of Bess)"},
        {4, 11, "Sire of No. 17 (Dam of Ruby, Sire of Daisy, Dam of Bess)"},
    };
    // For (4,11): 11 is odd, so it is Sire of No. 17 at (3,6); 6 is even, so Dam of Ruby at (2,3);
    // 3 is odd, so Sire of Daisy at (1,2); 2 is even, so Dam of Bess. The " Sire " word comes out
    // without its spaces.
    for (const auto& c : cases)
        EXPECT_EQ(Ancestor_Position_Text(ped, c.generation, c.position, " Sire ", "Dam"), c.text)
            << c.generation << "/" << c.position;
}

TEST_F(WindowTest, TestMateOpensThePedigreeOnlyForAPair)
{
    AppState& a = app();
    FmTestMate t;
    EXPECT_EQ(t.LblSire->text(), "Sire");
    // The sire list holds a blank entry, Ch Merlin and Grandsire, and the dam list holds a blank
    // entry and Bess. No sire is selected at first.
    ASSERT_EQ(t.CmbSire->count(), 3) << "blank entry, Ch Merlin, Grandsire";
    EXPECT_EQ(t.CmbDam->count(), 2);
    EXPECT_EQ(t.CmbSire->currentIndex(), -1);
    t.CmbSire->setCurrentIndex(t.CmbSire->findText("Ch Merlin"));
    // With only a sire chosen, the calculation is refused and no window opens.
    EXPECT_FALSE(t.CmdCalculate_Click()) << "only a sire chosen";
    EXPECT_TRUE(launcher.launched().isEmpty());
    t.CmbDam->setCurrentIndex(1);
    a.PedigreeFromGenetics = true;
    // With a pair chosen, it opens fmPedigree for them with no current animal, and
    // PedigreeFromGenetics is cleared again afterwards.
    EXPECT_TRUE(t.CmdCalculate_Click());
    EXPECT_EQ(launcher.launched(), QStringList{"fmPedigree"});
    EXPECT_EQ(a.TestMateSireNo, sire);
    EXPECT_EQ(a.TestMateDamNo, dam);
    EXPECT_EQ(a.CurrentStockNo, 0);
    EXPECT_FALSE(a.PedigreeFromGenetics);
}

}  // namespace
}  // namespace vantor::test
