/*
 * Shows a table cursor's records to Qt item views and writes typed cells back to it. The records
 * stay in the cursor; held here are the column mapping, the titles and the row last marked by the
 * indicator. Cursor signals are relayed as model notifications, so the views follow changes made
 * elsewhere. An edit travels the other way, through setData into the cursor, whose signals then
 * announce the result.
 */
#include "ui/CursorTableModel.h"

#include "store/engine/ColumnValues.h"

namespace jnh::ui {

using store::TableCursor;

CursorTableModel::CursorTableModel(TableCursor& cursor, const QStringList& columns, QObject* parent)
    : QAbstractTableModel(parent), cursor_(cursor), titles_(columns)
{
    // Model column i stands for table column columns_[i], and its title starts out as the column's
    // name.
    for (const QString& column : columns)
        columns_ << cursor.columnIndex(column);

    // Qt wants the begin call before the rows change and the end call after, so the cursor's
    // signals must come in matching pairs around each change.
    connect(&cursor_, &TableCursor::aboutToReset, this, [this] { beginResetModel(); });
    connect(&cursor_, &TableCursor::reset, this, [this] { endResetModel(); });
    connect(&cursor_, &TableCursor::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&cursor_, &TableCursor::rowInserted, this, [this](int) { endInsertRows(); });
    connect(&cursor_, &TableCursor::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&cursor_, &TableCursor::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(&cursor_, &TableCursor::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The indicator moves with the current row and shows the edit state.
    const auto indicatorMoved = [this] {
        // Read before it is overwritten, so that the row left loses its mark: a move from row 2 to
        // row 5 announces both. The initial -1 fails the range check.
        const int previous = indicatorRow_;
        indicatorRow_ = cursor_.currentRow();
        for (int row : {previous, indicatorRow_}) {
            if (row >= 0 && row < rowCount())
                Q_EMIT headerDataChanged(Qt::Vertical, row, row);
        }
    };
    connect(&cursor_, &TableCursor::currentChanged, this, indicatorMoved);
    connect(&cursor_, &TableCursor::stateChanged, this, indicatorMoved);
}

const QString& CursorTableModel::columnName(int modelColumn) const
{
    // The table's own name, which setTitle does not touch; modelColumn must be in range.
    return cursor_.table().columns[std::size_t(columns_[modelColumn])].name;
}

void CursorTableModel::setTitle(int modelColumn, const QString& title)
{
    if (titles_[modelColumn] == title)
        return;
    titles_[modelColumn] = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, modelColumn, modelColumn);
}

int CursorTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() || !cursor_.isActive() ? 0 : cursor_.rowCount();
}

int CursorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant CursorTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int column = columns_[index.column()];
    // Values are shown and edited as text, dates as yyyy-mm-dd.
    return store::values::shownText(cursor_.rowValue(index.row(), column),
                                    cursor_.table().columns[std::size_t(column)].type);
}

bool CursorTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    try {
        // edit and setValue act on the current record, so the move comes first; the state is read
        // after it because moving can post the record being left.
        if (index.row() != cursor_.currentRow())
            cursor_.setCurrentRow(index.row());
        const int column = columns_[index.column()];
        const TableCursor::State state = cursor_.state();
        const QString text = value.toString();
        // Leaving a cell unchanged does not open the record for change.
        if (state == TableCursor::State::Browse
            && text
                == store::values::shownText(cursor_.value(column), cursor_.table().columns[std::size_t(column)].type))
            return true;
        cursor_.edit();
        cursor_.setValue(column, text);
        return true;
    } catch (const std::exception& error) {
        // Without a handler the failure shows only as the false returned.
        if (onError_)
            onError_(error);
        return false;
    }
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 4, when not current, is blank on screen but spoken as "第 5 行", counted from one.
    const bool spoken = role == Qt::AccessibleTextRole;
    if (role != Qt::DisplayRole && !spoken)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < titles_.size() ? QVariant(titles_[section]) : QVariant();
    // The current row's mark, and for a screen reader the state it stands for in words.
    if (section != cursor_.currentRow())
        return spoken ? QStringLiteral("第 %1 行").arg(section + 1) : QString();
    switch (cursor_.state()) {
    case TableCursor::State::Insert:
        return spoken ? QStringLiteral("新记录") : QStringLiteral("*");
    case TableCursor::State::Edit:
        return spoken ? QStringLiteral("正在修改") : QStringLiteral("I");
    default:
        return spoken ? QStringLiteral("当前记录") : QStringLiteral("▶");
    }
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

} // namespace jnh::ui
