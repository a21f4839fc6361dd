#pragma once
// The rows of a search result and the item model that shows them.
//
// ResultListModel holds the rows in the order shown. Each column shows one
// field of the row; the column headers carry the sort mark " v" (ascending)
// or " ^" (descending) behind the text of the column last sorted by, when
// marks are on. Sorting is stable and starts from the name order, so rows
// with equal texts in the sort column stay in name order; the date-of-birth
// column sorts by the date itself (animals without one first in ascending
// order), every other column by its text without regard to letter case
// (identifiers compare character by character: A10 before A9).

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace vantor::search {

struct ResultRow {
    long Number = 0;
    QString Name, RingNo, Sex;
    QDate DOB;
    QString Type, Colour;
};

enum class ResultField { Name, RingNo, Sex, DOB, Type, Colour };

// The key of a result item: "X", a blank and the number ("X 12"); the
// number is read back from the key's third character on.
QString resultKey(long number);
long numberFromResultKey(const QString& key);

class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // One column per field, with its header text.
    ResultListModel(std::vector<ResultField> fields, QStringList headers, QObject* parent = nullptr);

    void setHeaders(const QStringList& headers);
    // Replaces the rows (in the order given); the sort marks stay.
    void setRows(std::vector<ResultRow> rows);
    // Puts the mark of `order` on `column` alone (-1: no mark), without sorting.
    void setMark(int column, Qt::SortOrder order);
    void clear() { setRows({}); }
    const std::vector<ResultRow>& rows() const { return rows_; }
    const ResultRow& row(int index) const { return rows_.at(std::size_t(index)); }

    // Sorts by `column`; with `mark` the header of that column gets the
    // order's mark and every other header loses its mark.
    void sortRows(int column, Qt::SortOrder order, bool mark);
    // Header text as shown (with the mark).
    QString headerText(int column) const;
    // The text of one cell as shown (the date in app().DateFormat).
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<ResultField> fields_;
    QStringList headers_;
    int markColumn_ = -1;
    Qt::SortOrder markOrder_ = Qt::AscendingOrder;
    std::vector<ResultRow> rows_;
};

}  // namespace vantor::search
