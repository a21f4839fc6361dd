// Checks the cursor against a plain model of the index order on random
// data with Nulls, letters differing in case and repeated keys.
#include "platform/db/Recordset.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace vantor::db;

namespace {

// Pairs the Number a row was inserted with and its three key values, so the model can sort and
// compare rows as the index is expected to.
struct Row {
    qlonglong number;
    QVariantList key;  // Archive (no case), Sex (exact), Name (no case)
};

// Nulls sort before every other value and two Nulls are equal; integers compare as numbers;
// anything else compares as UTF-8 bytes, lowered first when noCase is set. E.g. "No" and "no" give
// 0 with noCase, while exact "Male" against "male" gives -1 because 'M' comes before 'm'.
int cmpValue(const QVariant& a, const QVariant& b, bool noCase)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::LongLong || a.typeId() == QMetaType::Int)
        return a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
    QString x = a.toString(), y = b.toString();
    if (noCase) {  // the database folds ASCII letters only
        x = x.toLower();
        y = y.toLower();
    }
    const int c = x.toUtf8().compare(y.toUtf8());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compares only as many parts as keys holds, so a one-part key matches every row sharing that
// Archive; the first part that differs decides.
int cmpPrefix(const Row& r, const QVariantList& keys)
{
    static const bool noCase[] = {true, false, true, false};
    for (int i = 0; i < keys.size(); ++i) {
        // The fourth part is the row's Number, the tie-break among rows with equal keys.
        const QVariant v = i < 3 ? r.key[i] : QVariant(r.number);
        const int c = cmpValue(v, keys[i], noCase[i]);
        if (c)
            return c;
    }
    return 0;
}

TEST(CursorModel, SeeksAndStepsAgreeWithTheIndexOrder)
{
    vantor::test::TemplateCopy copy;
    auto db = Database::open(copy.path);
    std::mt19937 rng(12345);
    const QVariantList archives = {"No", "no", "Yes", "YES", ""};
    const QVariantList sexes = {"Male", "male", "Female", QVariant(), ""};
    const QVariantList names = {"a", "A", "b", "B", "c", "", "ab"};
    const auto pick = [&](const QVariantList& l) { return l[int(rng() % l.size())]; };

    QList<Row> rows;
    for (int i = 1; i <= 80; ++i) {
        Row r{i, {pick(archives), pick(sexes), pick(names)}};
        db->exec("INSERT INTO Stock (Number, Archive, Sex, Name) VALUES (?, ?, ?, ?)",
                 {r.number, r.key[0], r.key[1], r.key[2]});
        rows << r;
    }
    // Number is unique, so the four-part comparison gives one strict order; stable_sort then
    // leaves the model in exactly the order the forward walk must produce.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return cmpPrefix(a, {b.key[0], b.key[1], b.key[2], b.number}) < 0;
    });

    Recordset rs(db, "Stock");
    rs.setIndex("ParentKey");
    QList<qlonglong> forward;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        forward << rs.field("Number").toLongLong();
    QList<qlonglong> expected;
    for (const auto& r : rows)
        expected << r.number;
    // The plain walk must agree first, so a failure here points at the ordering rather than at
    // seek.
    ASSERT_EQ(forward, expected);

    const char* ops[] = {"=", ">=", ">", "<=", "<"};
    for (int round = 0; round < 600; ++round) {
        // One to four parts; a fourth part draws Number from 0..81, so values below and above the
        // inserted 1..80 are tried too.
        const int parts = 1 + int(rng() % 4);
        QVariantList keys;
        for (int i = 0; i < parts; ++i)
            keys << (i == 0 ? pick(archives) : i == 1 ? pick(sexes) : i == 2 ? pick(names) : QVariant(qlonglong(rng() % 82)));
        const QString op = ops[rng() % 5];
        // Keys of one or two parts are partial: the model then treats ">" like ">=" and "<=" like
        // "<". E.g. keys {"no"} with ">" expect the first "No"/"no" row, not the first row after
        // them.
        const bool partial = parts < 3;
        // -1 stands for the no-match case that noMatch must report.
        int want = -1;
        if (op == "=" || op == ">=" || op == ">") {
            // For "=", ">=" and ">" the expected row is the first one in index order that
            // satisfies the test.
            for (int i = 0; i < rows.size() && want < 0; ++i) {
                const int c = cmpPrefix(rows[i], keys);
                if (op == "=" ? c == 0 : op == ">=" || partial ? c >= 0 : c > 0)
                    want = i;
            }
        } else {
            // For "<=" and "<" it is the last one, found by scanning from the end.
            for (int i = int(rows.size()) - 1; i >= 0 && want < 0; --i) {
                const int c = cmpPrefix(rows[i], keys);
                if (op == "<=" && !partial ? c <= 0 : c < 0)
                    want = i;
            }
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << " " << op.toStdString() << " "
                                          << QVariant(keys).toStringList().join("|").toStdString());
        rs.seek(op, keys);
        ASSERT_EQ(rs.noMatch(), want < 0);
        if (want < 0)
            continue;
        ASSERT_EQ(rs.field("Number").toLongLong(), rows[want].number);
        // A step either way from the found row follows the index.
        if (rng() % 2) {
            // After the found row, one step must land on its neighbour in the model, or on eof
            // past the last row and bof before the first.
            rs.moveNext();
            if (want + 1 < rows.size())
                ASSERT_EQ(rs.field("Number").toLongLong(), rows[want + 1].number);
            else
                ASSERT_TRUE(rs.eof());
        } else {
            rs.movePrevious();
            if (want > 0)
                ASSERT_EQ(rs.field("Number").toLongLong(), rows[want - 1].number);
            else
                ASSERT_TRUE(rs.bof());
        }
    }
}

}  // namespace
