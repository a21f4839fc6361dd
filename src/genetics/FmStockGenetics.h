#pragma once
// "Genetics For <name>": one animal's genetic code, and in advanced mode its
// two alleles of every gene in lists that "&Update" unlocks and "&Ok" saves.
// It also runs the parents' and offspring examinations (asking), a test
// mating of the animal, and the colour list.
//
// The window keeps the number of the animal it was opened for
// (app().CurrentStockNo at opening): saves and examinations always work on
// that animal, whatever another window leaves in CurrentStockNo.
// An animal without alleles is coded from its colour when the window opens.

#include "genetics/MGenes.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vantor::genetics {

class GenePicture;

class FmStockGenetics : public QDialog {
    Q_OBJECT
public:
    explicit FmStockGenetics(QWidget* parent = nullptr);

    long animalNumber() const { return stockNo_; }
    bool advancedMode() const { return advanced_; }

    static void registerWindow();

    // ---- controls ----
    QWidget* PbUpdate = nullptr;
    QWidget* PbNewAmend = nullptr;
    QPushButton* CmdUpdate = nullptr;
    QPushButton* CmdTestMate = nullptr;
    QPushButton* CmdParents = nullptr;
    QPushButton* CmdOffspring = nullptr;
    QPushButton* CmdListColours = nullptr;
    QPushButton* CmdMode = nullptr;
    QPushButton* CmdBack = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdNACancel = nullptr;
    QGroupBox* FrmMain = nullptr;
    GenePicture* PbGeneticCode = nullptr;
    std::array<QGroupBox*, 10> FrmGene{};
    std::array<QLabel*, 10> LblGeneName{};
    std::array<QComboBox*, 10> CmbAllele1{};
    std::array<QComboBox*, 10> CmbAllele2{};

    // The allele number a list shows (0: "Unknown").
    static int selectedAllele(const QComboBox* list);

public slots:
    void CmdUpdate_Click();
    void CmdOk_Click();
    void CmdNACancel_Click();
    void CmdParents_Click();
    void CmdOffspring_Click();
    void CmdTestMate_Click();
    void CmdListColours_Click();
    void CmdMode_Click();
    void CmdBack_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Widens the allele lists to their longest line as far as the gene
    // frames allow, narrowing the gene names to what they need.
    void fitAlleleLists();
    void Form_Load();
    void Fill_Gene_Frames();
    void Show_Genetic_Code();
    void Lock_Allele_Combos(bool locked);
    void selectAllele(QComboBox* list, int allele);

    // The window's readings name an animal's unknown genes once.
    MGenes::UnknownGenesToldOnce unknownGenesTold_;
    long stockNo_ = 0;
    QString sex_;         // the animal's Sex ("" for Null)
    bool sexNull_ = true;
    bool advanced_ = false;
};

}  // namespace vantor::genetics
