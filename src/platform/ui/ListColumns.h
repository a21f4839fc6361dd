#pragma once
// The columns of a report list sized to their texts.
//
// Each column is given the width its heading and the texts of its rows
// need. When the list has room for them all, the `fill` column takes what is
// left over. When it has not, either every other column keeps the width it
// was set up with, but no more than its texts need, and `fill` takes what
// that frees (CutToSetUp: one column's texts matter most), or every column
// stays as wide as its texts and the list scrolls sideways (Scroll: no text
// is cut). Call it after the rows are in, and again when the texts, the
// headings or the list's width change.

class QAbstractItemView;
class QHeaderView;

namespace vantor::ui {

enum class TooNarrow { CutToSetUp, Scroll };

void Fit_List_Columns(QAbstractItemView& view, QHeaderView& header, int fill,
                      TooNarrow tooNarrow = TooNarrow::CutToSetUp);

}  // namespace vantor::ui
