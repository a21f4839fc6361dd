#pragma once
// "Select Type of Livestock": lists the registered livestock types and lets
// the user pick the one to work with. It can be left only through "&Ok" with
// a type selected; the caller reads CurrentDatabase after it closes.
//
// The type last chosen here ("General" \ "LastDatabase") is preselected.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;
class QStatusBar;

namespace vantor::shell {

// Position in `types` of the entry to preselect: the first whose text equals
// `last` exactly; -1 when `last` is empty or names no entry.
int Sel_Database_Preselect(const QStringList& types, const QString& last);

// Accepting a choice: CurrentDatabase := chosen. An empty choice does
// nothing more and returns false (the window stays open); otherwise the
// choice is remembered as "General" \ "LastDatabase" and true is returned.
bool Sel_Database_Accept(const QString& chosen);

class FmSelDatabase : public QDialog {
    Q_OBJECT
public:
    // Fills the list from DatabaseList and preselects the last choice.
    explicit FmSelDatabase(QWidget* parent = nullptr);

    QComboBox* Cmbdatabases = nullptr;
    QPushButton* CmdOk = nullptr;
    QStatusBar* sb = nullptr;

    static constexpr int HelpContextID = 190;

    void Form_Load();
    void CmdOk_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace vantor::shell
