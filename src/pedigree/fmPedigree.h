#pragma once
// The pedigree window: one animal's pedigree (or a test mating's) as 62
// boxes in up to five columns, parents on the left, in one of five styles.
// From it the user prints the sheet or stud certificate, merges the
// pedigree into a document, sets the print options, creates or links
// missing ancestors, opens any shown animal's summary, and holds the right
// button on a box for a short summary.
//
// The caller sets app().CurrentStockNo / CurrentStockName (or, for a test
// mating, CurrentStockNo 0 with TestMateSireNo, TestMateDamNo and
// PedigreeFromGenetics) and shows the window through the launcher under
// "fmPedigree"; app().StockChanged tells afterwards whether animals were
// added. The first showing gathers the tree (Form_Activate); style and
// generation changes redraw from memory.

#include "pedigree/PedigreeTree.h"

#include <QDialog>
#include <QLabel>

#include <array>

class QComboBox;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vantor {

class ClsResizer;

namespace pedigree {

// One box of the window: a label that reports its clicks and the right
// button's press and release.
class PedigreeBox : public QLabel {
    Q_OBJECT
public:
    PedigreeBox(int index, QWidget* parent);
    int index() const { return index_; }
signals:
    void clicked(int index);
    void pressed(int index, Qt::MouseButton button);
    void released(int index);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int index_;
};

class fmPedigree : public QDialog {
    Q_OBJECT
public:
    explicit fmPedigree(QWidget* parent = nullptr);
    ~fmPedigree() override;

    // The first activation: gathers and draws the tree. False, after
    // "Requested Stock Not Found", when the subject is missing; the window
    // is then done.
    bool Form_Activate();
    // Form_Activate, then the window modally.
    int exec() override;

    static void registerWindow();

    // ---- state ----------------------------------------------------------------
    PedigreeTree Ped;
    int PedigreeStyle = 1;
    int DefaultStyle = 1;
    int DefaultGenerations = 5;
    bool CreateMode = false;
    bool PedigreeShown = false;
    bool ImagesLoaded = false;
    QString SirePrefix, DamPrefix;
    QString PedigreeTitle, CertifyText;
    std::array<QString, 4> HeaderLines;
    QString FooterLine;

    // ---- controls -------------------------------------------------------------
    QWidget* PbSearchRes = nullptr;   // the tool strip
    QPushButton* CmdPrint = nullptr;
    QToolButton* CmdMerge = nullptr;
    QPushButton* CmdOptions = nullptr;
    QPushButton* CmdCreate = nullptr;
    QComboBox* CmbPedStyle = nullptr;
    QComboBox* CmbGen = nullptr;
    QPushButton* CmdSchResCancel = nullptr;
    QWidget* pb = nullptr;            // holds the boxes
    std::array<PedigreeBox*, 63> RPed{};  // 0: the hidden template
    QLabel* lbrfull = nullptr;
    QWidget* FrmProgress = nullptr;
    QLabel* Lblprogress = nullptr;
    QProgressBar* Prb = nullptr;
    ClsResizer* fResize = nullptr;

    // ---- procedures -----------------------------------------------------------
    void Display_Pedigree();
    void Fill_Pedigree_Box(int box, int generation, int position);
    void Set_Pedigree_Title();
    // Reads the tree again from the register (after a link).
    bool Load_Pedigree_Tree();
    // Puts every known animal's default picture path into the tree, once.
    void LoadImages();

    // The box's text as shown ("\n" between lines).
    QString Box_Text(int box) const;
    // The box's look: yellow in create mode, red while its creation runs.
    QColor Box_Colour(int box) const;

public slots:
    void CMbGen_Click();
    void CmbPedStyle_Click();
    void CmdOptions_Click();
    void CmdSchResCancel_Click();
    void CmdPrint_Click();
    // Merges the pedigree into a template chosen by the user.
    void CmdMerge_Click();
    void CmdCreate_Click();
    void RPed_Click(int box);
    void RPed_MouseDown(int box, Qt::MouseButton button);
    void RPed_MouseUp(int box);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Form_Load();
    void buildControls();
    void layOutBoxes();
    void applyBoxFonts();
    void showProgress(const QString& caption, int maximum);
    void hideProgress();
    void stepProgress();
    double unitWidth() const;
    double unitHeight() const;
};

}  // namespace pedigree
}  // namespace vantor
