/*
 * Builds the "Select Genetic Colour" dialog from the loaded genetics definition and turns the
 * user's choices into the answer it returns. The constructor lays out the explaining frame.
 * Form_Load then makes sure genetics is loaded, fills one sorted list each from the definition's
 * colour, pattern and coat type names, and hides the pattern and coat rows when the definition has
 * none. The incoming colour key and the outgoing answer share geneticsState().MatchColourText, so
 * the caller sets it before showing the dialog and reads it afterwards.
 */
#include "genetics/FmColourMatch.h"

#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "genetics/MGenes.h"
#include "platform/ui/ListKeys.h"
#include "platform/ui/WindowLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace vantor::genetics {

namespace {

// The form's design size, in the same units as the twips(...) geometries; px converts it for the
// window size, and the resizer takes it as the reference size.
constexpr int DesignWidth = 6045;
constexpr int DesignHeight = 4320;

using form::px;
using form::twips;

QLabel* label(QWidget* parent, const QString& text, const QRect& g, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setGeometry(g);
    return l;
}

// Entry 0 of the name list is dropped and the rest sorted ignoring letter case. Nothing is
// selected, so a list left untouched gives an empty text at O&k.
QComboBox* list(QWidget* parent, const QString& name, const QRect& g, const QStringList& names)
{
    ui::Install_List_Keys();  // a typed search picks the entry typed
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(g);
    QStringList items = names.mid(1);  // position 0 holds no name
    items.sort(Qt::CaseInsensitive);
    c->addItems(items);
    c->setCurrentIndex(-1);
    return c;
}

}  // namespace

FmColourMatch::FmColourMatch(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FmColourMatch"));
    setWindowTitle(QStringLiteral("Select Genetic Colour"));
    setFont(form::sansSerif(9.75));
    resize(px(DesignWidth), px(DesignHeight));

    Frame1 = new QGroupBox(this);
    Frame1->setGeometry(twips(60, 0, 5925, 1575));
    auto* e1 = label(Frame1,
                     QStringLiteral("The colour you have selected does not match a known colour in the genetics database. "
                                    "Please select the colour that matches the animal's colour the closest. "),
                     twips(120, 120, 5685, 735));
    auto* e2 = label(Frame1,
                     QStringLiteral("You can choose to save this Colour Match so that next time this colour is encountered "
                                    "it will automatically match the selected Database Colour for genetic coding."),
                     twips(120, 840, 5685, 675));
    e1->setWordWrap(true);
    e2->setWordWrap(true);

    Form_Load();
}

void FmColourMatch::Form_Load()
{
    // The definition must be loaded before its name lists are read below.
    MGenes::Ensure_Genetics_Loaded();
    const Definition& d = MGenes::def();

    label(this, QStringLiteral("Animal's Colour"), twips(120, 1740, 1635, 255));
    // Shows the colour key the caller put in MatchColourText; plain text, so the key is never read
    // as markup.
    LblColour = label(this, geneticsState().MatchColourText, twips(1800, 1680, 4125, 345), QStringLiteral("LblColour"));
    LblColour->setFrameStyle(QFrame::Box | QFrame::Plain);
    LblColour->setTextFormat(Qt::PlainText);
    label(this, QStringLiteral("Genetic Colour"), twips(120, 2160, 1635, 255));
    CmbGColour = list(this, QStringLiteral("CmbGColour"), twips(1800, 2100, 4125, 345), d.ColourNames);
    LblGPattern = label(this, QStringLiteral("Genetic Pattern"), twips(120, 2580, 1635, 255));
    CmbGPattern = list(this, QStringLiteral("CmbGPattern"), twips(1800, 2520, 4125, 345), d.PatternNames);
    LblGCoatType = label(this, QStringLiteral("Genetic Coat Type"), twips(120, 3000, 1635, 255));
    CmbGCoatType = list(this, QStringLiteral("CmbGCoatType"), twips(1800, 2940, 4125, 345), d.CoatTypeNames);
    // More than one entry means at least one name after the empty position 0; with only that
    // position the list would be empty, so its row is hidden.
    const bool patterns = d.PatternNames.size() > 1, coats = d.CoatTypeNames.size() > 1;
    CmbGPattern->setVisible(patterns);
    LblGPattern->setVisible(patterns);
    CmbGCoatType->setVisible(coats);
    LblGCoatType->setVisible(coats);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(twips(60, 3420, 5925, 30));

    ChkColMatch = new QCheckBox(QStringLiteral("Save this Colour Match for future use"), this);
    ChkColMatch->setObjectName(QStringLiteral("ChkColMatch"));
    ChkColMatch->setLayoutDirection(Qt::RightToLeft);  // text to the left of the box
    ChkColMatch->setGeometry(twips(45, 3600, 3780, 315));
    // Saving starts checked; Ok takes Enter, and Cancel never becomes the default button when it
    // has focus.
    ChkColMatch->setChecked(true);
    CmdOk = new QPushButton(QStringLiteral("O&k"), this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    CmdOk->setGeometry(twips(3870, 3540, 1020, 375));
    CmdOk->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setGeometry(twips(4950, 3540, 1020, 375));
    CmdCancel->setAutoDefault(false);
    connect(CmdOk, &QPushButton::clicked, this, &FmColourMatch::CmdOk_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FmColourMatch::CmdCancel_Click);

    MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
}

// Only blanks at the two ends are cut, not those inside: "Bay", "", "Curly" gives "Bay  Curly"
// with two blanks; "", "Roan", "Curly" gives "Roan Curly"; "Bay", "", "" gives "Bay".
QString FmColourMatch::Answer_Text(const QString& colour, const QString& pattern, const QString& coatType)
{
    QString s = colour + QLatin1Char(' ') + pattern + QLatin1Char(' ') + coatType;
    int b = 0, e = int(s.size());
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

void FmColourMatch::CmdOk_Click()
{
    // A list counts only when it is shown and has a choice; isVisibleTo holds even before the
    // dialog itself is visible. Hidden pattern or coat lists add nothing.
    auto text = [](QComboBox* c) { return c->isVisibleTo(c->parentWidget()) && c->currentIndex() >= 0 ? c->currentText() : QString(); };
    GeneticsState& s = geneticsState();
    s.MatchColourText = Answer_Text(text(CmbGColour), text(CmbGPattern), text(CmbGCoatType));
    // Written at every Ok, whether or not a colour was chosen.
    s.SaveColourMatch = ChkColMatch->isChecked();
    accept();
}

void FmColourMatch::CmdCancel_Click()
{
    // Cancel and Esc both leave an empty text. The base reject is called by name because a plain
    // reject() here would re-enter the override.
    geneticsState().MatchColourText.clear();
    QDialog::reject();
}

void FmColourMatch::reject() { CmdCancel_Click(); }

void FmColourMatch::registerWindow()
{
    // Registered under the name that FmGenCheck passes to ui::ShowModal to ask for a colour match.
    ui::WindowRegistry::add(QStringLiteral("FmColourMatch"), QStringLiteral("Select Genetic Colour"),
                            [](QWidget* parent) { return new FmColourMatch(parent); });
}

}  // namespace vantor::genetics
