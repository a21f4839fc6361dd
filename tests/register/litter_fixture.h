#pragma once
// The record panel with its new-animal entry and the litter panel wired to
// it, as the main window has them.
#include "record_fixture.h"
#include "register/LitterPanel.h"
#include "register/NewAnimal.h"
#include "register/NewLitter.h"
#include "register/Validation.h"

#include <memory>

namespace vantor::test {

class LitterEntryTest : public RecordPanelTest {
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        Validation::Install(panel->Editor().Value_List_Boxes());
        entry = std::make_unique<NewAnimalEntry>(host, *panel);
        litterPanel = std::make_unique<LitterPanel>();
        litter = std::make_unique<NewLitterEntry>(host, litterPanel->Controls(), *panel, *entry);
        litterPanel->Connect(*litter);
    }
    void TearDown() override
    {
        litter.reset();
        litterPanel.reset();
        entry.reset();
        RecordEdit::Set_Validate_Stock(nullptr);
        NewAnimal::Set_Check_Stock_Genetics(nullptr);
        RecordPanelTest::TearDown();
    }

    std::unique_ptr<NewAnimalEntry> entry;
    std::unique_ptr<LitterPanel> litterPanel;
    std::unique_ptr<NewLitterEntry> litter;
};

}  // namespace vantor::test
