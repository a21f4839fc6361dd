-- The empty livestock database. Registering a livestock type copies the file
-- built from this script ("EmptyStock.mdb") to "<type>.mdb".
--
-- Conventions:
--   * dates are ISO text YYYY-MM-DD, booleans 0/1;
--   * text keys compare without regard to letter case (COLLATE NOCASE);
--   * an index that the program seeks on is named "<Table>_<IndexName>", so
--     that the cursor layer finds "PrimaryKey", "SireKey", ... of each table;
--     the trailing key parts that no seek fixes end each index with the row's
--     own number, so that walks are stable;
--   * automatic numbers use AUTOINCREMENT, so a number once handed out is
--     never handed out again.

PRAGMA user_version = 1;

BEGIN;

-- One row per animal.
CREATE TABLE Stock (
  "Number"   INTEGER PRIMARY KEY AUTOINCREMENT CHECK ("Number" >= 1),
  Name       TEXT COLLATE NOCASE NOT NULL DEFAULT '',
  RingNo     TEXT COLLATE NOCASE DEFAULT '',
  Id2        TEXT COLLATE NOCASE DEFAULT '',
  Id3        TEXT COLLATE NOCASE DEFAULT '',
  Sex        TEXT DEFAULT '',
  "Type"     TEXT COLLATE NOCASE DEFAULT '',
  Colour     TEXT COLLATE NOCASE DEFAULT '',
  Breeder    TEXT COLLATE NOCASE DEFAULT '',
  Status     TEXT COLLATE NOCASE DEFAULT '',
  Archive    TEXT COLLATE NOCASE NOT NULL DEFAULT 'No',
  DOB        TEXT,
  DOD        TEXT,
  Sire       INTEGER,
  Dam        INTEGER,
  GenoType   TEXT DEFAULT '',
  Weight     REAL,
  Health     TEXT DEFAULT '',
  Notes      TEXT DEFAULT '',
  BestAward  TEXT DEFAULT ''
);
CREATE INDEX Stock_PrimaryKey ON Stock (Name, "Number");
CREATE UNIQUE INDEX Stock_NumberKey ON Stock ("Number");
CREATE INDEX Stock_ParentKey  ON Stock (Archive, Sex, Name, "Number");
CREATE INDEX Stock_BreederKey ON Stock (Breeder, "Number");
CREATE INDEX Stock_ColourKey  ON Stock (Colour, "Number");
CREATE INDEX Stock_StatusKey  ON Stock (Status, "Number");
CREATE INDEX Stock_TypeKey    ON Stock ("Type", "Number");
CREATE INDEX Stock_SireKey    ON Stock (Sire, "Number");
CREATE INDEX Stock_DamKey     ON Stock (Dam, "Number");

-- Known alleles of an animal: one row per animal and gene while at least one
-- allele of the pair is known.
CREATE TABLE Genes (
  StockNo  INTEGER NOT NULL,
  Id       INTEGER NOT NULL CHECK (Id BETWEEN 0 AND 255),
  allele1  INTEGER NOT NULL DEFAULT 0 CHECK (allele1 BETWEEN 0 AND 255),
  allele2  INTEGER NOT NULL DEFAULT 0 CHECK (allele2 BETWEEN 0 AND 255)
);
CREATE UNIQUE INDEX Genes_PrimaryKey ON Genes (StockNo, Id);

-- Diary entries.
CREATE TABLE BreedNote (
  "Number"  INTEGER NOT NULL,
  "Date"    TEXT,
  "Unique"  INTEGER PRIMARY KEY AUTOINCREMENT,
  Notes     TEXT
);
CREATE UNIQUE INDEX BreedNote_PrimaryKey ON BreedNote ("Number", "Date", "Unique");

-- Matings with their expected birth dates.
CREATE TABLE Matings (
  "Unique"    INTEGER PRIMARY KEY AUTOINCREMENT,
  Sire        INTEGER,
  Dam         INTEGER,
  MatingDate  TEXT,
  Birthdate   TEXT
);
CREATE UNIQUE INDEX Matings_PrimaryKey ON Matings ("Unique");
CREATE INDEX Matings_SireKey  ON Matings (Sire, MatingDate, "Unique");
CREATE INDEX Matings_DamKey   ON Matings (Dam, MatingDate, "Unique");
CREATE INDEX Matings_BirthKey ON Matings (Birthdate, "Unique");

-- Show results.
CREATE TABLE Awards (
  "Number"   INTEGER NOT NULL,
  "Date"     TEXT,
  "Unique"   INTEGER PRIMARY KEY AUTOINCREMENT,
  Venue      TEXT COLLATE NOCASE DEFAULT '',
  Secretary  TEXT COLLATE NOCASE DEFAULT '',
  Judge      TEXT COLLATE NOCASE DEFAULT '',
  Award      TEXT COLLATE NOCASE DEFAULT '',
  NoEntered  TEXT DEFAULT '',
  NoShown    TEXT DEFAULT '',
  Comments   TEXT DEFAULT '',
  Stars      TEXT,
  CCStars    TEXT
);
CREATE UNIQUE INDEX Awards_PrimaryKey ON Awards ("Number", "Date", "Unique");
CREATE INDEX Awards_Awards ON Awards (Award, "Unique");
CREATE INDEX Awards_Judges ON Awards (Judge, "Unique");
CREATE INDEX Awards_Venues ON Awards (Venue, "Unique");

-- Pictures of an animal.
CREATE TABLE Images (
  "Number"   INTEGER NOT NULL,
  imageno    INTEGER NOT NULL,
  Caption    TEXT DEFAULT '',
  Comments   TEXT DEFAULT '',
  "Default"  INTEGER NOT NULL DEFAULT 0 CHECK ("Default" IN (0, 1)),
  Path       TEXT DEFAULT ''
);
CREATE UNIQUE INDEX Images_PrimaryKey ON Images ("Number", imageno);
CREATE INDEX Images_DefaultKey ON Images ("Number", "Default", imageno);

COMMIT;
