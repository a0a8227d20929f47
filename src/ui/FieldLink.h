#pragma once

#include "store/cursor/TableCursor.h"
#include "ui/Effects.h"

#include <QObject>
#include <QWidget>

#include <functional>

namespace jnh::ui {

// Ties a text control to one column of a cursor's current record. Typing opens the record for
// change (on a view with no record this starts a new one); the typed text reaches the record when
// the control is left or when the record is about to be posted. The control's clicks are reported
// here, since some boxes act on them (a click in a search box searches).
class FieldLink : public QObject {
    Q_OBJECT

public:
    FieldLink(QWidget* control, store::TableCursor& cursor, const QString& column, Effects& effects,
              std::function<QString()> read, std::function<void(const QString&)> write);

    store::TableCursor& cursor() const { return cursor_; }
    int column() const { return column_; }
    bool hasTypedText() const { return typed_; }

    void userTyped();
    void handOver();
    void refresh();

Q_SIGNALS:
    void clicked(); // a left click in the control

private:
    // The column's value in the current record, as the control shows it.
    QString recordText() const;

    QWidget* control_;
    store::TableCursor& cursor_;
    int column_;
    Effects& effects_;
    std::function<QString()> read_;
    std::function<void(const QString&)> write_;
    bool typed_ = false;
    bool quiet_ = false; // the link itself is changing the cursor or the control
};

} // namespace jnh::ui
