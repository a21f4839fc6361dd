#pragma once
// A register for the printout tests: the template database opened as the
// main window opens it, a rabbit stud's terms and dates, and a recording
// printer installed for each test.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/print/RecordingSurface.h"
#include "platform/settings/Settings.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantor::test {

class OutputTest : public StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        AppState& a = app();
        useSlashDates();
        useRabbitTerms();
        a.IdLabel1 = QStringLiteral("Ring No");
        a.ColourTerm = QStringLiteral("Colour");
        a.StudName = QStringLiteral("Hillside Stud");
        a.CurrentDatabase = QStringLiteral("Rabbits");
        a.OptionsSection = QStringLiteral("Rabbits\\Options");
        a.StartupDone = true;
        settings::DeleteSetting(a.AppRegName, QStringLiteral("Rabbits"));
        openStockData({&data().Stock, &data().Parent, &data().BRNot, &data().Matings, &data().Awards, &data().dbImages});
        previous = print::setPrinter(std::make_unique<print::RecordingSurface>());
    }
    void TearDown() override
    {
        print::setPrinter(std::move(previous));
        StockDataTest::TearDown();
    }

    print::RecordingSurface& rec() { return static_cast<print::RecordingSurface&>(print::printer()); }

    // The first text operation printing exactly `text`; fails when none.
    print::RecordingSurface::Op textOp(const QString& text)
    {
        for (const auto& op : rec().ops(print::RecordingSurface::Kind::Text))
            if (op.text == text)
                return op;
        ADD_FAILURE() << "not printed: " << text.toStdString();
        return {};
    }
    bool printed(const QString& text) { return rec().texts().contains(text); }

    void exec(const QString& sql, const QVariantList& params = {}) { db->exec(sql, params); }

    std::unique_ptr<print::PrintSurface> previous;
    FixedClock clock{QDate(2024, 3, 10)};
};

}  // namespace vantor::test
