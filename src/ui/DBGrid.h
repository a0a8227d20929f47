#pragma once

#include "store/cursor/TableCursor.h"
#include "ui/CursorTableModel.h"
#include "ui/Effects.h"

#include <QTableView>

namespace jnh::ui {

// A data grid over a table cursor: in-place editing, a title row whose texts the program sets, a
// record indicator, and the grid's own keys: Insert starts a record, moving down past the last row
// appends one, Escape drops the pending change, Ctrl+Delete deletes after a confirmation. The grid's
// current row is the cursor's current record, both ways.
class DBGrid : public QTableView {
    Q_OBJECT

public:
    DBGrid(store::TableCursor& cursor, const QStringList& columns, Effects& effects, QWidget* parent = nullptr);

    CursorTableModel& cursorModel() const { return *model_; }
    store::TableCursor& cursor() const { return cursor_; }

    // The model column the user is on (the selected column).
    int selectedColumn() const;
    void selectColumn(int modelColumn); // past the last column selects the last

    // Insert, Ctrl+Delete and Down past the last row; on unless the rows are managed elsewhere.
    void setRowKeysEnabled(bool enabled) { rowKeysEnabled_ = enabled; }

    // Whether the keyboard focus is on the grid or on a cell editor inside it.
    bool holdsFocus() const;

    // The width a column needs to show `text` whole in the grid's font: the text, the cell's margins
    // and the grid line.
    int columnWidthFor(const QString& text) const;

Q_SIGNALS:
    void titleClicked(int modelColumn);
    // The focus went from the grid to another control; the grid's own step has run.
    void exited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A cell whose text the column cuts shows it whole as a tooltip.
    bool viewportEvent(QEvent* event) override;

private:
    void followCursor();
    // Ctrl+Tab or Ctrl+Shift+Tab: the focus moves on to the next or previous control.
    bool leftByKeyboard(const QKeyEvent* event);
    void handOverCellText();
    void onFocusChanged(QWidget* from, QWidget* to);
    template <class F> void run(F&& work);

    store::TableCursor& cursor_;
    Effects& effects_;
    CursorTableModel* model_;
    bool following_ = false;
    bool focusHeld_ = false;
    int selectedColumn_ = 0;
    bool rowKeysEnabled_ =
        true; // kept through re-reads, sorts and filters // the grid had the focus last among its window's controls
};

} // namespace jnh::ui
