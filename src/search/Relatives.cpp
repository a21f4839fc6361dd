#include "search/Relatives.h"

#include "foundation/AppState.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "stock/Queries.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <bit>

namespace vantor::search {

namespace {

// Dates written in one form, kept from load to load: relatives shown in
// turn share their parents' and litter-mates' dates. Kept for one form and
// locale at a time, and at most a few thousand dates.
class DateTexts {
public:
    // The date in `format` of `locale`; with `plain`, as MStock::Format_Date
    // writes it (the locale is then only part of the key).
    QString text(const QDate& date, const QString& format, const QLocale& locale, bool plain = false)
    {
        if (!date.isValid())
            return QString();
        if (format != format_ || locale != locale_ || written_.size() >= 4096) {
            written_.clear();
            format_ = format;
            locale_ = locale;
        }
        auto it = written_.constFind(date);
        if (it == written_.constEnd())
            it = written_.insert(date, plain ? MStock::Format_Date(date, format_) : locale_.toString(date, format_));
        return *it;
    }

private:
    QString format_;
    QLocale locale_;
    QHash<QDate, QString> written_;
};

// The boxes' dates: DateFormat, as MStock::Format_Date writes it.
QString boxDateText(const QDate& date)
{
    static DateTexts texts;
    return texts.text(date, app().DateFormat, QLocale::c(), true);
}

// Weights written in one form, kept from load to load as the dates are:
// litter-mates and relatives shown in turn share many. A form is the unit
// and, where the writing follows the default locale, that locale; at most
// a few thousand weights are kept. A weight is told apart by its bits, so
// that -0 keeps its sign.
class WeightTexts {
public:
    template <typename Write>
    QString text(double weight, const QString& unit, const QLocale& locale, Write write)
    {
        if (unit != unit_ || locale != locale_ || written_.size() >= 4096) {
            written_.clear();
            unit_ = unit;
            locale_ = locale;
        }
        const quint64 key = std::bit_cast<quint64>(weight);
        auto it = written_.constFind(key);
        if (it == written_.constEnd())
            it = written_.insert(key, write());
        return *it;
    }

private:
    QString unit_;
    QLocale locale_;
    QHash<quint64, QString> written_;
};

// The boxes' weights, as MStock::weightText writes them (only above 0).
QString boxWeightText(const std::optional<double>& weight)
{
    if (!weight || *weight <= 0)
        return QString();
    static WeightTexts texts;
    const QString& unit = app().WeightUnit;
    return texts.text(*weight, unit, QLocale(), [&] { return MStock::weightText(weight, unit); });
}

// The texts of one load that do not change from relative to relative: the
// system's short-date form and the weight unit.
class RowTexts {
public:
    QString date(const QDate& date) { return texts_.text(date, format_, locale_); }
    // "###0.00", a blank and the unit; for no weight the blank and the unit.
    QString weight(const std::optional<double>& weight) const
    {
        if (!weight)
            return unit_;
        return listWeights().text(*weight, unit_, QLocale::c(),
                                  [&] { return QString::number(*weight, 'f', 2) + unit_; });
    }

private:
    QLocale locale_;
    QString format_ = locale_.dateFormat(QLocale::ShortFormat);
    DateTexts& texts_ = listDates();
    QString unit_ = QLatin1Char(' ') + app().WeightUnit;

    static DateTexts& listDates()
    {
        static DateTexts texts;
        return texts;
    }
    static WeightTexts& listWeights()
    {
        static WeightTexts texts;
        return texts;
    }
};

// The relatives are taken straight from the rows of their queries: only
// the columns the tab shows are turned into text, and no row is copied.
using stock::AnimalColumn;

std::optional<double> weightOf(const db::RowReader& row)
{
    return row.isNull(stock::ColWeight) ? std::nullopt : std::optional<double>(row.real(stock::ColWeight));
}

// A parent as stored: -1 for Null.
long parentOf(const db::RowReader& row, AnimalColumn column)
{
    return row.isNull(column) ? -1 : long(row.integer(column));
}

// The texts a relative's row and a short-pedigree box take alike.
RelativeRec commonTexts(const db::RowReader& row)
{
    RelativeRec r;
    r.Number = QString::number(long(row.integer(stock::ColNumber)));
    r.Name = row.text(stock::ColName);
    r.Sex = row.text(stock::ColSex);
    r.RingNo = row.text(stock::ColRingNo);
    r.Type = row.text(stock::ColType);
    r.Colour = row.text(stock::ColColour);
    r.Breeder = row.text(stock::ColBreeder);
    r.GenoType = row.text(stock::ColGenoType);
    r.BestAward = row.text(stock::ColBestAward);
    r.Id2 = row.text(stock::ColId2);
    r.Id3 = row.text(stock::ColId3);
    return r;
}

// Each row read goes to the end of `list`.
stock::AnimalRowVisitor into(std::vector<RelativeRec>& list, RowTexts& texts)
{
    return [&list, &texts](const db::RowReader& row) {
        RelativeRec& r = list.emplace_back(commonTexts(row));
        r.Archive = row.text(stock::ColArchive);
        r.DOB = texts.date(stock::storedDate(row.text(stock::ColDOB)));
        r.WeightText = texts.weight(weightOf(row));
    };
}

// One box of the short pedigree, filled as the animal look-up of the
// summary fills its texts (date of birth in DateFormat, a weight only above
// 0; the archive flag stays empty); the parents found go to `sire` and
// `dam` (-1 for none).
RelativeRec pedigreeBox(db::Database& db, long number, long& sire, long& dam)
{
    sire = -1;
    dam = -1;
    RelativeRec r;
    if (number < 1)
        return r;
    stock::animalByNumber(db, number, [&](const db::RowReader& row) {
        r = commonTexts(row);
        r.DOB = boxDateText(stock::storedDate(row.text(stock::ColDOB)));
        r.WeightText = boxWeightText(weightOf(row));
        sire = parentOf(row, stock::ColSire);
        dam = parentOf(row, stock::ColDam);
    });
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
    const std::optional<stock::Animal> animal = stock::animalByNumber(db, number);
    if (!animal)
        return {};
    return Read_Relatives(db, RelativesSubject{animal->Number, animal->Sire, animal->Dam, animal->Sex});
}

RelativesData Read_Relatives(db::Database& db, const RelativesSubject& subject)
{
    RelativesData d;
    const long number = subject.number;
    stock::Animal animal;
    animal.Number = number;
    animal.Sire = subject.sire;
    animal.Dam = subject.dam;
    RowTexts texts;
    stock::fullSiblingRows(db, animal, into(d.lists[0], texts));
    stock::halfSiblingRows(db, animal, into(d.lists[1], texts));
    // A male's offspring name it as sire; anyone else's (an empty sex too) as dam.
    const bool male = !subject.sex.isEmpty() && subject.sex == app().MaleTerm;
    stock::offspringRows(db, number, male, into(d.lists[2], texts));

    long s = -1, dm = -1;
    d.pedigree[0] = pedigreeBox(db, subject.sire.value_or(-1), s, dm);
    long s2 = -1, d2 = -1;
    d.pedigree[2] = pedigreeBox(db, s, s2, d2);
    d.pedigree[3] = pedigreeBox(db, dm, s2, d2);
    d.pedigree[1] = pedigreeBox(db, subject.dam.value_or(-1), s, dm);
    d.pedigree[4] = pedigreeBox(db, s, s2, d2);
    d.pedigree[5] = pedigreeBox(db, dm, s2, d2);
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
