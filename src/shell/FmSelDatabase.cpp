#include "shell/FmSelDatabase.h"

#include "foundation/cCommonDialog.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "platform/settings/Settings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>

namespace vantor::shell {

namespace {
constexpr int kWidthTwips = 4215;
constexpr int kHeightTwips = 2985;
using form::px;
using form::sansSerif;

}  // namespace

int Sel_Database_Preselect(const QStringList& types, const QString& last)
{
    if (last.isEmpty())
        return -1;
    return int(types.indexOf(last));  // exact text, same letter case
}

bool Sel_Database_Accept(const QString& chosen)
{
    app().CurrentDatabase = chosen;
    if (chosen.isEmpty())
        return false;
    settings::SaveSetting(app().AppRegName, QStringLiteral("General"), QStringLiteral("LastDatabase"), chosen);
    return true;
}

FmSelDatabase::FmSelDatabase(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmSelDatabase"));
    setWindowTitle(QStringLiteral("Select Type of Livestock"));
    // Fixed single border, no minimise, maximise or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(sansSerif(12));
    resize(px(kWidthTwips), px(kHeightTwips));
    if (QWidget* main = MStock::Main_Window())
        setWindowIcon(main->windowIcon());

    Cmbdatabases = new QComboBox(this);
    Cmbdatabases->setObjectName(QStringLiteral("Cmbdatabases"));
    Cmbdatabases->setEditable(false);
    Cmbdatabases->setFont(sansSerif(9.75));
    Cmbdatabases->setGeometry(px(480), px(720), px(3255), px(360));

    CmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    CmdOk->setFont(sansSerif(9.75));
    CmdOk->setDefault(true);
    CmdOk->setAutoDefault(true);
    CmdOk->setGeometry(px(1440), px(1620), px(1335), px(495));
    connect(CmdOk, &QPushButton::clicked, this, &FmSelDatabase::CmdOk_Click);

    sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setSizeGripEnabled(false);
    sb->setGeometry(0, px(kHeightTwips) - px(375), px(kWidthTwips), px(375));

    Form_Load();
}

void FmSelDatabase::Form_Load()
{
    setProperty("HelpContextID", HelpContextID);
    Cmbdatabases->clear();
    Cmbdatabases->addItems(app().DatabaseList);
    const QString last =
        settings::GetSetting(app().AppRegName, QStringLiteral("General"), QStringLiteral("LastDatabase"), QString());
    Cmbdatabases->setCurrentIndex(Sel_Database_Preselect(app().DatabaseList, last));
    MStock::Init_Form_Resizer(*this, kWidthTwips, kHeightTwips);
    setFixedSize(size());  // fixed single border: sized once, never by the user
    // Centred on the window it opens over, or on the screen while that window
    // is not up yet (at start-up).
    QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    cCommonDialog::CentreDialog(this, over && over->isVisible() ? over : nullptr);
}

void FmSelDatabase::CmdOk_Click()
{
    const QString chosen = Cmbdatabases->currentIndex() >= 0 ? Cmbdatabases->currentText() : QString();
    if (!Sel_Database_Accept(chosen))
        return;
    sb->showMessage(QStringLiteral("Opening Database"));
    // Painted at once (no event is handled): the opening runs as soon as
    // the window has gone.
    sb->repaint();
    accept();
}

// The window has no way out but "&Ok": Escape and the window manager's close
// are ignored.
void FmSelDatabase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FmSelDatabase::closeEvent(QCloseEvent* event)
{
    if (result() == QDialog::Accepted) {
        event->accept();
        return;
    }
    event->ignore();
}

}  // namespace vantor::shell
