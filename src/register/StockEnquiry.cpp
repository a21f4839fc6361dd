/*
 * Works out the texts of the animal summary window from one stock::Animal, without a window.
 * Identifier_Choice decides from the three identifier labels whether a drop-down of entries or a
 * plain label is shown. Identifier_Field and Identifier_Text share the same entry numbering, 0 to
 * 2, for the Stock field and for the animal's value. Read_Summary copies the stored fields,
 * formats both dates and turns Sire and Dam into names through Parent_Text.
 */
#include "register/StockEnquiry.h"

#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"

namespace vantor::StockEnquiry {

IdentifierChoice Identifier_Choice(const QString& idLabel1, const QString& idLabel2, const QString& idLabel3)
{
    IdentifierChoice c;
    if (!idLabel2.isEmpty()) {
        c.listShown = true;
        c.entries << idLabel1 << idLabel2;
        if (!idLabel3.isEmpty())
            c.entries << idLabel3;
    } else {
        c.label = idLabel1;
    }
    return c;
}

QString Identifier_Field(int entry)
{
    switch (entry) {
    case 0: return QStringLiteral("RingNo");
    case 1: return QStringLiteral("Id2");
    case 2: return QStringLiteral("Id3");
    default: return {};
    }
}

QString Parent_Text(const QVariant& parent)
{
    if (parent.isNull())
        return {};
    bool ok = false;
    const qlonglong number = parent.toLongLong(&ok);
    // A value that does not convert, or any negative number, gives empty text here; zero and
    // positive numbers go to the name look-up.
    if (!ok || number <= -1)
        return {};
    return MStock::Get_Stock_Name(long(number));
}

QString Identifier_Text(const stock::Animal& animal, int entry)
{
    switch (entry) {
    case 0: return animal.RingNo;
    case 1: return animal.Id2;
    case 2: return animal.Id3;
    default: return {};
    }
}

Summary Read_Summary(const stock::Animal& a)
{
    // An absent parent gives empty text without a look-up; a present number still passes
    // Parent_Text's rules, so a stored negative also shows empty.
    const auto parent = [](const std::optional<long>& n) { return n ? Parent_Text(qlonglong(*n)) : QString(); };
    Summary s;
    s.name = a.Name;
    s.sex = a.Sex;
    s.breed = a.Type;
    s.colour = a.Colour;
    s.dob = MStock::Format_Date(a.DOB);
    s.dod = MStock::Format_Date(a.DOD);
    s.breeder = a.Breeder;
    s.status = a.Status;
    s.genotype = a.GenoType;
    s.archive = a.Archive;
    s.health = a.Health;
    s.notes = a.Notes;
    s.sire = parent(a.Sire);
    s.dam = parent(a.Dam);
    s.ringNo = a.RingNo;
    s.id2 = a.Id2;
    s.id3 = a.Id3;
    return s;
}

}  // namespace vantor::StockEnquiry
