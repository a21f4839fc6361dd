#include "platform/db/Database.h"
#include "platform/db/PageReads.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <thread>

using namespace vantor::db;

namespace {

// A register of a few hundred pages.
void fill(const QString& path)
{
    Database::open(path)->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO Stock (Name, Breeder, Colour, Notes) "
        "SELECT 'Doe ' || i, 'Breeder ' || (i % 300), 'Col' || (i % 20), hex(randomblob(20)) FROM n");
}

// The integrity check's first step walks every page of the file, and no
// progress handler is called while it does: the file layer's reads are what
// tells how far it is. On a connection opened through it, nearly every page
// is read within one step of the check's program, each heard by the
// thread's watch; a connection opened through SQLite's own layer is not
// heard, and the check is the same.
TEST(PageReads, TheCheckWalkReadsEveryPageInOneStepAndEachReadIsHeard)
{
    vantor::test::TemplateCopy copy;
    fill(copy.path);
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "counted" : "SQLite's own layer");
        auto db = Database::open(copy.path, true, SqlFunctionUse::Withheld, counted ? pageCountingLayer() : nullptr);
        const qint64 pages = db->scalar("PRAGMA page_count").toLongLong();
        ASSERT_GT(pages, 300);
        qint64 heard = 0;
        PageReads reads([&](qint64 read) { heard = read; });
        // Reads between two steps of the program, the largest.
        struct Steps {
            const PageReads* reads;
            qint64 last = 0;
            qint64 most = 0;
        } steps{&reads};
        sqlite3_progress_handler(
            db->handle(), 1,
            [](void* p) {
                auto* s = static_cast<Steps*>(p);
                s->most = std::max(s->most, s->reads->count() - s->last);
                s->last = s->reads->count();
                return 0;
            },
            &steps);
        EXPECT_EQ(db->integrityCheck(), "ok");
        sqlite3_progress_handler(db->handle(), 0, nullptr, nullptr);
        if (counted) {
            EXPECT_EQ(heard, reads.count());
            EXPECT_GE(reads.count(), pages * 9 / 10);
            EXPECT_GE(steps.most, pages * 9 / 10) << "of " << reads.count() << " reads";
        } else {
            EXPECT_EQ(reads.count(), 0);
            EXPECT_EQ(heard, 0);
        }
    }
}

// A watch hears only the statements of its own thread, and one made inside
// another hides it until it goes.
TEST(PageReads, AWatchHearsItsOwnThreadAndTheInnermostOneHears)
{
    vantor::test::TemplateCopy copy;
    fill(copy.path);
    auto db = Database::open(copy.path, true, SqlFunctionUse::Withheld, pageCountingLayer());
    PageReads outer({});
    qint64 inner = 0;
    {
        PageReads watch({});
        EXPECT_GT(db->scalar("SELECT count(*) FROM Stock NOT INDEXED WHERE Notes LIKE '%zz%'").toLongLong(), -1);
        inner = watch.count();
    }
    EXPECT_GT(inner, 0);
    EXPECT_EQ(outer.count(), 0);
    qint64 elsewhere = -1;
    std::thread([&] {
        auto other = Database::open(copy.path, true, SqlFunctionUse::Withheld, pageCountingLayer());
        other->integrityCheck();
        elsewhere = outer.count();
    }).join();
    EXPECT_EQ(elsewhere, 0);
    db->exec("PRAGMA cache_size = 0");  // the pages are read again
    db->scalar("SELECT count(*) FROM Stock NOT INDEXED WHERE Notes LIKE '%zz%'");
    EXPECT_GT(outer.count(), 0);
}

}  // namespace
