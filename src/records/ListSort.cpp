/*
 * Strips the two-character sort marks from every heading and puts the mark on the clicked column.
 * The order reverses only when the same column is clicked again.
 */
#include "records/ListSort.h"

namespace vantor::records {

QString ListSort::withoutMark(const QString& heading)
{
    if (heading.endsWith(QStringLiteral(" v")) || heading.endsWith(QStringLiteral(" ^")))
        return heading.left(heading.size() - 2);
    return heading;
}

void ListSort::click(int column, QStringList& headings)
{
    for (QString& h : headings)
        h = withoutMark(h);
    ascending_ = column == column_ ? !ascending_ : true;
    column_ = column;
    // A column outside the headings still changes the state, but no heading gets a mark.
    if (column >= 0 && column < headings.size())
        headings[column] += ascending_ ? QStringLiteral(" v") : QStringLiteral(" ^");
}

}  // namespace vantor::records
