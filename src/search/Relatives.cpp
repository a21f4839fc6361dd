#include "search/Relatives.h"

#include "foundation/AppState.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "stock/Queries.h"

#include <QLocale>

#include <algorithm>

namespace vantor::search {

namespace {

QString weightText(const std::optional<double>& weight)
{
    const QString unit = QLatin1Char(' ') + app().WeightUnit;
    return weight ? QString::number(*weight, 'f', 2) + unit : unit;
}

RelativeRec fromAnimal(const stock::Animal& a)
{
    RelativeRec r;
    r.Number = QString::number(a.Number);
    r.Name = a.Name;
    r.Sex = a.Sex;
    r.Archive = a.Archive;
    r.RingNo = a.RingNo;
    r.Type = a.Type;
    r.DOB = a.DOB.isValid() ? QLocale().toString(a.DOB, QLocale::ShortFormat) : QString();
    r.Colour = a.Colour;
    r.Breeder = a.Breeder;
    r.GenoType = a.GenoType;
    r.BestAward = a.BestAward;
    r.Id2 = a.Id2;
    r.Id3 = a.Id3;
    r.WeightText = weightText(a.Weight);
    return r;
}

std::vector<RelativeRec> byName(std::vector<stock::Animal> animals)
{
    std::stable_sort(animals.begin(), animals.end(), [](const stock::Animal& a, const stock::Animal& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    std::vector<RelativeRec> out;
    out.reserve(animals.size());
    for (const stock::Animal& a : animals)
        out.push_back(fromAnimal(a));
    return out;
}

// One box of the short pedigree; the parents found go to `sire` and `dam`.
RelativeRec pedigreeBox(long number, long& sire, long& dam)
{
    sire = -1;
    dam = -1;
    RelativeRec r;
    MStock::StockRecordText t;
    if (number < 1 || !MStock::Read_Stock_Record(number, t))
        return r;
    r.Number = QString::number(number);
    r.Name = t.name;
    r.Sex = t.sex;
    r.RingNo = t.ringNo;
    r.Type = t.breed;
    r.DOB = t.dob;
    r.Colour = t.colour;
    r.Breeder = t.breeder;
    r.GenoType = t.genotype;
    r.BestAward = t.bestAward;
    r.Id2 = t.id2;
    r.Id3 = t.id3;
    r.WeightText = t.weightText;
    sire = t.sire;
    dam = t.dam;
    return r;
}

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

}  // namespace

RelativesData Read_Relatives(db::Database& db, long number)
{
    RelativesData d;
    const std::optional<stock::Animal> animal = stock::animalByNumber(db, number);
    if (!animal)
        return d;
    d.lists[0] = byName(stock::animalsByNumbers(db, stock::fullSiblingsOf(db, *animal)));
    d.lists[1] = byName(stock::animalsByNumbers(db, stock::halfSiblingsOf(db, *animal)));
    // A male's offspring name it as sire; anyone else's (an empty sex too) as dam.
    const bool male = !animal->Sex.isEmpty() && animal->Sex == app().MaleTerm;
    std::vector<stock::Animal> offspring = stock::animalsByNumbers(db, stock::offspringOf(db, number));
    std::erase_if(offspring, [&](const stock::Animal& c) {
        return c.Number == number || (male ? c.Sire : c.Dam) != std::optional<long>(number);
    });
    d.lists[2] = byName(std::move(offspring));

    long s = -1, dm = -1;
    d.pedigree[0] = pedigreeBox(animal->Sire.value_or(-1), s, dm);
    long s2 = -1, d2 = -1;
    d.pedigree[2] = pedigreeBox(s, s2, d2);
    d.pedigree[3] = pedigreeBox(dm, s2, d2);
    d.pedigree[1] = pedigreeBox(animal->Dam.value_or(-1), s, dm);
    d.pedigree[4] = pedigreeBox(s, s2, d2);
    d.pedigree[5] = pedigreeBox(dm, s2, d2);
    return d;
}

QStringList Show_Choices()
{
    QStringList choices{QStringLiteral("Best Award"), QStringLiteral("Breed"),    QStringLiteral("Breeder"),
                        QStringLiteral("Colour"),     QStringLiteral("Date of Birth"), QStringLiteral("Genotype"),
                        QStringLiteral("Sex"),        QStringLiteral("Weight")};
    const AppState& a = app();
    for (const QString& label : {a.IdLabel1, a.IdLabel2, a.IdLabel3})
        if (!label.isEmpty() && !choices.contains(label))
            choices << label;
    std::sort(choices.begin(), choices.end(),
              [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
    return choices;
}

QString Show_Field(const RelativeRec& rec, const QString& show)
{
    const QString s = show.toUpper();
    const AppState& a = app();
    const QString* field = nullptr;
    if (s == QLatin1String("SEX"))
        field = &rec.Sex;
    else if (s == a.IdLabel1.toUpper())
        field = &rec.RingNo;
    else if (s == a.IdLabel2.toUpper())
        field = &rec.Id2;
    else if (s == a.IdLabel3.toUpper())
        field = &rec.Id3;
    else if (s == QLatin1String("DATE OF BIRTH"))
        field = &rec.DOB;
    else if (s == QLatin1String("BREED"))
        field = &rec.Type;
    else if (s == QLatin1String("COLOUR"))
        field = &rec.Colour;
    else if (s == QLatin1String("BREEDER"))
        field = &rec.Breeder;
    else if (s == QLatin1String("GENOTYPE"))
        field = &rec.GenoType;
    else if (s == QLatin1String("WEIGHT"))
        field = &rec.WeightText;
    else if (s == QLatin1String("BEST AWARD"))
        field = &rec.BestAward;
    return field ? trimBlanks(*field) : QString();
}

bool Relative_Shown(const RelativeRec& rec, bool includeArchive, int sexOption)
{
    if (!includeArchive && rec.Archive == QLatin1String("Yes"))
        return false;
    if (sexOption == 1 && rec.Sex != app().MaleTerm)
        return false;
    if (sexOption == 2 && rec.Sex != app().FemaleTerm)
        return false;
    return true;
}

}  // namespace vantor::search
