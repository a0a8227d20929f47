#pragma once

#include "store/cursor/TableCursor.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace jnh::ui {

// The rows of a table cursor as a table model: one model column per listed table column, the
// header texts as the program sets them, the vertical header as the record indicator.
class CursorTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    CursorTableModel(store::TableCursor& cursor, const QStringList& columns, QObject* parent = nullptr);

    store::TableCursor& cursor() const { return cursor_; }
    int tableColumn(int modelColumn) const { return columns_[modelColumn]; }
    const QString& columnName(int modelColumn) const;
    void setTitle(int modelColumn, const QString& title);
    QString title(int modelColumn) const { return titles_[modelColumn]; }

    // Where a value typed into a cell cannot be taken (a date that is no date, a refused post):
    // the model reports it here instead of throwing through the view.
    void setErrorHandler(std::function<void(const std::exception&)> handler) { onError_ = std::move(handler); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    store::TableCursor& cursor_;
    QList<int> columns_;
    QStringList titles_;
    std::function<void(const std::exception&)> onError_;
    int indicatorRow_ = -1;
};

} // namespace jnh::ui
