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
    if (!ok || number <= -1)
        return {};
    return MStock::Get_Stock_Name(long(number));
}

QString Field_Text(const db::Recordset& rs, const QString& field)
{
    const QVariant v = rs.field(field);
    return v.isNull() ? QString() : v.toString();
}

bool Find_Animal(db::Recordset& rs, long number)
{
    rs.setIndex(QStringLiteral("NumberKey"));
    rs.seek(QStringLiteral("="), qlonglong(number));
    return !rs.noMatch();
}

Summary Read_Summary(const db::Recordset& rs)
{
    Summary s;
    s.name = Field_Text(rs, QStringLiteral("Name"));
    s.sex = Field_Text(rs, QStringLiteral("Sex"));
    s.breed = Field_Text(rs, QStringLiteral("Type"));
    s.colour = Field_Text(rs, QStringLiteral("Colour"));
    s.dob = MStock::Iso_To_Display(Field_Text(rs, QStringLiteral("DOB")));
    s.dod = MStock::Iso_To_Display(Field_Text(rs, QStringLiteral("DOD")));
    s.breeder = Field_Text(rs, QStringLiteral("Breeder"));
    s.status = Field_Text(rs, QStringLiteral("Status"));
    s.genotype = Field_Text(rs, QStringLiteral("Genotype"));
    s.archive = Field_Text(rs, QStringLiteral("Archive"));
    s.health = Field_Text(rs, QStringLiteral("Health"));
    s.notes = Field_Text(rs, QStringLiteral("Notes"));
    s.sire = Parent_Text(rs.field(QStringLiteral("Sire")));
    s.dam = Parent_Text(rs.field(QStringLiteral("Dam")));
    s.ringNo = Field_Text(rs, QStringLiteral("RingNo"));
    s.id2 = Field_Text(rs, QStringLiteral("Id2"));
    s.id3 = Field_Text(rs, QStringLiteral("Id3"));
    return s;
}

}  // namespace vantor::StockEnquiry
