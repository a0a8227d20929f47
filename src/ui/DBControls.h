#pragma once

#include "store/cursor/TableCursor.h"
#include "ui/Effects.h"
#include "ui/FieldLink.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace jnh::ui {

// What both kinds of bound text box do: hand the typed text over when the focus leaves, report a
// left click and a double-click through the link, and select the whole text on a double-click
// where asked to.
template <class Box> class BoundTextBox : public Box {
public:
    FieldLink& link() const { return *link_; }
    void setSelectAllOnDoubleClick(bool on) { selectAllOnDoubleClick_ = on; }

protected:
    using Box::Box;

    void focusOutEvent(QFocusEvent* event) override
    {
        link_->handOver();
        Box::focusOutEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        Box::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            Q_EMIT link_->clicked();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        Box::mouseDoubleClickEvent(event);
        if (selectAllOnDoubleClick_)
            this->selectAll();
    }

    FieldLink* link_ = nullptr;
    bool selectAllOnDoubleClick_ = false;
};

// A one-line text box bound to a column; a double-click selects its whole text.
class DBEdit : public BoundTextBox<QLineEdit> {
    Q_OBJECT

public:
    DBEdit(store::TableCursor& cursor, const QString& column, Effects& effects, QWidget* parent = nullptr);
};

// A text box (one line high or many) bound to a column; a double-click can select its whole text.
class DBMemo : public BoundTextBox<QPlainTextEdit> {
    Q_OBJECT

public:
    DBMemo(store::TableCursor& cursor, const QString& column, Effects& effects, QWidget* parent = nullptr);

    // A box one line high: Enter moves on to the next control as Tab does, and a pasted text's line
    // breaks become single spaces, so that nothing typed hides on a line the box does not show. A
    // stored text that holds line breaks is kept whole; a scroll bar shows that there is more.
    void setOneLine(bool oneLine);
    bool isOneLine() const { return oneLine_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitOneLine();

    bool oneLine_ = false;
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
    DBLookupComboBox(store::TableCursor& dataCursor, const QString& column, store::TableCursor& listCursor,
                     const QString& keyColumn, const QString& shownColumn, Effects& effects, QWidget* parent = nullptr);

    void refresh();
    // The entry at `index` chosen as a click on it chooses it (the stored key written, `chosen`
    // sent); false when writing it failed, which the error box has said.
    bool choose(int index);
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
