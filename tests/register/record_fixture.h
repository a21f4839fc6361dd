/*
 * Builds a record panel on freshly opened stock data for each test, with rabbit terms, the "Ring
 * No" identifier label and slash dates set beforehand. The panel talks to FakeRecordHost, which
 * keeps the last hint, panel number, cancel button and help context, and logs each request by name
 * in calls. Tests reach the panel's controls, state and editor through short accessors, and
 * showAnimal moves the stock recordset to an animal by number.
 */
#pragma once
// A record panel on a fresh register: the template database with the
// displayed record's data controls bound, the open type's terms and dates
// set, and a main window double that records what the panel asks of it.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "register/RecordPanel.h"
#include "support/DataFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <gtest/gtest.h>

namespace vantor::test {

class FakeRecordHost : public RecordHost {
public:
    QWidget form;
    QStringList calls;
    QString hint;
    // The button last passed to Set_Cancel_Button; it stays null until the panel sets one.
    QAbstractButton* cancel = nullptr;
    int help = 0;
    // -1 means no panel has been shown yet; Show_Main_Menu sets 0 and Show_Panel sets its
    // argument.
    int panel = -1;
    // Optional hook that lets a test act when the panel asks for its lists to be refreshed.
    std::function<void()> onRefreshLists;

    QWidget* Form() override { return &form; }
    void Show_Panel(int p) override
    {
        panel = p;
        calls << QStringLiteral("Show_Panel %1").arg(p);
    }
    void Show_Main_Menu() override
    {
        panel = 0;
        calls << QStringLiteral("Show_Main_Menu");
    }
    void Leave_Main_Menu() override { calls << QStringLiteral("Leave_Main_Menu"); }
    void Set_Status_Hint(const QString& h) override { hint = h; }
    void Clear_Status_Hint() override { hint.clear(); }
    void Set_Cancel_Button(QAbstractButton* b) override { cancel = b; }
    void Set_Help_Context(int c) override { help = c; }
    // Enabling is applied to the real form widget, so tests can read it back with isEnabled.
    void Set_Form_Enabled(bool e) override { form.setEnabled(e); }
    void Refresh_Lookup_Lists() override
    {
        calls << QStringLiteral("Refresh_Lookup_Lists");
        if (onRefreshLists)
            onRefreshLists();
    }
    // Logs the call and then runs the continuation at once, so the panel's follow-up happens
    // before the call returns.
    void Run_Stock_Search(std::function<void()> then) override
    {
        calls << QStringLiteral("Run_Stock_Search");
        then();
    }
    void Show_Stock_Search_Results(std::function<void()> then) override
    {
        calls << QStringLiteral("Show_Stock_Search_Results");
        then();
    }
};

class RecordPanelTest : public StockDataTest {
protected:
    void SetUp() override
    {
        // The app state is reset before the terms and date format are set, so that no earlier
        // test's values remain.
        resetAppState();
        AppState& a = app();
        useRabbitTerms();
        a.IdLabel1 = QStringLiteral("Ring No");
        useSlashDates();
        a.StartupDone = true;
        DataHolding& d = data();
        // Opens the three data holders before the panel is built, so that the panel is constructed
        // with the stock data already open.
        openStockData({&d.Parent, &d.StockUtil, &d.Stock});
        panel = std::make_unique<RecordPanel>(host);
        panel->Set_Display_Enabled(true);
        panel->Apply_Terminology();
    }
    void TearDown() override
    {
        // The panel is destroyed before the base class tears down the data it shows.
        panel.reset();
        StockDataTest::TearDown();
    }

    long add(const QVariantMap& fields) { return addAnimal(fields); }
    long animal(const QString& name, const QVariant& sex = QStringLiteral("Buck"),
                const QVariant& archive = QStringLiteral("No"))
    {
        return add({{"Name", name}, {"Sex", sex}, {"Archive", archive}});
    }

    db::Recordset& rs() { return data().Stock.recordset(); }
    QString shownName() { return rs().field("Name").toString(); }
    RecordPanelControls& c() { return panel->Controls(); }
    RecordState& state() { return panel->State(); }
    RecordEditor& editor() { return panel->Editor(); }

    // Shows the animal as a programmatic seek does.
    void showAnimal(long number)
    {
        rs().setIndex("NumberKey");
        rs().seek("=", qlonglong(number));
    }

    FakeRecordHost host;
    std::unique_ptr<RecordPanel> panel;
};

}  // namespace vantor::test
