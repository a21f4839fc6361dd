#pragma once
// The columns of a report list sized to their texts.
//
// Each column is given the width its heading and the texts of its rows
// need. When the list has room for them all, the `fill` column takes what is
// left over; when it has not, every other column keeps the width it was set
// up with, but no more than its texts need, and `fill` takes what that frees.
// Call it after the rows are in (and again when the texts or headings change).

class QAbstractItemView;
class QHeaderView;

namespace vantor::ui {

void Fit_List_Columns(QAbstractItemView& view, QHeaderView& header, int fill);

}  // namespace vantor::ui
