#pragma once
// "Select Genetic Colour": asks which combined colour of the genetics
// definition an animal's colour stands for. The colour key comes in through
// geneticsState().MatchColourText; at O&k the chosen colour, pattern and
// coat type, joined as the combined colours are named, go back in it, with
// the save box in SaveColourMatch; &Cancel (or Esc) sends back an empty text.
// There is no close box: the dialog ends only through its two buttons.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vantor::genetics {

class FmColourMatch : public QDialog {
    Q_OBJECT
public:
    explicit FmColourMatch(QWidget* parent = nullptr);

    // The answer of three list texts: joined by single blanks, trimmed.
    static QString Answer_Text(const QString& colour, const QString& pattern, const QString& coatType);

    static void registerWindow();

    QGroupBox* Frame1 = nullptr;
    QLabel* LblColour = nullptr;
    QLabel* LblGPattern = nullptr;
    QLabel* LblGCoatType = nullptr;
    QComboBox* CmbGColour = nullptr;
    QComboBox* CmbGPattern = nullptr;
    QComboBox* CmbGCoatType = nullptr;
    QCheckBox* ChkColMatch = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;

public slots:
    void CmdOk_Click();
    void CmdCancel_Click();
    void reject() override;  // Esc

private:
    void Form_Load();
};

}  // namespace vantor::genetics
