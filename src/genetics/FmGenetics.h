#pragma once
// "Genetics": test mating of a chosen sire and dam (offspring genotypes or
// colours with their shares), the search for the matings that can give a
// chosen colour, the colour list, the pedigree of a test mating and the
// export of either result list to a spreadsheet.
//
// States: the main bar (menu); a panel (Test Mate or Breed Colour) with the
// work bar; the same panel with its result list and result bar (the panel's
// choices locked); the progress panel over it while calculating.
//
// With geneticsState().TestMateFromStock set the window works for one animal
// (geneticsState().TestMateAnimal): it opens on the Test Mate panel with the
// animal chosen as sire or dam by its sex, and every Cancel closes it.

#include "genetics/ColourMatings.h"
#include "genetics/MGenes.h"
#include "genetics/TestMate.h"
#include "platform/ui/LongJob.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace vantor::genetics {

class GenePicture;
class ResultListModel;

class FmGenetics : public QDialog {
    Q_OBJECT
public:
    explicit FmGenetics(QWidget* parent = nullptr);
    ~FmGenetics() override;

    static void registerWindow();

    // Called on the window's thread each time the search for a colour's
    // matings shows how far it is (the first time as it begins); a test's
    // way in at a fixed point of the search.
    std::function<void()> Matings_Progress_Shown;

    // The first activation (also run by showing the window).
    void Form_Activate();
    // Starts the search for the matings of the chosen colour beside the
    // window (the window busy meanwhile) and returns at once: the candidates
    // read, the pairs walked and the lines made in one job, which Esc, the
    // window's close and the program's end stop. Once it has ended, `done` is
    // told whether some were found and listed. False, and `done` never told,
    // when no search starts.
    bool Find_Colour_Matings(std::function<void(bool found)> done = {});
    ResultListModel* resultModel(int index) const { return models_[std::size_t(index)]; }
    const MateResult& mateResult() const { return mate_; }

    const std::vector<ColourLine>& colourLines() const { return colourLines_; }

    // ---- controls ----
    QWidget* PbMenu = nullptr;
    QWidget* PbProcess = nullptr;
    QWidget* pbTestMate = nullptr;
    QWidget* pbcolres = nullptr;
    QPushButton* CmdTestMate = nullptr;
    QPushButton* CmdColour = nullptr;
    std::array<QPushButton*, 3> CmdListColours{};
    QPushButton* Command2 = nullptr;
    QPushButton* CmdCalculate = nullptr;
    QPushButton* CmdNACancel = nullptr;
    QPushButton* CmdPedigree = nullptr;
    std::array<QPushButton*, 2> CmdTMCancel{};
    QGroupBox* FrmMate = nullptr;
    QLabel* LblSire = nullptr;
    QComboBox* CmbSire = nullptr;
    QLabel* LblDam = nullptr;
    QComboBox* CmbDam = nullptr;
    std::array<GenePicture*, 3> PbGeneCode{};
    std::array<QTableView*, 2> Lv{};
    std::array<QLabel*, 1> LblTotal{};
    std::array<QPushButton*, 2> cmdexcel{};
    QCheckBox* ChkColOnly = nullptr;
    QGroupBox* FrmColour = nullptr;
    QLabel* LblColour = nullptr;
    QComboBox* CmbColour = nullptr;
    QComboBox* CmbBreed = nullptr;
    QCheckBox* ChkColColOnly = nullptr;
    QWidget* FrmProgress = nullptr;
    QLabel* LblPrSire = nullptr;
    QLabel* LblPrDam = nullptr;
    QProgressBar* Prb = nullptr;
    // What to do next, shown where no result list is: on the empty menu
    // pane, and in each panel until it has results.
    QLabel* LblHint = nullptr;
    std::array<QLabel*, 2> LblListHint{};

public slots:
    void CmdTestMate_Click();
    void CmdColour_Click();
    void CmdCalculate_Click();
    void CmdNACancel_Click();
    void CmdTMCancel_Click(int index);
    void Command2_Click();
    void CmdListColours_Click(int index);
    void CmdPedigree_Click();
    void cmdexcel_Click(int index);
    void FrmMate_Click();
    void ChkColOnly_Click();
    void ChkColColOnly_Click();
    void Lv_ColumnClick(int list, int column);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Fill_Parent_Lists();
    void Fill_Colour_Combo();
    void Reset_Genetics_Form();
    void calculateTestMate();
    void calculateColour();
    void Show_TestMate_Results();
    void Show_Colour_Matings();
    // The lines in the list, in `order`, with one reset of the list.
    void showColourList(ColourList list, std::vector<int> order);
    // How far the search for a colour's matings is, on the progress panel.
    void showColourSearch(const ColourSearchProgress& progress, const std::vector<MatingCandidate>& sires,
                          const std::vector<MatingCandidate>& dams, std::size_t matings);
    // The end of the search for a colour's matings: true when some were
    // found and listed.
    bool coloursFound(ui::JobOutcome end, const QString& error, ColourSearchResult found);
    void sortList(int list);
    void setLocked(QComboBox* box, bool locked);
    void updateHints();
    // Sizes the columns of a result list to their content as far as the
    // list's width allows; the percentage column is never cut.
    void fitColumns(int list);
    void exportList(int index, const QString& heading);

    // The window's readings name an animal's unknown genes once.
    MGenes::UnknownGenesToldOnce unknownGenesTold_;
    bool Activated = false;
    bool singleAnimal_ = false;
    MateResult mate_;
    std::vector<int> colourRank_;  // rank of each combined colour's name
    std::vector<ColourMating> colourMatings_;
    std::vector<MatingCandidate> sires_, dams_;
    // The numbers of the sire and dam lists' animals, in the lists' order.
    std::vector<long> sireNumbers_, damNumbers_;
    QString colourCode_;
    std::vector<ColourLine> colourLines_;
    // The sires and dams (indexes) the lines name.
    std::vector<int> listedSires_, listedDams_;
    std::array<ResultListModel*, 2> models_{};
};

}  // namespace vantor::genetics
