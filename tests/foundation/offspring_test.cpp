// The offspring look-up of the open database: every animal that names the
// given one as sire, then every one that names it as dam, left in
// app().OffspringNos.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "foundation/MStockLookup.h"
#include "support/DataFixture.h"

#include <gtest/gtest.h>

namespace vantor::MStock {
namespace {

class OffspringTest : public test::StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        DataHolding& d = data();
        openStockData({&d.Parent, &d.StockUtil, &d.Stock});
    }
    long animal(const QString& name, const QVariant& sire = QVariant(), const QVariant& dam = QVariant())
    {
        return addAnimal({{"Name", name}, {"Sire", sire}, {"Dam", dam}});
    }
};

TEST_F(OffspringTest, AnimalWithoutOffspring)
{
    const long parent = animal("Parent");
    const long child = animal("Child", qint64(parent));
    ASSERT_TRUE(Find_Offspring(parent));
    EXPECT_FALSE(Find_Offspring(child));
    EXPECT_TRUE(app().OffspringNos.empty());  // the last look-up's result replaces the earlier one
}

TEST_F(OffspringTest, SireGroupFirstThenDamGroup)
{
    const long odd = animal("Odd");
    const long other = animal("Other");
    const long d1 = animal("D1", qint64(other), qint64(odd));
    const long s1 = animal("S1", qint64(odd), qint64(other));
    animal("Next", qint64(odd + 1), qint64(odd + 1));  // the next number's offspring
    const long s2 = animal("S2", qint64(odd));
    const long d2 = animal("D2", QVariant(), qint64(odd));
    ASSERT_TRUE(Find_Offspring(odd));
    EXPECT_EQ(app().OffspringNos, (std::vector<long>{s1, s2, d1, d2}));
}

TEST_F(OffspringTest, NoParentNumbersHaveNoOffspring)
{
    animal("A", 0, 0);
    animal("B", -1, -1);
    animal("C");
    EXPECT_FALSE(Find_Offspring(0));
    EXPECT_FALSE(Find_Offspring(-1));
    EXPECT_TRUE(app().OffspringNos.empty());
}

}  // namespace
}  // namespace vantor::MStock
