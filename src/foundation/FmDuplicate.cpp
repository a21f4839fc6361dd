/*
 * Builds the possible-duplicate warning from fixed design coordinates, fills it from a snapshot of
 * matching Stock rows, and lets the user step through them one at a time. Fill resets the answer
 * and moves to the first row, then Show_Match writes that row's fields and enables the browse
 * buttons by its position. CreateRecord runs Fill and then shows the window modally through the
 * launcher. It returns answer_, which only CmdYesNo_Click sets. matchNumber_ keeps the Number of
 * the row on show so that "Show Details" can open it.
 */
#include "foundation/FmDuplicate.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "platform/ui/WindowLauncher.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

namespace vantor {

namespace {

// The window's design size, in the units twips() takes; every control below is placed against it,
// and Form_Load hands both values to the resizer.
constexpr int DesignWidth = 7080;
constexpr int DesignHeight = 4440;

using form::px;
using form::twips;

// The window's font: 9.75 pt sans serif.
QFont windowFont(bool bold = false) { return form::sansSerif(9.75, bold); }

// A caption aligned to the top left; the text may be empty and set later, as lblid, lblsire and
// lbldam get theirs in Form_Load.
QLabel* caption(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A value in a bordered box.
QLabel* valueBox(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setLineWidth(1);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text, so a name holding markup characters shows as typed rather than being read as
    // rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // Not auto-default, so Enter in the dialog does not press whichever button has focus, such as
    // "&Yes" or "&No".
    b->setAutoDefault(false);
    return b;
}

// A rule across the frame in the button-shadow colour.
QFrame* rule(QWidget* parent, const QString& name, int topTwips, int width)
{
    auto* l = new QFrame(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Plain);
    l->setLineWidth(1);
    QPalette pal = l->palette();
    // A plain HLine draws in WindowText, so that role takes the Dark colour to give the
    // shadow-coloured rule.
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Dark));
    l->setPalette(pal);
    // Inset by px(60) on both sides, so the rule spans the frame's width less twice that inset.
    l->setGeometry(px(60), px(topTwips), width - 2 * px(60), 2);
    return l;
}

QString fieldText(const db::Snapshot& rs, const QString& field)
{
    const QVariant v = rs.field(field);
    // A null field shows as an empty string rather than as whatever text a null QVariant converts
    // to.
    return v.isNull() ? QString() : v.toString();
}

// One blank, then the parent's name; only the blank when there is none.
QString parentText(const db::Snapshot& rs, const QString& field)
{
    const QVariant v = rs.field(field);
    if (v.isNull())
        return QStringLiteral(" ");
    // The field holds the parent's Number, which is looked up for its name.
    return QStringLiteral(" ") + MStock::Get_Stock_Name(long(v.toLongLong()));
}

}  // namespace

FmDuplicate::FmDuplicate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FmDuplicate"));
    setWindowTitle(QStringLiteral("Duplicate Warning"));
    setFont(windowFont());
    setSizeGripEnabled(false);
    resize(px(DesignWidth), px(DesignHeight));

    Frame1 = new QGroupBox(QStringLiteral("Possible Duplicate Found"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(60, 0, DesignWidth - 120, DesignHeight - 60));
    Frame1->setFont(windowFont(true));
    QWidget* f = Frame1;
    // Read after the geometry is set, so the rules below span the group box's real width.
    const int frameWidth = Frame1->width();

    Picture1 = new QLabel(f);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twips(300, 360, 495, 495));
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(Picture1->size()));

    lblDupeText = caption(f, QStringLiteral("lblDupeText"), QString(), twips(1260, 360, 5475, 495));
    lblDupeText->setWordWrap(true);
    lblDupeText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblDupeText->setTextFormat(Qt::PlainText);

    // Only Line1[0] and Line1[2] are made.
    Line1[2] = rule(f, QStringLiteral("Line1_2"), 1020, frameWidth);

    CmdPrevious = button(f, QStringLiteral("CmdPrevious"), QStringLiteral("< Previous Match"),
                         twips(1260, 1140, 1815, 315));
    CmdNext = button(f, QStringLiteral("CmdNext"), QStringLiteral("Next Match >"), twips(3120, 1140, 1815, 315));
    CmdEnquiry = button(f, QStringLiteral("CmdEnquiry"), QStringLiteral("Show Details"), twips(4980, 1140, 1815, 315));

    Label1[0] = caption(f, QStringLiteral("Label1_0"), QStringLiteral("Name"), twips(120, 1620, 1080, 255));
    lblAName = valueBox(f, QStringLiteral("lblAName"), twips(1260, 1560, 5535, 315));
    lblid = caption(f, QStringLiteral("lblid"), QString(), twips(120, 2040, 1080, 255));
    lblAid = valueBox(f, QStringLiteral("lblAid"), twips(1260, 1980, 1935, 315));
    Label1[1] = caption(f, QStringLiteral("Label1_1"), QStringLiteral("Sex"), twips(120, 2460, 1080, 255));
    lblASex = valueBox(f, QStringLiteral("lblASex"), twips(1260, 2400, 1935, 315));
    lblsire = caption(f, QStringLiteral("lblsire"), QString(), twips(120, 2880, 1080, 255));
    lblASire = valueBox(f, QStringLiteral("lblASire"), twips(1260, 2820, 5535, 315));
    lbldam = caption(f, QStringLiteral("lbldam"), QString(), twips(120, 3300, 1080, 255));
    lblADam = valueBox(f, QStringLiteral("lblADam"), twips(1260, 3240, 5535, 315));
    // Frame1's bold font passes to its children, so each caption, value box and browse button is
    // set back to the regular font; Label2 and the Yes/No buttons stay bold.
    for (QLabel* l : {Label1[0], Label1[1], lblid, lblsire, lbldam, lblDupeText})
        l->setFont(windowFont());
    for (QLabel* l : {lblAName, lblAid, lblASex, lblASire, lblADam})
        l->setFont(windowFont());
    for (QPushButton* b : {CmdPrevious, CmdNext, CmdEnquiry})
        b->setFont(windowFont());

    Line1[0] = rule(f, QStringLiteral("Line1_0"), 3660, frameWidth);

    Label2 = caption(f, QStringLiteral("Label2"), QStringLiteral("Do you want to continue creating this record?"),
                     twips(300, 3840, 4695, 255));
    Label2->setFont(windowFont(true));

    CmdYesNo[0] = button(f, QStringLiteral("CmdYesNo_0"), QStringLiteral("&Yes"), twips(5040, 3780, 795, 375));
    CmdYesNo[1] = button(f, QStringLiteral("CmdYesNo_1"), QStringLiteral("&No"), twips(5940, 3780, 795, 375));
    for (QPushButton* b : CmdYesNo)
        b->setFont(windowFont(true));

    connect(CmdPrevious, &QPushButton::clicked, this, &FmDuplicate::CmdPrevious_Click);
    connect(CmdNext, &QPushButton::clicked, this, &FmDuplicate::CmdNext_Click);
    connect(CmdEnquiry, &QPushButton::clicked, this, &FmDuplicate::CmdEnquiry_Click);
    // Yes passes index 0 and No passes index 1; CmdYesNo_Click maps them to 6 and 7.
    connect(CmdYesNo[0], &QPushButton::clicked, this, [this] { CmdYesNo_Click(0); });
    connect(CmdYesNo[1], &QPushButton::clicked, this, [this] { CmdYesNo_Click(1); });

    // Runs last, because it writes the captions of controls made above.
    Form_Load();
}

FmDuplicate::~FmDuplicate() = default;

void FmDuplicate::Form_Load()
{
    // Borrows the main window's icon when there is one other than this window.
    if (QWidget* main = MStock::Main_Window(); main && main != this)
        setWindowIcon(main->windowIcon());
    // Strips only leading blanks, so "  Sire " becomes "Sire ".
    auto leftTrimmed = [](const QString& s) {
        int i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        return s.mid(i);
    };
    lblsire->setText(leftTrimmed(app().SireTerm));
    lbldam->setText(leftTrimmed(app().DamTerm));
    lblid->setText(app().IdLabel1);

    // The resizer is set up against the design size before the size is fixed.
    fResize = MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
    // A fixed border: the size the window opens at is the size it keeps.
    setFixedSize(size());
}

QString FmDuplicate::Message_Text(int matchCount, const QString& subject)
{
    // A count of 1 reads in the singular; any other count, 0 included, is written out, so 3 and
    // "Name" give "3 other animals already exist with the same Name".
    if (matchCount == 1)
        return QStringLiteral("Another animal already exists with the same ") + subject;
    return QString::number(matchCount) + QStringLiteral(" other animals already exist with the same ") + subject;
}

void FmDuplicate::Fill(const db::Snapshot& aRsMatch, const QString& arsearchtext)
{
    matches_ = aRsMatch;
    // Reset, so a window filled again cannot return an earlier answer.
    answer_ = AnswerNone;
    // Moved to the first row before the count and the first match are shown.
    matches_.moveFirst();
    lblDupeText->setText(Message_Text(matches_.recordCount(), arsearchtext));
    Show_Match();
}

int FmDuplicate::CreateRecord(const db::Snapshot& aRsMatch, const QString& arsearchtext)
{
    Fill(aRsMatch, arsearchtext);
    ui::ShowModal(QStringLiteral("FmDuplicate"), *this);
    // Stays 0 unless "&Yes" or "&No" set it.
    return answer_;
}

void FmDuplicate::Show_Match()
{
    const int count = matches_.recordCount();
    if (matches_.bof() || matches_.eof()) {
        // No match on show (an empty set): nothing to browse or open.
        for (QLabel* l : {lblAName, lblAid, lblASex, lblASire, lblADam})
            l->clear();
        CmdPrevious->setEnabled(false);
        CmdNext->setEnabled(false);
        CmdEnquiry->setEnabled(false);
        // A zero Number also makes CmdEnquiry_Click do nothing.
        matchNumber_ = 0;
        return;
    }
    // Each value starts with one blank, as parentText's do.
    const QString blank = QStringLiteral(" ");
    lblAName->setText(blank + fieldText(matches_, QStringLiteral("Name")));
    lblAid->setText(blank + fieldText(matches_, QStringLiteral("RingNo")));
    lblASex->setText(blank + fieldText(matches_, QStringLiteral("Sex")));
    lblASire->setText(parentText(matches_, QStringLiteral("Sire")));
    lblADam->setText(parentText(matches_, QStringLiteral("Dam")));

    const int pos = matches_.absolutePosition();
    // With 3 matches, position 0 disables Previous only, position 2 disables Next only, and
    // position 1 enables both.
    CmdPrevious->setEnabled(pos != 0);
    CmdNext->setEnabled(pos != count - 1);
    CmdEnquiry->setEnabled(true);
    // Kept for "Show Details", which opens this animal.
    matchNumber_ = long(matches_.field(QStringLiteral("Number")).toLongLong());
}

void FmDuplicate::CmdPrevious_Click()
{
    if (!matches_.bof())
        matches_.movePrevious();
    // Stepping back from the first row lands before it; moveFirst returns there, so Previous never
    // leaves the set.
    if (matches_.bof())
        matches_.moveFirst();
    Show_Match();
}

void FmDuplicate::CmdNext_Click()
{
    if (!matches_.eof())
        matches_.moveNext();
    // Likewise, stepping past the last row is undone by moveLast.
    if (matches_.eof())
        matches_.moveLast();
    Show_Match();
}

void FmDuplicate::CmdEnquiry_Click()
{
    // No match is on show, as with an empty set.
    if (matchNumber_ <= 0)
        return;
    // Sets the shared current animal to the match on show before "fmStockenq" opens modally over
    // this window.
    app().CurrentStockNo = matchNumber_;
    ui::ShowModal(QStringLiteral("fmStockenq"), this);
}

void FmDuplicate::CmdYesNo_Click(int index)
{
    // Any index other than 0 or 1 is ignored and leaves the window open.
    if (index != 0 && index != 1)
        return;
    answer_ = index == 0 ? AnswerYes : AnswerNo;
    // The dialog's result code is also 6 or 7.
    done(answer_);
}

void FmDuplicate::reject()
{
    // Only "&Yes" and "&No" close the window.
}

void FmDuplicate::registerWindow()
{
    // Registered under the same name that CreateRecord passes to ShowModal.
    ui::WindowRegistry::add(QStringLiteral("FmDuplicate"), QStringLiteral("Duplicate Warning"),
                            [](QWidget* parent) { return new FmDuplicate(parent); });
}

}  // namespace vantor
