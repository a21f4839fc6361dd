/*
 * Drives MainSearch over a bare SearchPanel and SearchResultsPanel, with RecordingHost standing in
 * for the main window. The host only stores what the search asks of it (panels shown, hint, help
 * context, enabled state, flags), and tests read those fields back. SetUp sets Buck/Doe/Sire/Dam
 * terms and a day-first date format, masks the panel's date boxes, and links the host's search-box
 * pointers to the panel before clearing the criteria. animal() adds a row and also lists Bucks and
 * Does in the host's record sire and dam boxes. settle() waits on host.enabled, which is how a
 * test knows a run has ended.
 */
#pragma once
// The main search on bare panels: a recording host in place of the main
// window, a template database, day-first dates.

#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "platform/ui/DateBox.h"
#include "search/MainSearch.h"
#include "search/ResultList.h"
#include "search/ResultLoader.h"
#include "search/SearchPanels.h"
#include "support/DataFixture.h"

#include <QComboBox>
#include <QTableView>
#include <QTest>

#include <memory>
#include <vector>

namespace vantor::search::test {

// Show_Main_Menu pushes 0 into panels, so a return to the menu reads as panel 0 in the same record
// as the panels shown.
class RecordingHost : public SearchHost {
public:
    QWidget* Form() override { return form; }
    void Show_Panel(int panel) override { panels.push_back(panel); }
    void Show_Main_Menu() override { panels.push_back(0); }
    void Leave_Main_Menu() override {}
    void Set_Status_Hint(const QString& h) override { hint = h; }
    void Clear_Status_Hint() override { hint.clear(); }
    void Set_Cancel_Button(QAbstractButton* b) override { cancel = b; }
    void Set_Help_Context(int c) override { help = c; }
    void Set_Form_Enabled(bool on) override { enabled = on; }
    const QComboBox* Record_Sire_List() override { return &RSire; }
    const QComboBox* Record_Dam_List() override { return &RDam; }
    // The fill calls copy the record or "all" boxes into the panel's search boxes through SSire
    // and SDam. They do nothing until SetUp sets those pointers.
    void Fill_Sire_Lists() override { copy(RSire, SSire); }
    void Fill_Dam_Lists() override { copy(RDam, SDam); }
    void Fill_Search_Sires_All() override { copy(AllSires, SSire); }
    void Fill_Search_Dams_All() override { copy(AllDams, SDam); }
    bool In_Search() const override { return inSearch; }
    void Set_In_Search(bool on) override { inSearch = on; }
    bool Results_Changed() const override { return changed; }
    void Set_Results_Changed(bool on) override { changed = on; }
    bool Return_To_Results() const override { return returning; }
    void Set_Return_To_Results(bool on) override { returning = on; }
    // Every number asked for is recorded in order, and the answer comes from existing.
    bool Show_Search_Result_Record(long n) override
    {
        opened.push_back(n);
        return existing(n);
    }
    void Show_Result_Bar(bool v) override { resultBar = v; }

    // Replaces every item of `to` with the texts and data of `from`, then leaves nothing chosen
    // (index -1). A null `to` is skipped.
    static void copy(const QComboBox& from, QComboBox* to)
    {
        if (!to)
            return;
        to->clear();
        for (int i = 0; i < from.count(); ++i)
            to->addItem(from.itemText(i), from.itemData(i));
        to->setCurrentIndex(-1);
    }

    QWidget* form = nullptr;  // the window a job makes busy
    std::vector<int> panels;
    QString hint;
    QAbstractButton* cancel = nullptr;
    int help = 0;
    bool enabled = true;
    QComboBox RSire, RDam, AllSires, AllDams;
    QComboBox* SSire = nullptr;
    QComboBox* SDam = nullptr;
    bool inSearch = false, changed = false, returning = false, resultBar = false;
    std::vector<long> opened;
    // By default every record counts as existing. A test can swap this in to make chosen numbers
    // fail to open.
    std::function<bool(long)> existing = [](long) { return true; };
};

class MainSearchTest : public vantor::test::StockDataTest {
protected:
    void SetUp() override
    {
        // Terms and date formats are set before the date boxes are masked and Apply_Terminology
        // runs, so both pick up these values.
        resetAppState();
        openStockData();
        AppState& a = app();
        a.MaleTerm = "Buck";
        a.FemaleTerm = "Doe";
        a.SireTerm = "Sire";
        a.DamTerm = "Dam";
        a.IdLabel1 = "Ring No";
        a.DateFormat = "dd/MM/yyyy";
        a.DateMask = "##/##/####";
        a.EmptyDateMask = "__/__/____";
        for (ui::DateBox* box : panel.Date_Boxes())
            MStock::Set_Date_Mask(*box);
        // Pointing the host at the panel's boxes lets Fill_Sire_Lists and Fill_Dam_Lists fill the
        // very boxes the search reads.
        host.SSire = panel.SSire;
        host.SDam = panel.SDam;
        // Each record list starts with a blank item numbered -1. The pedigree test's expected
        // choices begin with this one entry, {"", -1}.
        host.RSire.addItem(QString(), -1);
        host.RDam.addItem(QString(), -1);
        // Index 0 is a blank (no archive clause), 1 is Yes and 2 is No. The "archive" case picks 1
        // and expects Archive Like 'YES'.
        panel.SArchive->addItems({" ", "Yes", "No"});
        search.Apply_Terminology();
        search.Clear_Search_Criteria();
    }

    // Only "Buck" and "Doe" go into a record list. An animal of any other sex, or none, is only in
    // the database.
    long animal(const QVariantMap& fields)
    {
        const long n = addAnimal(fields);
        const QString sex = fields.value("Sex").toString();
        if (sex == "Buck")
            host.RSire.addItem(fields.value("Name").toString(), qlonglong(n));
        else if (sex == "Doe")
            host.RDam.addItem(fields.value("Name").toString(), qlonglong(n));
        return n;
    }

    // Lets the search in hand go on until the window is usable again: the
    // results on show, or the search over.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return host.enabled; }, 60000)); }
    void runSearch()
    {
        search.CmdSearchOk_Click();
        settle();
    }
    // Until the rows are all read and a sort asked for is in place.
    void listed() { ASSERT_TRUE(QTest::qWaitFor([this] { return !results.Loader().busy(); }, 60000)); }

    // Names of the result list as shown.
    QStringList shown()
    {
        QStringList names;
        for (const ResultRow& r : results.Model().rows())
            names << r.Name;
        return names;
    }

    RecordingHost host;
    SearchPanel panel;
    SearchResultsPanel results;
    // Declared last because members are built in declaration order, so host, panel and results
    // already exist when MainSearch takes them.
    MainSearch search{host, panel, results};
};

}  // namespace vantor::search::test
