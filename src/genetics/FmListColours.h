#pragma once
// "Possible Colours in Database": every combined colour of the loaded
// genetics definition with its genetic code (the allele pairs it requires,
// "_" for any allele). Sorted by name; a click on a column header sorts by
// that column, always ascending. Closes through "&Cancel", Enter or Esc.

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace vantor::genetics {

class FmListColours : public QDialog {
    Q_OBJECT
public:
    explicit FmListColours(QWidget* parent = nullptr);

    static void registerWindow();

    QTreeWidget* lv = nullptr;
    QPushButton* CmdCancel = nullptr;

public slots:
    void Lv_ColumnClick(int column);
    void CmdCancel_Click();

private:
    void Fill_Colour_List();
};

}  // namespace vantor::genetics
