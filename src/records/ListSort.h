#pragma once
// The sort state of a record-book list: the sort column, its order and the
// heading marks (" v" ascending, " ^" descending). A click on the sort
// column reverses the order; a click on another column sorts it ascending.

#include <QString>
#include <QStringList>

namespace vantor::records {

class ListSort {
public:
    explicit ListSort(int column = 0, bool ascending = true) : column_(column), ascending_(ascending) {}

    int column() const { return column_; }
    bool ascending() const { return ascending_; }

    // A click on `column`: the new state, and the headings with the marks
    // taken off and put on the clicked one.
    void click(int column, QStringList& headings);

    static QString withoutMark(const QString& heading);

private:
    int column_;
    bool ascending_;
};

}  // namespace vantor::records
