#include "ui/DBGrid.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <cmath>

#include "ui/Guarded.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>

namespace jnh::ui {

using store::TableCursor;

DBGrid::DBGrid(TableCursor& cursor, const QStringList& columns, Effects& effects, QWidget* parent)
    : QTableView(parent), cursor_(cursor), effects_(effects), model_(new CursorTableModel(cursor, columns, this))
{
    model_->setErrorHandler([this](const std::exception& error) { effects_.showError(this, errorText(error)); });
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        selectColumn(section);
        Q_EMIT titleClicked(section);
    });
    connect(&cursor_, &TableCursor::currentChanged, this, &DBGrid::followCursor);
    connect(model_, &QAbstractItemModel::modelReset, this, &DBGrid::followCursor);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &DBGrid::followCursor);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        following_ = false;
        followCursor();
    });
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
    // Text still in a cell's editor belongs to the record before it is saved, sorted or filtered.
    connect(&cursor_, &TableCursor::updateRecordRequested, this, &DBGrid::handOverCellText);
}

void DBGrid::handOverCellText()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = QApplication::focusWidget();
    if (editor && viewport()->isAncestorOf(editor))
        commitData(editor);
}

template <class F> void DBGrid::run(F&& work)
{
    guarded(effects_, this, std::forward<F>(work));
}

int DBGrid::selectedColumn() const
{
    return selectedColumn_;
}

void DBGrid::selectColumn(int modelColumn)
{
    const int column = std::clamp(modelColumn, 0, model_->columnCount() - 1);
    selectedColumn_ = column;
    const int row = std::max(cursor_.currentRow(), 0);
    following_ = true;
    if (model_->rowCount() > 0)
        setCurrentIndex(model_->index(row, column));
    following_ = false;
}

bool DBGrid::holdsFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void DBGrid::followCursor()
{
    const int row = cursor_.currentRow();
    if (row < 0 || row >= model_->rowCount()
        || (currentIndex().row() == row && currentIndex().column() == selectedColumn_))
        return;
    following_ = true;
    setCurrentIndex(model_->index(row, selectedColumn()));
    following_ = false;
}

int DBGrid::columnWidthFor(const QString& text) const
{
    // A cell's text stands inside the focus frame's margin and one pixel more on each side, and the
    // grid line takes one; a face with fractional advances (a CJK one) needs its last part pixel.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + margins + 1;
}

bool DBGrid::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = visualRect(index);
    if (index.isValid() && !text.isEmpty() && columnWidthFor(text) > cell.width() + 1)
        QToolTip::showText(help->globalPos(), text, viewport(), cell);
    else
        QToolTip::hideText();
    return true;
}

void DBGrid::resizeEvent(QResizeEvent* event)
{
    // The current row stays in sight when the grid changes size, as a window manager's frame or
    // the user's resize makes it, unless the user had scrolled away from it. The first layout
    // comes after the row was made current in a grid not yet laid out.
    const QModelIndex current = currentIndex();
    const bool firstLayout = !event->oldSize().isValid();
    const QRect sightBefore(viewport()->rect().topLeft(),
                            viewport()->size() - (firstLayout ? QSize(0, 0) : event->size() - event->oldSize()));
    QTableView::resizeEvent(event);
    if (current.isValid() && (firstLayout || visualRect(current).intersects(sightBefore)))
        scrollTo(current);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A re-read loses the view's current cell, never the user's column.
    if (current.isValid() && !following_)
        selectedColumn_ = current.column();
    if (following_ || !current.isValid() || current.row() == cursor_.currentRow())
        return;
    run([&] { cursor_.setCurrentRow(current.row()); });
    // Where the cursor could not move (a refused post), the grid stays with it.
    if (cursor_.currentRow() != current.row())
        followCursor();
}

void DBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The view moves its current cell off the rows going away; that is no move of the user's, and the
    // cursor, in the middle of the removal, must not be asked to follow it.
    following_ = true;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    // An open cell editor opens the record for change, so that what it holds is asked for before
    // the record is saved, sorted or filtered.
    if (opened && state() == QAbstractItemView::EditingState) {
        if (QWidget* editor = QApplication::focusWidget(); editor && viewport()->isAncestorOf(editor))
            editor->installEventFilter(this);
        if (!cursor_.isEditing())
            run([&] { cursor_.edit(); });
    }
    return opened;
}

bool DBGrid::leftByKeyboard(const QKeyEvent* event)
{
    // Tab walks the cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next or previous
    // control, as in every widget that takes Tab for itself.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !modifiers.testFlag(Qt::ControlModifier))
        return false;
    const bool forward = event->key() == Qt::Key_Tab && !modifiers.testFlag(Qt::ShiftModifier);
    // An open cell editor hands its text over as the focus comes back to the grid.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    QWidget::focusNextPrevChild(forward);
    return true;
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Before the cell editor's delegate, which takes Ctrl+Tab for a move to the next cell.
    if (event->type() == QEvent::KeyPress && watched != viewport() && leftByKeyboard(static_cast<QKeyEvent*>(event)))
        return true;
    return QTableView::eventFilter(watched, event);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (leftByKeyboard(event))
        return;
    const bool editing = state() == QAbstractItemView::EditingState;
    if (!editing && rowKeysEnabled_) {
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            run([&] { cursor_.insert(); });
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            run([&] { cursor_.cancel(); });
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
            if (cursor_.rowCount() > 0 && effects_.confirm(this, QStringLiteral("Delete record?")))
                run([&] { cursor_.del(); });
            return;
        }
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier
            && cursor_.currentRow() == cursor_.rowCount() - 1) {
            // Past the last row a new one is appended, unless the last row is already an untouched new one.
            if (!(cursor_.state() == TableCursor::State::Insert && !cursor_.isModified()))
                run([&] { cursor_.append(); });
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::onFocusChanged(QWidget*, QWidget* to)
{
    const auto inside = [this](QWidget* widget) { return widget && (widget == this || isAncestorOf(widget)); };
    if (inside(to)) {
        focusHeld_ = true;
        return;
    }
    // The grid is left only for another control of its own window. A dialog, a message box, a menu,
    // a popup list or another program taking the focus leaves the row and its pending work as they
    // are: the focus comes back to the grid, or goes on from there to another control.
    if (!focusHeld_ || !to || to->window() != window())
        return;
    focusHeld_ = false;
    // The grid's own step: a new record that holds nothing is dropped.
    if (cursor_.isActive() && cursor_.state() == TableCursor::State::Insert && !cursor_.isModified())
        run([&] { cursor_.cancel(); });
    Q_EMIT exited();
}

} // namespace jnh::ui
