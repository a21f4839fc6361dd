#pragma once
// "Print Labels": hutch labels for the ticked animals of the current stock,
// in one of five sizes, with the ticked fields, in the colour of each
// animal's sex. The choices are kept under "<type>\Label Options".

#include "output/Labels.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace vantor::output {

class FmLabels : public QDialog {
    Q_OBJECT
public:
    explicit FmLabels(QWidget* parent = nullptr);

    static void registerWindow();  // "FmLabels"
    static QString Section();      // "<type>\Label Options"

    void Form_Load();
    void Load_Include_List();
    void Load_Label_Options();
    void Save_Label_Options();
    void ChkAllStock_Click();
    void ChkIncludeAll_Click();
    void CmdPrtCol_Click(int index);
    // Saves the options and prints; the window then closes.
    bool CmdPrint_Click();

    LabelRun run() const;
    QColor swatch(int index) const { return colours_[std::size_t(index)]; }
    void setSwatch(int index, const QColor& c);

    QPushButton *CmdPrint = nullptr, *CmdCancel = nullptr;
    QComboBox* CmbLabSize = nullptr;
    QListWidget *LstInclude = nullptr, *LstStock = nullptr;
    QCheckBox *ChkIncludeAll = nullptr, *ChkAllStock = nullptr;
    std::array<QLabel*, 2> LblPrtCol{}, PbPrtCol{};
    std::array<QPushButton*, 2> CmdPrtCol{};
    QStatusBar* SBar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QColor, 2> colours_{QColor(Qt::black), QColor(Qt::black)};
};

}  // namespace vantor::output
