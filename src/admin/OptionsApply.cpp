#include "admin/OptionsApply.h"

#include "foundation/AppState.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "admin/OptionSettings.h"
#include "admin/OptionsLogic.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace vantor::admin::options {

namespace {

// Designed places of the record panel's name and identifier row (twips).
constexpr int kLabel1_0Left = 60, kLabel1_0Top = 120;
constexpr int kTxtNameLeft = 1260, kTxtNameTop = 60, kTxtNameWidth = 7875, kTxtNameNarrow = 4500;
constexpr int kTxtId3Top = 540;
constexpr int kLabId2Top = 600;
constexpr int kLblGenotypeLeft = 4740, kRGenotypeLeft = 5760;
// The main identifier's caption is 1080 wide; the second and third are
// 1020 wide, and the third stands at 4740.
constexpr int kLabIdWidth = 1080, kIdCaptionWidth = 1020, kLabId3Left = 4740;
// The narrowest the name box becomes to give a long main caption its room.
constexpr int kTxtNameMinWidth = 3000;
// Room kept between a box and a caption widened towards it.
constexpr int kCaptionGap = 120;
// Fit_Label_Font's margin: a caption fits when it is this much narrower than its label.
constexpr int kFitMargin = 120;

QString optionText(const QString& key, const QString& def)
{
    return settings::GetSetting(app().AppRegName, app().OptionsSection, key, def);
}

int px(int twips, double scale) { return int(std::lround(twips / 15.0 * scale)); }

void setCaption(QLabel* label, const QString& text)
{
    if (label)
        label->setText(text);
}

void sortCaseless(QStringList& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

}  // namespace

settings::SettingList Load_Hide_Age_Statuses()
{
    if (app().OptionsSection.isEmpty())
        return {};
    return settings::GetAllSettings(app().AppRegName, app().OptionsSection);
}

bool Is_Age_Hidden(const settings::SettingList& ageHiddenList, const QString& status)
{
    return std::any_of(ageHiddenList.begin(), ageHiddenList.end(),
                       [&](const auto& pair) { return pair.first.compare(status, Qt::CaseInsensitive) == 0; });
}

QStringList Show_List_Fixed_Entries()
{
    return {QStringLiteral("Best Award"), QStringLiteral("Breed"),    QStringLiteral("Breeder"),
            QStringLiteral("Colour"),     QStringLiteral("Date of Birth"), QStringLiteral("Genotype"),
            QStringLiteral("Sex"),        QStringLiteral("Weight")};
}

TerminologyView Terminology_View(int labIdWidthTwips)
{
    const AppState& a = app();
    TerminologyView v;
    v.sireCaption = a.SireTerm;
    v.damCaption = a.DamTerm;
    v.maleCaption = a.MaleTerm;
    v.femaleCaption = a.FemaleTerm;
    v.id1Caption = a.IdLabel1;
    v.id2Caption = a.IdLabel2;
    v.id3Caption = a.IdLabel3;
    v.id2Visible = !a.IdLabel2.isEmpty();
    v.id3Visible = !a.IdLabel3.isEmpty();

    v.showEntries = Show_List_Fixed_Entries();
    for (const QString& label : {a.IdLabel1, a.IdLabel2, a.IdLabel3})
        if (!label.isEmpty())
            v.showEntries << label;
    sortCaseless(v.showEntries);

    IdRowLayout& l = v.layout;
    if (!a.IdLabel3.isEmpty()) {
        // Main identifier on the name row, right of a narrower name box; the
        // second starts the next row, the third keeps its place beside it.
        l.TxtNameWidth = kTxtNameNarrow;
        l.LabIdTop = kLabel1_0Top;
        l.LabIdLeft = kTxtNameLeft + kTxtNameNarrow + 150;
        l.TxtId1Top = kTxtNameTop;
        l.TxtId1Left = l.LabIdLeft + labIdWidthTwips;
        l.LabId2Left = kLabel1_0Left;
        l.TxtId2Left = kTxtNameLeft;
    } else {
        // The name spans the row; the main identifier starts the next row and
        // the second stands in the genotype column.
        l.TxtNameWidth = kTxtNameWidth;
        l.LabIdTop = kLabId2Top;
        l.LabIdLeft = kLabel1_0Left;
        l.TxtId1Top = kTxtId3Top;
        l.TxtId1Left = kTxtNameLeft;
        if (!a.IdLabel2.isEmpty()) {
            l.LabId2Left = kLblGenotypeLeft;
            l.TxtId2Left = kRGenotypeLeft;
        }
    }

    v.searchIdChooser = !a.IdLabel2.isEmpty();
    if (v.searchIdChooser) {
        v.searchIdEntries << a.IdLabel1 << a.IdLabel2;
        if (!a.IdLabel3.isEmpty())
            v.searchIdEntries << a.IdLabel3;
    }
    return v;
}

int Fit_Label_Font_Size(const QString& caption, const QFont& font, int standardPointSize, int labelWidthPixels)
{
    QFont f(font);
    f.setPointSize(std::max(1, standardPointSize));
    const int width = QFontMetrics(f).horizontalAdvance(caption);
    if (width > labelWidthPixels - kFitMargin / 15)
        return std::max(1, standardPointSize - 2);
    return standardPointSize;
}

void Fit_Label_Font(QLabel& label, int standardPointSize)
{
    QFont f = label.font();
    f.setPointSize(Fit_Label_Font_Size(label.text(), label.font(), standardPointSize, label.width()));
    label.setFont(f);
}

namespace {

void placeIdRow(const TerminologyControls& c, const IdRowLayout& l)
{
    const double sx = c.scaleX, sy = c.scaleY;
    if (c.TxtName)
        c.TxtName->resize(px(l.TxtNameWidth, sx), c.TxtName->height());
    if (c.LabId)
        c.LabId->setGeometry(px(l.LabIdLeft, sx), px(l.LabIdTop, sy), px(kLabIdWidth, sx), c.LabId->height());
    if (c.TxtId1)
        c.TxtId1->move(px(l.TxtId1Left, sx), px(l.TxtId1Top, sy));
    if (c.LabId2)
        c.LabId2->move(px(l.LabId2Left, sx), px(l.LabId2Top, sy));
    if (c.TxtId2)
        c.TxtId2->move(px(l.TxtId2Left, sx), px(l.TxtId2Top, sy));
    // The captions back at their designed width (a long caption may have
    // been widened for other labels or another size).
    if (c.LabId2)
        c.LabId2->resize(px(kIdCaptionWidth, sx), c.LabId2->height());
    if (c.labid3)
        c.labid3->setGeometry(px(kLabId3Left, sx), px(kLabId2Top, sy), px(kIdCaptionWidth, sx), c.labid3->height());
}

int standardSize(const TerminologyControls& c)
{
    return c.LblGenotype ? c.LblGenotype->font().pointSize() : (c.LabId ? c.LabId->font().pointSize() : 8);
}

// The width a caption needs to fit at the standard size.
int captionNeed(const QLabel& label, int standardPointSize)
{
    QFont f = label.font();
    f.setPointSize(std::max(1, standardPointSize));
    return QFontMetrics(f).horizontalAdvance(label.text()) + kFitMargin / 15;
}

// A caption too long for its place at the standard size takes the free room
// to its left, up to the box before it in its row, keeping its right end
// before its own box; it then fits at the standard size like its neighbours.
// With no box before it, or not room enough, it keeps its place, and
// Fit_Label_Font makes it smaller as for any caption.
void widenCaption(QLabel* label, const TerminologyControls& c, int standardPointSize)
{
    if (!label || label->isHidden() || label->text().isEmpty())
        return;
    const int need = captionNeed(*label, standardPointSize);
    const QRect g = label->geometry();
    if (need <= g.width())
        return;
    bool boxBefore = false;
    int limit = 0;
    for (QWidget* box : {c.TxtName.data(), c.TxtId1.data(), c.TxtId2.data(), c.TxtId3.data()}) {
        if (!box || box->isHidden() || box->parentWidget() != label->parentWidget())
            continue;
        const QRect b = box->geometry();
        const bool sameRow = b.top() <= g.bottom() && g.top() <= b.bottom();
        if (!sameRow || b.right() >= g.left())
            continue;
        limit = boxBefore ? std::max(limit, b.right() + 1) : b.right() + 1;
        boxBefore = true;
    }
    if (!boxBefore)
        return;
    limit += px(kCaptionGap, c.scaleX);
    const int left = std::max(limit, g.right() + 1 - need);
    if (left < g.left())
        label->setGeometry(left, g.y(), g.right() + 1 - left, g.height());
}

bool onSameRow(const QRect& a, const QRect& b)
{
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// A caption with text and a box, both shown in the same panel.
bool shownBeside(const QLabel* label, const QWidget* box)
{
    return label && box && !label->isHidden() && !label->text().isEmpty() && !box->isHidden() &&
           box->parentWidget() == label->parentWidget();
}

// The main caption on the name row, right of the name box, takes its room
// from the name box, which stays at least kTxtNameMinWidth wide; its right
// end stays before its own box.
void widenMainCaption(const TerminologyControls& c, int standardPointSize)
{
    QLabel* label = c.LabId;
    QWidget* name = c.TxtName;
    if (!shownBeside(label, name))
        return;
    const QRect g = label->geometry();
    const QRect n = name->geometry();
    if (!onSameRow(n, g) || n.right() >= g.left())
        return;
    const int need = captionNeed(*label, standardPointSize);
    if (need <= g.width())
        return;
    const int gap = px(kCaptionGap, c.scaleX);
    const int left = std::max(n.left() + px(kTxtNameMinWidth, c.scaleX) + gap, g.right() + 1 - need);
    if (left >= g.left())
        return;
    label->setGeometry(left, g.y(), g.right() + 1 - left, g.height());
    if (n.right() + gap >= left)
        name->resize(left - gap - n.left(), n.height());
}

// The main caption starting its row, with no box before it, takes its room
// to its right: its box moves right by as much, keeping its width, into the
// free room before the next caption or box of the row (or, with none, the
// end of the name box above). What the free room cannot give is left to
// Fit_Label_Font.
void widenRowStartCaption(const TerminologyControls& c, int standardPointSize)
{
    QLabel* label = c.LabId;
    QWidget* box = c.TxtId1;
    if (!shownBeside(label, box))
        return;
    const QRect g = label->geometry();
    const QRect b = box->geometry();
    if (!onSameRow(b, g) || b.left() <= g.right())
        return;
    int limit = c.TxtName && !c.TxtName->isHidden() ? c.TxtName->geometry().right() + 1 : b.right() + 1;
    for (QWidget* other : std::initializer_list<QWidget*>{c.TxtName, c.TxtId2, c.TxtId3, c.LabId2, c.labid3}) {
        if (!other || other->isHidden() || other->parentWidget() != label->parentWidget())
            continue;
        const QRect o = other->geometry();
        if (!onSameRow(o, g))
            continue;
        if (o.right() < g.left())
            return;  // a box before it: not the start of its row
        if (o.left() > b.right())
            limit = std::min(limit, o.left() - px(kCaptionGap, c.scaleX));
    }
    const int need = captionNeed(*label, standardPointSize);
    const int shift = std::min(need - g.width(), limit - (b.right() + 1));
    if (shift <= 0)
        return;
    label->resize(g.width() + shift, g.height());
    box->move(b.left() + shift, b.top());
}

void placeIdRowAndCaptions(const TerminologyControls& c, const IdRowLayout& l)
{
    placeIdRow(c, l);
    const int standard = standardSize(c);
    widenMainCaption(c, standard);
    widenRowStartCaption(c, standard);
    widenCaption(c.LabId2, c, standard);
    widenCaption(c.labid3, c, standard);
}

// The designed width: a widened caption grows to its left, so its box keeps
// its place.
int labIdWidthTwips(const TerminologyControls& c) { return c.LabId ? kLabIdWidth : 0; }

}  // namespace

void Lay_Out_Id_Row(const TerminologyControls& c)
{
    placeIdRowAndCaptions(c, Terminology_View(labIdWidthTwips(c)).layout);
}

void Apply_Terminology(const TerminologyControls& c)
{
    const TerminologyView v = Terminology_View(labIdWidthTwips(c));
    const int standard = standardSize(c);
    auto fit = [standard](QLabel* label) {
        if (label)
            Fit_Label_Font(*label, standard);
    };

    for (QLabel* l : {c.LabRSire.data(), c.LabSSire.data(), c.labbrsire.data()})
        setCaption(l, v.sireCaption);
    for (QLabel* l : {c.LabRDam.data(), c.LabSDam.data(), c.labbrdam.data()})
        setCaption(l, v.damCaption);
    if (c.optbrsex1)
        c.optbrsex1->setText(v.maleCaption);
    if (c.optbrsex2)
        c.optbrsex2->setText(v.femaleCaption);

    setCaption(c.LabId, v.id1Caption);
    setCaption(c.LabSid, v.id1Caption);
    fit(c.LabSid);

    if (c.cmbbrshow) {
        c.cmbbrshow->clear();
        c.cmbbrshow->addItems(v.showEntries);
    }

    for (auto [label, box, caption, visible] :
         {std::tuple{c.LabId2.data(), c.TxtId2.data(), v.id2Caption, v.id2Visible},
          std::tuple{c.labid3.data(), c.TxtId3.data(), v.id3Caption, v.id3Visible}}) {
        if (label) {
            if (visible)
                label->setText(caption);
            label->setVisible(visible);
        }
        if (box)
            box->setVisible(visible);
    }

    // Placed first: a long caption may take room to its left, and is then
    // measured in its new width.
    placeIdRowAndCaptions(c, v.layout);
    fit(c.LabId);
    if (v.id2Visible)
        fit(c.LabId2);
    if (v.id3Visible)
        fit(c.labid3);

    if (c.CmbSid) {
        c.CmbSid->setVisible(v.searchIdChooser);
        if (v.searchIdChooser) {
            c.CmbSid->clear();
            c.CmbSid->addItems(v.searchIdEntries);
        }
    }
    if (c.LabSid)
        c.LabSid->setVisible(!v.searchIdChooser);

    if (c.frmStock)
        c.frmStock->update();
}

DisplayOptions Load_Display_Options()
{
    AppState& a = app();
    DisplayOptions d;
    const bool familyTree = MStock::Leading_Number(optionText(QStringLiteral("Pedigree Terminology"), QStringLiteral("0"))) == 1;
    d.PedigreeTerm = familyTree ? QStringLiteral("Family Tree") : QStringLiteral("Pedigree");
    d.PedigreeButtonCaption = familyTree ? QStringLiteral("Family Tr'") : QStringLiteral("Pedigree");
    d.PedigreeToolTip = QStringLiteral("Display ") + d.PedigreeTerm + QStringLiteral(" for livestock");
    const bool color = MStock::Leading_Number(optionText(QStringLiteral("Colour Spelling"), QStringLiteral("0"))) == 1;
    d.ColourTerm = color ? QStringLiteral("Color") : QStringLiteral("Colour");
    d.StudPrefix = optionText(QStringLiteral("Prefix"), QString());
    d.StudSuffix = optionText(QStringLiteral("Suffix"), QString());
    d.WeightUnit = optionText(QStringLiteral("Weight Unit"), QStringLiteral("lbs"));
    d.ImageFolder = MStock::Get_Image_Folder();
    d.AutoPrefix = Read_Auto_Prefix();

    a.PedigreeTerm = d.PedigreeTerm;
    a.ColourTerm = d.ColourTerm;
    a.StudPrefix = d.StudPrefix;
    a.StudSuffix = d.StudSuffix;
    a.WeightUnit = d.WeightUnit;
    a.ImageFolder = d.ImageFolder;
    a.AutoPrefix = d.AutoPrefix;
    return d;
}

DisplayOptions Load_Display_Options(const DisplayControls& c)
{
    const DisplayOptions d = Load_Display_Options();
    if (c.CmdPedigree) {
        // The caption carries no access key.
        QString caption = d.PedigreeButtonCaption;
        c.CmdPedigree->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        c.CmdPedigree->setToolTip(d.PedigreeToolTip);
    }
    for (QLabel* l : {c.Label1_18.data(), c.Label1_5.data(), c.Label1_13.data()})
        setCaption(l, d.ColourTerm);
    setCaption(c.LblWeightUnits, d.WeightUnit);
    return d;
}

}  // namespace vantor::admin::options
