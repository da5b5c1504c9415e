#include "ui/TableRowFit.h"

#include <QAbstractItemView>
#include <QFont>
#include <QHeaderView>
#include <QRawFont>
#include <QTableView>

namespace {

// Whether the font's own face draws every ASCII letter and digit, so that no fallback face with other
// heights takes part in a plain word or a row number.
bool drawsPlainTextItself(const QFont& font) {
    const QRawFont face = QRawFont::fromFont(font);
    if (!face.isValid())
        return false;
    for (const char* range : {"az", "AZ", "09"}) {
        for (char c = range[0]; c <= range[1]; ++c) {
            if (!face.supportsCharacter(QChar(QLatin1Char(c))))
                return false;
        }
    }
    return true;
}

} // namespace

void TableRowFit::fitRows(QTableView* table, bool rowsLookAlike) {
    QHeaderView* header = table->verticalHeader();
    const bool oneHeight = rowsLookAlike && header->count() > 0 && header->hiddenSectionCount() == 0 &&
                           drawsPlainTextItself(table->font()) && drawsPlainTextItself(header->font());
    if (!oneHeight) {
        table->resizeRowsToContents();
        return;
    }
    // What resizeRowsToContents takes for a row: the larger of the view's and the header's hints, within
    // the header's bounds. The view's hint is public on the base class.
    const QAbstractItemView* view = table;
    const int height =
        qBound(header->minimumSectionSize(), qMax(view->sizeHintForRow(0), header->sectionSizeHint(0)),
               header->maximumSectionSize());
    // Resizes every section at once, where resizeSection would be called once per row.
    header->setDefaultSectionSize(height);
}
