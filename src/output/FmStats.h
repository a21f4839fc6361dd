#pragma once
// "Litter Statistics for : <name>": the offspring of the animal in
// StatsSireNo (as sire) or StatsDamNo (as dam) grouped into litters, as a
// summary or broken down by sex, breed, colour or status. A click on the
// other parent in the summary opens that animal's summary window.

#include "output/Stats.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vantor::output {

class FmStats : public QDialog {
    Q_OBJECT
public:
    explicit FmStats(QWidget* parent = nullptr);

    static void registerWindow();  // "FmStats"

    // False when the animal has no offspring ("No stock Found").
    bool Form_Load();
    void Show_Litter_Summary();
    void Show_Litter_Breakdown(int option);
    void GrSum_Click(int row, int column);

    bool loaded() const { return loaded_; }
    const Litters& litters() const { return litters_; }
    QString cell(int row, int column) const;

    std::array<QRadioButton*, 5> OStatType{};
    QPushButton* CmdCancel = nullptr;
    QGroupBox* FrmSum = nullptr;
    QTableWidget* GrSum = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(const StatsGrid& g, const QList<int>& widths);

    std::vector<OffspringRec> offspring_;
    Litters litters_;
    int otherParentCol_ = 4;
    bool loaded_ = false;
};

}  // namespace vantor::output
