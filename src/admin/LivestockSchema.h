#pragma once
// Whether a database file is a livestock register: the one check every file
// that comes from elsewhere passes before it is opened as the register or
// put in place of one (import, restore from a rotating or device copy, the
// device copy read back, a recovered copy, the file opened at start).
//
// The reference is the schema script the empty database is built from, run
// into a private in-memory database: every table with every column of the
// same declared type, collation, NOT NULL, default and key; no CHECK
// constraint the script's table lacks; every named index on the same columns;
// and no object the script does not make (no trigger, no view, no other table,
// index or column). SQLite's own counter and statistics tables are allowed.
//
// A file whose schema calls the program's SQL functions cannot be read on a
// connection that has them (SqlFunctions.h): check it on one opened with
// db::SqlFunctionUse::Withheld.

#include <QStringList>

namespace vantor::db {
class Database;
}

namespace vantor::admin {

enum class SchemaCheck {
    Exact,     // a file from elsewhere: everything above
    Required,  // every table and column there, so that no read of a field
               // can fail (an older file may still differ in the details its
               // open upgrades); objects of its own are not looked at
};

// What keeps the open database from being a livestock register, one line per
// finding (at most `limit` lines, the last saying how many more); empty when
// it is one. Reads only the schema; throws db::DbError when even that cannot
// be read.
QStringList livestockSchemaProblems(db::Database& database, SchemaCheck check = SchemaCheck::Exact, int limit = 8);

// What of the open database would run inside the breeder's reads and saves,
// one line each ("It has a trigger "name"."): triggers, views, CHECK
// constraints of the register's tables that the register lacks, their
// generated columns, and indexes on an expression or with a WHERE clause
// that the register lacks. Empty when there is none. Tables, columns and
// plain indexes of its own are not looked at (older files have them). Reads
// only the schema; throws db::DbError when even that cannot be read.
QStringList foreignSchemaObjects(db::Database& database);

}  // namespace vantor::admin
