#pragma once

class QTableView;

// Gives every row of a table the height QTableView::resizeRowsToContents gives it, for less work when the
// caller knows that all rows look alike: one row is measured and its height given to all. Rows that do not
// look alike, or fonts that might draw plain text with more than one face, are measured row by row.
class TableRowFit {
public:
    // rowsLookAlike: every row shows the same texts and icons as row 0, apart from single words of ASCII
    // letters and digits (ParamManager::rowsLookAlike); the vertical header shows row numbers.
    static void fitRows(QTableView* table, bool rowsLookAlike);
};
