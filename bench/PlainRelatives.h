#pragma once
// The relatives tab's reading done plainly: one raw SQLite connection inside
// one read transaction, the program's statements prepared once. Shared by
// the record display's twin and the relatives' twin.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sqlite3.h>

#include <stdexcept>
#include <vector>

namespace vantor::bench {

// Every column of Stock, in this order: Number, Name, RingNo, Id2, Id3, Sex,
// Type, Colour, Breeder, Status, Archive, DOB, DOD, Sire, Dam, GenoType,
// Weight, Health, Notes, BestAward.
inline constexpr const char* StockColumns =
    "\"Number\", Name, RingNo, Id2, Id3, Sex, \"Type\", Colour, Breeder, Status, Archive, DOB, DOD, "
    "Sire, Dam, GenoType, Weight, Health, Notes, BestAward";
inline constexpr int StockColumnCount = 20;

// A column of the current row as text (Null: an empty text).
inline QString columnText(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

// A parent's number in the current row: 0 when there is none (Null reads as 0).
inline qint64 parentNumber(sqlite3_stmt* st, int column)
{
    const qint64 n = sqlite3_column_int64(st, column);
    return n >= 1 ? n : 0;
}

class PlainConnection {
public:
    explicit PlainConnection(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~PlainConnection()
    {
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : statements_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;

    // Begins the read transaction the statements are stepped in.
    void begin() { sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); }

    sqlite3_stmt* prepare(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        statements_.push_back(st);
        return st;
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// The program's relatives statements, whole rows of StockColumns.
struct RelativesStatements {
    sqlite3_stmt *byNumber = nullptr, *full = nullptr, *half = nullptr, *kidsBySire = nullptr, *kidsByDam = nullptr;

    explicit RelativesStatements(PlainConnection& c)
    {
        const QByteArray all = "SELECT " + QByteArray(StockColumns) + " FROM Stock ";
        byNumber = c.prepare(all + "WHERE \"Number\" = ?1");
        full = c.prepare(all + "WHERE Sire = ?1 AND Dam = ?2 AND \"Number\" <> ?3 ORDER BY Name, \"Number\"");
        half = c.prepare(all + "WHERE ((Sire = ?1 AND (?2 IS NULL OR Dam IS NULL OR Dam <> ?2)) "
                               "OR (Dam = ?2 AND (?1 IS NULL OR Sire IS NULL OR Sire <> ?1))) "
                               "AND \"Number\" <> ?3 ORDER BY Name, \"Number\"");
        kidsBySire = c.prepare(all + "WHERE Sire = ?1 AND \"Number\" <> ?1 ORDER BY Name, \"Number\"");
        kidsByDam = c.prepare(all + "WHERE Dam = ?1 AND \"Number\" <> ?1 ORDER BY Name, \"Number\"");
    }
};

}  // namespace vantor::bench
