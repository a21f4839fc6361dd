/*
 * Builds the text and font of each pedigree box from a PedigreeEntry by style and generation. It
 * also builds the right-button summary, the create-mode mark and the window titles. The side is
 * always taken from the position's parity: odd positions are sires, even positions are dams. The
 * prefixes are read from app() on each call, so they follow the open type's terms.
 */
#include "pedigree/PedigreeBoxes.h"

#include "foundation/AppState.h"

namespace vantor::pedigree {

QString Sire_Prefix() { return app().SireTerm + QStringLiteral(": "); }
QString Dam_Prefix() { return app().DamTerm + QStringLiteral(": "); }

QStringList Pedigree_Box_Lines(const PedigreeEntry& e, int style, int generation, int position)
{
    const QString prefix = position % 2 == 1 ? Sire_Prefix() : Dam_Prefix();
    if (e.empty())
        return {prefix};

    QStringList lines;
    // Adds only non-empty text, whereas direct appends such as Breed and Colour add a line even
    // when empty.
    auto optional = [&lines](const QString& text) {
        if (!text.isEmpty())
            lines << text;
    };
    // The name continues the prefix's line; a style without the name in a
    // generation starts its first field there instead.
    auto first = [&lines, &prefix](const QString& text) { lines << prefix + text; };

    // For example, ColourBased in generation 2 with no award and no points gives prefix plus name,
    // then breed, then colour: three lines. Colour styles in generation 5 and beyond give a single
    // prefix-plus-colour line.
    switch (style) {
    case ColourBased:
    case ColourWithoutId:
        if (generation <= 3) {
            first(e.Name);
            optional(e.BestAward);
            lines << e.Breed << e.Colour;
            optional(e.Points);
        } else if (generation == 4) {
            first(e.Name);
            optional(e.BestAward);
            lines << e.Colour;
        } else {
            first(e.Colour);
        }
        break;
    case NameBased:
        first(e.Name);
        if (generation <= 3) {
            optional(e.BestAward);
            lines << e.RingNo;
        } else if (generation == 4) {
            // The award takes the ring number's place when present, keeping generation 4 to two
            // lines.
            lines << (e.BestAward.isEmpty() ? e.RingNo : e.BestAward);
        }
        break;
    case NameWithoutId:
        first(e.Name);
        if (generation <= 4)
            optional(e.BestAward);
        break;
    case GenotypeAndName:
    // The default branch serves style 5 and any unlisted style value.
    default:
        if (generation <= 4) {
            first(e.Name);
            lines << e.GenoType;
        } else {
            first(e.GenoType);
        }
        break;
    }
    return lines;
}

// Generations 1 to 3 scale from the base size. From generation 4 on, an 8-point sans font is kept
// while it is not larger than the scaled size, and Small Fonts is used otherwise. For example,
// base 11 gives generation 3 at 7, generation 4 at Small Fonts 7, and generation 5 at sans 8.
// Generation 0 or below falls into the default case.
BoxFont Pedigree_Box_Font(int generation, double baseSize)
{
    const QString sans = QString::fromLatin1(SansSerifFont);
    const QString small = QString::fromLatin1(SmallFonts);
    switch (generation) {
    case 1: return {sans, baseSize};
    case 2: return {sans, baseSize - 1};
    case 3: return {sans, baseSize - 4};
    case 4: return baseSize - 4 >= 8 ? BoxFont{sans, 8} : BoxFont{small, 7};
    default: return baseSize - 3 >= 8 ? BoxFont{sans, 8} : BoxFont{small, 6};
    }
}

// The name line, breed and colour are always present, even when empty.
QStringList Box_Summary_Lines(const PedigreeEntry& e, int box)
{
    QStringList lines{(box % 2 == 1 ? Sire_Prefix() : Dam_Prefix()) + e.Name};
    if (!e.RingNo.isEmpty())
        lines << e.RingNo;
    if (!e.BestAward.isEmpty())
        lines << e.BestAward;
    lines << e.Breed << e.Colour;
    if (!e.Points.isEmpty())
        lines << e.Points;
    return lines;
}

// The subject's parents are in generation 1, so they are marked whenever empty. Deeper positions
// wait until their child holds an animal, so creating a parent marks that parent's own parents.
bool Create_Box_Marked(const PedigreeTree& ped, int generation, int position)
{
    if (!ped.at(generation, position).empty())
        return false;
    if (generation == 1)
        return true;
    const BoxPlace child = Child_Of(generation, position);
    return !ped.at(child.generation, child.position).empty();
}

PedigreeTitles Pedigree_Titles(bool certificate, long subjectNo, const QString& subjectName)
{
    PedigreeTitles t;
    t.PedigreeTitle = certificate ? QStringLiteral("Stud Certificate") : app().PedigreeTerm;
    t.CertifyText = QStringLiteral("I certify this ") + t.PedigreeTitle +
                    QStringLiteral(" to be correct to the best of my knowledge");
    // A subject number of 0 means a test mating with no subject, so no name is used.
    t.Caption = subjectNo == 0 ? t.PedigreeTitle + QStringLiteral(" For Test Mating")
                               : t.PedigreeTitle + QStringLiteral(" For ") + subjectName;
    return t;
}

}  // namespace vantor::pedigree
