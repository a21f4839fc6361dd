#pragma once
// The two search panels of the main window: the search panel (the fields
// of a search, panel 2) and the results panel (the result list, panel 3).
// They hold the controls only; MainSearch (MainSearch.h) gives them their
// behaviour.

#include <QAbstractListModel>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace vantor {
class NumberedListModel;
}
namespace vantor::ui {
class DateBox;
}

namespace vantor::search {

class ResultListModel;
class ResultLoader;

// The entries of a list of animals to choose from (SPedigree): each a text
// (shared with the list it was taken from, not copied) and the animal's
// Number as the item data. Read-only: the whole list is replaced at once.
class ChoiceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Entry {
        QString text;
        qint64 number = 0;
    };
    explicit ChoiceListModel(QObject* parent = nullptr);
    void setEntries(std::vector<Entry> entries);
    // The rows of two lists in order (`first` from row `firstFrom`, `second`
    // from `secondFrom`), merged by text without regard to letter case, the
    // first list's rows before equal ones of the second; a blank entry (-1)
    // before them unless the first of them is blank already. Both lists must
    // be in order (NumberedListModel::inOrder). The lists' rows are shared,
    // not copied; later changes to the boxes they came from do not show.
    void setMerged(const NumberedListModel& first, int firstFrom, const NumberedListModel& second, int secondFrom);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QString text(int row) const;
    qint64 number(int row) const;

    std::vector<Entry> entries_;
    // Merged rows: the two lists' rows, each as its row with the top bit
    // telling the second list, behind an optional blank entry.
    NumberedListModel* sources_[2] = {nullptr, nullptr};
    std::vector<quint32> merged_;
    bool blank_ = false;
};

class SearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent = nullptr);

    // Every field that shows a hint when it gets the focus.
    QList<QWidget*> Hint_Fields() const;
    // The six date boxes in the order the search checks them.
    std::array<ui::DateBox*, 6> Date_Boxes() const;

    QWidget* PbSearch = nullptr;
    QPushButton* CmdSearchOk = nullptr;
    QPushButton* CmdSearchClear = nullptr;
    QPushButton* CmdSearchCancel = nullptr;
    QGroupBox* FrmSearch = nullptr;
    QLineEdit* SName = nullptr;
    QLabel* LabSid = nullptr;
    QComboBox* CmbSid = nullptr;
    QLineEdit* SRingNo = nullptr;
    QComboBox* SSex = nullptr;
    QComboBox* Stype = nullptr;
    QLabel* LblSColour = nullptr;
    QComboBox* SColour = nullptr;
    ui::DateBox* SDOB = nullptr;
    std::array<QRadioButton*, 4> SDOBOpt{};
    QLabel* SLToDOB = nullptr;
    ui::DateBox* SToDOB = nullptr;
    QComboBox* SBreeder = nullptr;
    QLineEdit* SGenotype = nullptr;
    QComboBox* SStatus = nullptr;
    QComboBox* SArchive = nullptr;
    QGroupBox* FrmSparent = nullptr;
    QLabel* LabSSire = nullptr;
    QComboBox* SSire = nullptr;
    QCheckBox* ChkAllSire = nullptr;
    QLabel* LabSDam = nullptr;
    QComboBox* SDam = nullptr;
    QCheckBox* ChkAllDam = nullptr;
    QGroupBox* FrmSGeneral = nullptr;
    QLineEdit* SHealth = nullptr;
    QLineEdit* SNotes = nullptr;
    QTabWidget* TbSearch = nullptr;
    std::array<QWidget*, 3> frsearchtab{};
    QLineEdit* SDiaryText = nullptr;
    ui::DateBox* SDiaryFromDate = nullptr;
    ui::DateBox* SDiaryToDate = nullptr;
    QComboBox* SPedigree = nullptr;  // its entries: SPedigreeEntries
    ChoiceListModel* SPedigreeEntries = nullptr;
    std::array<QRadioButton*, 3> OptPedDir{};
    ui::DateBox* MskSShowDate = nullptr;
    std::array<QRadioButton*, 4> OptSShowDate{};
    QLabel* LblToShowDate = nullptr;
    ui::DateBox* MskSToShowDate = nullptr;
    QComboBox* CmbSShowJudge = nullptr;
    QComboBox* CmbSShowAward = nullptr;

    // The button Enter presses ("&Search" while the panel shows).
    QAbstractButton* Default_Button = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class SearchResultsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultsPanel(QWidget* parent = nullptr);
    ~SearchResultsPanel() override;

    ResultListModel& Model() { return *model_; }
    // The reading and sorting of the list off the windows' thread; every
    // change to the list's rows goes through it.
    ResultLoader& Loader() { return *loader_; }

    QWidget* PbSearchRes = nullptr;
    QPushButton* CmdSchResCancel = nullptr;
    QPushButton* CmdSearchResPrint = nullptr;
    QPushButton* cmdsearchexcel = nullptr;
    QPushButton* CmdSearchResExit = nullptr;
    QGroupBox* FrmSearchRes = nullptr;
    // A report list; a table without a per-row structure, so a list of a
    // million animals costs the view next to nothing.
    QTableView* lvSList = nullptr;

private:
    ResultListModel* model_ = nullptr;
    // Ends (its work waited for) before the model, a child, goes.
    std::unique_ptr<ResultLoader> loader_;
};

}  // namespace vantor::search
