/*
 * Checks the empty-stock template database in the resources: its schema must match what schema.sql
 * builds, it must hold the tables and indexes the program seeks on, and it must take full-length
 * text with the expected column defaults. A small Db wrapper opens SQLite files and lists their
 * schema objects as "type name table" strings, so whole schemas compare as sets and order does not
 * matter.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <set>
#include <string>

namespace {

using Names = std::set<std::string>;

// Owns one SQLite connection for the length of a test; it opens read-only unless flags say
// otherwise and throws with SQLite's message if the open fails, so a missing template stops the
// test.
struct Db {
    sqlite3* h = nullptr;
    explicit Db(const std::string& path, int flags = SQLITE_OPEN_READONLY)
    {
        if (sqlite3_open_v2(path.c_str(), &h, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(h));
    }
    ~Db() { sqlite3_close(h); }
    Names schemaObjects() const
    {
        Names out;
        sqlite3_stmt* st = nullptr;
        // SQLite reserves names starting with sqlite_ for its own objects, which are left out;
        // each remaining row becomes one string such as "index Stock_SireKey Stock".
        sqlite3_prepare_v2(h,
            "SELECT type || ' ' || name || ' ' || tbl_name FROM sqlite_master "
            "WHERE name NOT LIKE 'sqlite_%'",
            -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
};

TEST(Template, HoldsExactlyWhatTheSchemaFileDefines)
{
    QFile f(vantor::test::sourceDataDir() + "/schema.sql");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string script = f.readAll().toStdString();

    Db fromScript(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
    char* err = nullptr;
    // The script runs in a fresh in-memory database, so the comparison set comes from schema.sql
    // alone; on failure err holds SQLite's message.
    ASSERT_EQ(sqlite3_exec(fromScript.h, script.c_str(), nullptr, nullptr, &err), SQLITE_OK) << err;

    Db tmpl((vantor::test::resourceDir() + "/EmptyStock.mdb").toStdString());
    // Set equality fails on an object missing from either side, so extra objects in the template
    // fail as well as missing ones.
    EXPECT_EQ(tmpl.schemaObjects(), fromScript.schemaObjects());
}

TEST(Template, HasEveryTableAndNamedIndexTheProgramSeeksOn)
{
    Db tmpl((vantor::test::resourceDir() + "/EmptyStock.mdb").toStdString());
    const Names objects = tmpl.schemaObjects();
    const Names needed = {
        "table Stock Stock", "table Genes Genes", "table BreedNote BreedNote",
        "table Matings Matings", "table Awards Awards", "table Images Images",
        "index Stock_PrimaryKey Stock", "index Stock_NumberKey Stock",
        "index Stock_ParentKey Stock", "index Stock_BreederKey Stock",
        "index Stock_ColourKey Stock", "index Stock_StatusKey Stock",
        "index Stock_TypeKey Stock", "index Stock_SireKey Stock", "index Stock_DamKey Stock",
        "index Genes_PrimaryKey Genes", "index BreedNote_PrimaryKey BreedNote",
        "index Matings_PrimaryKey Matings", "index Matings_SireKey Matings",
        "index Matings_DamKey Matings", "index Matings_BirthKey Matings",
        "index Awards_PrimaryKey Awards", "index Awards_Awards Awards",
        "index Awards_Judges Awards", "index Awards_Venues Awards",
        "index Images_PrimaryKey Images", "index Images_DefaultKey Images",
    };
    for (const auto& n : needed)
        EXPECT_TRUE(objects.count(n)) << "missing: " << n;
}

TEST(Template, TextFieldsHoldTheirEntryLimitsAndNumbersStartAtOne)
{
    vantor::test::TemplateCopy copy;
    Db db(copy.path.toStdString(), SQLITE_OPEN_READWRITE);
    const std::string name(52, 'N');
    // Text at the lengths used here, 52 for Name and GenoType and 35 for Breeder, must insert
    // whole; the first row's Number must read 1, and Archive, which is not given, must read "No".
    const std::string sql = "INSERT INTO Stock (Name, Breeder, GenoType) VALUES ('" + name + "', '" +
                            std::string(35, 'B') + "', '" + std::string(52, 'G') + "')";
    ASSERT_EQ(sqlite3_exec(db.h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.h, "SELECT \"Number\", length(Name), Archive FROM Stock", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    EXPECT_EQ(sqlite3_column_int(st, 1), 52);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "No");
    sqlite3_finalize(st);
}

}  // namespace
