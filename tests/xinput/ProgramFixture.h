#pragma once
// The whole program in the test's own process under the test's X server
// (main.cpp wires every library once): a registered type with a few animals
// in a temporary data folder, and the toolkit's real message boxes, dialogs
// and modal windows (nothing scripted), driven by real input.

#include "Script.h"

#include "admin/Backups.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/ui/DateBox.h"
#include "platform/settings/Settings.h"
#include "register/LitterPanel.h"
#include "register/RecordPanel.h"
#include "shell/FmStock.h"
#include "shell/MainMenu.h"
#include "shell/MainWindowFixture.h"
#include "support/fixtures.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <optional>

// Texts shown as text when a check fails.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vantor::test {

// 11122026 as a date box with the regional mask shows it.
inline QString typedDate()
{
    QString shown = app().EmptyDateMask;
    const QString digits = QStringLiteral("11122026");
    for (qsizetype i = 0, d = 0; i < shown.size() && d < digits.size(); ++i)
        if (shown.at(i) == QLatin1Char('_'))
            shown[i] = digits.at(d++);
    return shown;
}

class ProgramTest : public MainWindowHome {
public:
    std::unique_ptr<shell::FmStock> w;

    void TearDown() override
    {
        w.reset();
        MainWindowHome::TearDown();
    }

    // Rabbits with two bucks and two does of two breeders.
    void registerRabbits()
    {
        registerType("Rabbits", {"Ring No"});
        auto db = db::Database::open(registerFile(), false);
        const char* rows[][4] = {{"Hillside Bracken", "Buck", "Rex", "Hillside"},
                                 {"Hillside Ash", "Buck", "Dutch", "Hillside"},
                                 {"Meadow Bluebell", "Doe", "Rex", "Meadow"},
                                 {"Meadow Clover", "Doe", "Dutch", "Meadow"}};
        for (const auto& r : rows)
            db->exec("INSERT INTO Stock (Name, Sex, Type, Archive, Breeder) VALUES (?, ?, ?, 'No', ?)",
                     {QString(r[0]), QString(r[1]), QString(r[2]), QString(r[3])});
    }
    QString registerFile() const { return MainWindowHome::registerFile("Rabbits"); }
    std::string stored(const QString& sql) const { return readBack(registerFile(), sql).toStdString(); }
    int animals() const { return readBack(registerFile(), "SELECT count(*) FROM Stock").toInt(); }

    // The program started as the breeder starts it, its main window active.
    void start(Script& s)
    {
        s.act("start the program", [this] {
             w = std::make_unique<shell::FmStock>();
             w->Form_Load(inputs());
             w->show();
         }).waitFor("the main window to have the keyboard", [this] { return w && isActive(w.get()); });
    }

    RecordPanelControls& record() { return w->Record()->Controls(); }
    bool newEntry() { return w->Record()->State().NewRecordMode; }

    // New Animal opened by a click on its button or by its access key; the
    // name box has the keyboard.
    void openNewAnimal(Script& s, bool byKey)
    {
        if (byKey)
            s.key({"alt+n"});
        else
            s.click([this] { return w->frmControl()->CmdNew; });
        s.waitFor("New Animal with the keyboard in its name box",
                  [this] { return newEntry() && record().TxtName->hasFocus() && isActive(w.get()); });
    }

    // What the modal window over the program says, if one is open.
    static std::string modalShown()
    {
        QWidget* m = QApplication::activeModalWidget();
        if (!m)
            return {};
        if (auto* box = qobject_cast<QMessageBox*>(m))
            return box->text().toStdString();
        return m->windowTitle().toStdString();
    }
    LitterControls& litter()
    {
        return qobject_cast<LitterPanel*>(w->Panel_Widget(shell::FmStock::PanelNewLitter))->Controls();
    }
    // New Litter opened by its access key, with two young.
    void openNewLitter(Script& s)
    {
        s.key({"alt+l"}).waitFor("New Litter", [this] {
            return w->Current_Panel() == shell::FmStock::PanelNewLitter && isActive(w.get()) &&
                   litter().NLNo->isVisible();
        });
        s.click([this] { return litter().NLNo; }, QPoint(4, 8)).type("02");
    }

    // Waits for a message box saying `text`, shown and with the keyboard.
    static void waitForBox(Script& s, const QString& text)
    {
        s.waitFor("the message \"" + text + "\"", [text] {
            auto* box = activeModal<QMessageBox>();
            return box && box->text().contains(text);
        });
    }
    // The pedigree question after a single animal's save, answered No.
    void declinePedigree(Script& s)
    {
        waitForBox(s, "Create Pedigree Now?");
        s.key({"alt+n"}).waitFor("the saved animal shown", [this] {
            return !newEntry() && isActive(w.get()) && !QApplication::activeModalWidget();
        });
    }
    // Back from the shown animal to the main menu.
    void backToMenu(Script& s)
    {
        s.key({"Escape"}).waitFor("the main menu", [this] {
            return w->Current_Panel() == shell::FmStock::PanelMainMenu && isActive(w.get());
        });
    }
};

inline bool listOpen(const QComboBox* box)
{
    return box && box->view() && box->view()->isVisible();
}

// Opens the list of the combo box `box` gives with a click on its arrow
// (which opens it whether or not the box has a text part).
inline void openList(Script& s, std::function<QComboBox*()> box)
{
    s.clickAt([box] {
         QComboBox* b = box();
         return b && b->isVisible() ? globalPoint(b, QPoint(b->width() - 6, b->height() / 2)) : QPoint(-1, -1);
     }).waitFor("the list open", [box] { return listOpen(box()); });
}

}  // namespace vantor::test
