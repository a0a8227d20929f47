#pragma once

#include "store/TableCursor.h"
#include "ui/Effects.h"
#include "ui/FieldLink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace jnh::ui {

// A one-line text box bound to a column. Clicks and double-clicks are reported, since the search
// boxes act on them.
class DBEdit : public QLineEdit {
    Q_OBJECT

public:
    DBEdit(store::TableCursor& cursor, const QString& column, Effects& effects, QWidget* parent = nullptr);
    FieldLink& link() const { return *link_; }

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    FieldLink* link_;
};

// A text box (one line high or many) bound to a column; a double-click can select its whole text.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    DBMemo(store::TableCursor& cursor, const QString& column, Effects& effects, QWidget* parent = nullptr);
    FieldLink& link() const { return *link_; }
    void setSelectAllOnDoubleClick(bool on) { selectAllOnDoubleClick_ = on; }

Q_SIGNALS:
    void clicked();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    FieldLink* link_;
    bool selectAllOnDoubleClick_ = false;
};

// A fixed list without typing, bound to a column: choosing an entry stores its text.
class DBComboBox : public QComboBox {
    Q_OBJECT

public:
    DBComboBox(store::TableCursor& cursor, const QString& column, const QStringList& entries, Effects& effects,
               QWidget* parent = nullptr);
    void refresh();

private:
    store::TableCursor& cursor_;
    int column_;
    Effects& effects_;
};

// A list of another cursor's rows (a key column and a shown column) bound to an integer column:
// it shows the row whose key the column holds, and choosing an entry stores that row's key, moves
// the list cursor onto the row and reports the choice.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT

public:
    DBLookupComboBox(store::TableCursor& dataCursor, const QString& column, store::TableCursor& listCursor, const QString& keyColumn,
                     const QString& shownColumn, Effects& effects, QWidget* parent = nullptr);

    void refresh();
    // Moves the list cursor onto the row of the stored key; false when no row has it.
    bool syncList();
    // The entry shown (and the row the list moves to) when no row has the stored key.
    void setFallbackEntry(const QString& shown) { fallback_ = shown; }

Q_SIGNALS:
    void chosen();

private:
    void rebuild();
    int rowOfStoredKey() const;

    store::TableCursor& data_;
    int column_;
    store::TableCursor& list_;
    int keyColumn_;
    int shownColumn_;
    Effects& effects_;
    QString fallback_;
};

} // namespace jnh::ui
