#pragma once
// What the animal summary window (fmStockenq) shows, worked out without a
// window: the identifier choice of the livestock type, the texts of one
// animal's fields and its parents' names.
//
// The summary reads the animal with one look-up (stock::animalByNumber), so
// the main window's displayed record never moves.

#include "stock/Rows.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vantor::StockEnquiry {

// How the identifier is chosen: with a second identifier label the drop-down
// list is shown with IdLabel1, IdLabel2 and (when not empty) IdLabel3;
// otherwise a plain label shows IdLabel1 and the box always shows RingNo.
struct IdentifierChoice {
    bool listShown = false;
    QStringList entries;  // the list's entries, when shown
    QString label;        // the plain label's caption, when the list is hidden
};
IdentifierChoice Identifier_Choice(const QString& idLabel1, const QString& idLabel2, const QString& idLabel3);

// The Stock field of an identifier entry: 0 RingNo, 1 Id2, 2 Id3; an empty
// text for any other entry (nothing chosen).
QString Identifier_Field(int entry);

// The text of a parent box for the stored Sire or Dam: the parent's name
// (MStock::Get_Stock_Name: "Not Found" when no animal has the number, empty
// for 0); empty for Null and for numbers below 0.
QString Parent_Text(const QVariant& parent);

// The identifier of an entry (Identifier_Field) of the animal; empty for
// no entry and for a Null.
QString Identifier_Text(const stock::Animal& animal, int entry);

// The texts shown for the animal: the fields as stored, dates in
// app().DateFormat (empty for no date), the parents' names.
struct Summary {
    QString name, sex, breed, colour, dob, dod, breeder, status, genotype, archive, health, notes;
    QString sire, dam;
    QString ringNo, id2, id3;
};
Summary Read_Summary(const stock::Animal& animal);

}  // namespace vantor::StockEnquiry
