/*
 * Binds text boxes and drop-down lists to one column of a table cursor. The text boxes leave
 * loading and storing to a FieldLink, which gets a reader, a writer and the box's edit signal. The
 * lists write at once when the user picks an entry, inside guarded, and then refresh from the
 * cursor, so what they show is what is stored even after a refused write. Cursor signals lead to
 * the same refresh. A lookup list also follows a second cursor, whose row numbers serve as its
 * entry indexes.
 */
#include "ui/DBControls.h"

#include "ui/Guarded.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextDocument>

namespace jnh::ui {

using store::TableCursor;

DBEdit::DBEdit(TableCursor& cursor, const QString& column, Effects& effects, QWidget* parent)
    : BoundTextBox<QLineEdit>(parent)
{
    // The base class's focus and mouse handlers use link_ without a null test, so the constructor
    // has to set it.
    link_ = new FieldLink(
        this, cursor, column, effects, [this] { return text(); }, [this](const QString& value) { setText(value); });
    selectAllOnDoubleClick_ = true;
    // textEdited is sent for the user's typing but not for setText, so loading a value does not
    // count as typing.
    connect(this, &QLineEdit::textEdited, link_, &FieldLink::userTyped);
}

DBMemo::DBMemo(TableCursor& cursor, const QString& column, Effects& effects, QWidget* parent)
    : BoundTextBox<QPlainTextEdit>(parent)
{
    link_ = new FieldLink(
        this, cursor, column, effects, [this] { return toPlainText(); },
        [this](const QString& value) { setPlainText(value); });
    setTabChangesFocus(true);
    // QPlainTextEdit has no textEdited, and textChanged is sent for setPlainText too, so telling
    // typing from loading is left to the link.
    connect(this, &QPlainTextEdit::textChanged, link_, &FieldLink::userTyped);
}

void DBMemo::setOneLine(bool oneLine)
{
    oneLine_ = oneLine;
    // Without wrapping a long line stays on the one visible row. The horizontal bar is off because
    // it would take its height from that row.
    setLineWrapMode(oneLine ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(oneLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(oneLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
    fitOneLine();
}

void DBMemo::fitOneLine()
{
    if (!oneLine_)
        return;
    // One line whole in the font the box gets: a CJK face's line is taller than a Latin one's, and
    // the margin around the text gives way first; a box lower than the line grows to hold it.
    // The plain-text layout wants two pixels beside the line, or it scrolls.
    const int line = fontMetrics().lineSpacing() + 2;
    const int room = height() - 2 * frameWidth();
    // With a line spacing of 16 and a frame of 1, line is 18. A height of 24 leaves room 22 and
    // keeps the margin; 21 leaves 19, and the margin goes; 18 leaves 16, so the box grows to 20.
    // That resize comes back here through resizeEvent and stops, since room then equals line.
    document()->setDocumentMargin(line + 2 <= room ? 1 : 0);
    if (room < line)
        resize(width(), line + 2 * frameWidth());
}

void DBMemo::resizeEvent(QResizeEvent* event)
{
    BoundTextBox<QPlainTextEdit>::resizeEvent(event);
    fitOneLine();
}

void DBMemo::changeEvent(QEvent* event)
{
    // The base class goes first, so that the box has dealt with the new font before it is
    // measured.
    BoundTextBox<QPlainTextEdit>::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitOneLine();
}

void DBMemo::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier; without it both keys count as plain Enter.
    // Ctrl+Enter still goes to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (oneLine_ && enter && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        // Moving the focus also runs focusOutEvent, which hands the typed text over to the link.
        focusNextChild();
        return;
    }
    BoundTextBox<QPlainTextEdit>::keyPressEvent(event);
}

void DBMemo::insertFromMimeData(const QMimeData* source)
{
    if (!oneLine_ || !source->hasText()) {
        BoundTextBox<QPlainTextEdit>::insertFromMimeData(source);
        return;
    }
    // The pair \r\n comes first so that it counts as one break: "a\r\nb" becomes "a b" with one
    // space, not two.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    insertPlainText(source->text().replace(lineBreaks, QStringLiteral(" ")));
}

DBComboBox::DBComboBox(TableCursor& cursor, const QString& column, const QStringList& entries, Effects& effects,
                       QWidget* parent)
    : QComboBox(parent), cursor_(cursor), column_(cursor.columnIndex(column)), effects_(effects)
{
    setEditable(false);
    setMaxVisibleItems(49);
    addItems(entries);
    // activated is sent for a user's choice, not for setCurrentIndex, so refresh() cannot cause a
    // write. Picking the entry already shown sends it as well.
    connect(this, &QComboBox::activated, this, [this](int index) {
        guarded(effects_, this, [&] {
            cursor_.edit();
            cursor_.setValue(column_, itemText(index));
        });
        refresh();
    });
    for (auto signal : {&TableCursor::currentChanged, &TableCursor::reset, &TableCursor::stateChanged})
        connect(&cursor_, signal, this, &DBComboBox::refresh);
    connect(&cursor_, &TableCursor::fieldChanged, this, [this](int changed) {
        if (changed == column_)
            refresh();
    });
    // No signal announces the value the cursor already holds, so the first one is fetched here.
    refresh();
}

void DBComboBox::refresh()
{
    const QString value = cursor_.isActive() ? cursor_.value(column_).toString() : QString();
    // Listeners to the box hear nothing of a refresh. A value that is not among the entries gives
    // index -1, which selects none.
    const QSignalBlocker blocker(this);
    setCurrentIndex(findText(value, Qt::MatchExactly));
}

DBLookupComboBox::DBLookupComboBox(TableCursor& dataCursor, const QString& column, TableCursor& listCursor,
                                   const QString& keyColumn, const QString& shownColumn, Effects& effects,
                                   QWidget* parent)
    : QComboBox(parent), data_(dataCursor), column_(dataCursor.columnIndex(column)), list_(listCursor),
      keyColumn_(listCursor.columnIndex(keyColumn)), shownColumn_(listCursor.columnIndex(shownColumn)),
      effects_(effects)
{
    setEditable(false);
    setMaxVisibleItems(49);
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::choose);
    connect(&list_, &TableCursor::reset, this, &DBLookupComboBox::rebuild);
    connect(&list_, &TableCursor::rowChanged, this, &DBLookupComboBox::rebuild);
    connect(&list_, &TableCursor::rowRemoved, this, &DBLookupComboBox::rebuild);
    for (auto signal : {&TableCursor::currentChanged, &TableCursor::reset, &TableCursor::stateChanged})
        connect(&data_, signal, this, &DBLookupComboBox::refresh);
    connect(&data_, &TableCursor::fieldChanged, this, [this](int changed) {
        if (changed == column_)
            refresh();
    });
    rebuild();
}

bool DBLookupComboBox::choose(int index)
{
    const bool done = guarded(effects_, this, [&] {
        // The key is written before the list cursor moves, so a refused write leaves the list
        // where it was.
        data_.edit();
        data_.setValue(column_, list_.rowValue(index, keyColumn_));
        list_.setCurrentRow(index);
    });
    refresh();
    // Sent after the refresh, so listeners find the stored key, the list cursor and the box in
    // agreement.
    if (done)
        Q_EMIT chosen();
    return done;
}

void DBLookupComboBox::rebuild()
{
    // Clearing and filling would otherwise report index changes. Entries are added in row order,
    // which lets choose() use an entry's index as a list row. The blocker inside refresh()
    // restores the blocked state it found, so signals stay off until this one ends.
    const QSignalBlocker blocker(this);
    clear();
    if (list_.isActive()) {
        for (int row = 0; row < list_.rowCount(); ++row)
            addItem(list_.rowValue(row, shownColumn_).toString());
    }
    refresh();
}

int DBLookupComboBox::rowOfStoredKey() const
{
    if (!data_.isActive() || !list_.isActive())
        return -1;
    const QVariant key = data_.value(column_);
    // Keys are compared as integers and the first match wins: key 7 among 3, 7, 9 gives row 1. A
    // null key skips the search, because toInt() would make it 0 and match a row with key 0.
    for (int row = 0; row < list_.rowCount() && !key.isNull(); ++row) {
        if (list_.rowValue(row, keyColumn_).toInt() == key.toInt())
            return row;
    }
    // The fallback is looked up by its shown text and only displayed; the column keeps the key it
    // has.
    for (int row = 0; row < list_.rowCount() && !fallback_.isEmpty(); ++row) {
        if (list_.rowValue(row, shownColumn_).toString() == fallback_)
            return row;
    }
    return -1;
}

void DBLookupComboBox::refresh()
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(rowOfStoredKey());
}

bool DBLookupComboBox::syncList()
{
    // The fallback row counts as found here too, so true does not prove that the stored key is in
    // the list. Moving the cursor is not guarded, and an exception from it reaches the caller.
    const int row = rowOfStoredKey();
    if (row < 0)
        return false;
    list_.setCurrentRow(row);
    return true;
}

} // namespace jnh::ui
