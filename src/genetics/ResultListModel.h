#pragma once
// The rows of a result list as an item model: texts made on demand from the
// caller's data (a worst-case test mating has millions of rows), shown in an
// order the caller sets. Column headers carry the sort marks " v"
// (ascending) and " ^" (descending).

#include "platform/office/XlsxCells.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <vector>

namespace vantor::genetics {

class ResultListModel : public QAbstractTableModel {
public:
    using TextFn = std::function<QString(int row, int column)>;

    ResultListModel(QStringList headers, std::vector<Qt::Alignment> alignments, QObject* parent = nullptr);

    // New rows 0..count-1 (in source order) and how to read them.
    void setRows(int count, TextFn text);
    // The same, shown in `order` (as setOrder), with one reset.
    void setRows(int count, TextFn text, std::vector<int> order);
    void clear() { setRows(0, {}); }
    // The order the rows are shown in: source row of each shown row.
    void setOrder(std::vector<int> order);
    const std::vector<int>& order() const { return order_; }
    // The text of a source row.
    QString sourceText(int sourceRow, int column) const { return text_ ? text_(sourceRow, column) : QString(); }
    // The text of a shown row.
    QString text(int row, int column) const;

    // Sorting: which column, which way, and the headers marked to match.
    int sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    void setSort(int column, bool ascending, bool marked);
    void setHeaders(const QStringList& headers);
    QStringList headers() const { return headers_; }
    // What each column holds when the list is copied into a workbook
    // (columns not given: read cell by cell).
    void setColumnKinds(std::vector<office::XlsxColumnKind> kinds) { kinds_ = std::move(kinds); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headers_;
    std::vector<Qt::Alignment> align_;
    std::vector<office::XlsxColumnKind> kinds_;
    TextFn text_;
    int count_ = 0;
    std::vector<int> order_;
    int sortColumn_ = 0;
    bool ascending_ = true;
};

}  // namespace vantor::genetics
