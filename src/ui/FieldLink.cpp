#include "ui/FieldLink.h"

#include "store/engine/ColumnValues.h"
#include "ui/Guarded.h"

namespace jnh::ui {

using store::TableCursor;

FieldLink::FieldLink(QWidget* control, TableCursor& cursor, const QString& column, Effects& effects,
                     std::function<QString()> read, std::function<void(const QString&)> write)
    : QObject(control), control_(control), cursor_(cursor), column_(cursor.columnIndex(column)), effects_(effects),
      read_(std::move(read)), write_(std::move(write))
{
    // Another record, a re-read or a dropped edit: what was typed belongs to the old record.
    const auto reload = [this] {
        if (quiet_)
            return;
        typed_ = false;
        refresh();
    };
    connect(&cursor_, &TableCursor::currentChanged, this, reload);
    connect(&cursor_, &TableCursor::reset, this, reload);
    // Entering an edit must not discard what was just typed; only the return to a non-editing
    // state reloads the stored value.
    connect(&cursor_, &TableCursor::stateChanged, this, [this, reload] {
        if (!cursor_.isEditing())
            reload();
    });
    connect(&cursor_, &TableCursor::fieldChanged, this, [this](int changed) {
        if (changed == column_ && !quiet_)
            refresh();
    });
    connect(&cursor_, &TableCursor::updateRecordRequested, this, &FieldLink::handOver);
    refresh();
}

QString FieldLink::recordText() const
{
    return cursor_.isActive()
        ? store::values::shownText(cursor_.value(column_), cursor_.table().columns[std::size_t(column_)].type)
        : QString();
}

void FieldLink::refresh()
{
    if (typed_)
        return;
    const QString text = recordText();
    if (read_() != text) {
        quiet_ = true;
        write_(text);
        quiet_ = false;
    }
}

void FieldLink::userTyped()
{
    if (quiet_ || !cursor_.isActive())
        return;
    // A text box reports a change of its layout (a margin, a font) as a change of its text: only a
    // text that differs from the record's is typing.
    if (!typed_ && read_() == recordText())
        return;
    typed_ = true;
    if (!cursor_.isEditing()) {
        quiet_ = true;
        guarded(effects_, control_, [this] { cursor_.edit(); });
        quiet_ = false;
    }
}

void FieldLink::handOver()
{
    if (!typed_ || quiet_)
        return;
    typed_ = false;
    const QString typed = read_();
    // Typed and taken back: the record keeps its value as it was, an empty column empty (not "").
    if (!cursor_.isEditing() || typed == recordText())
        return;
    quiet_ = true;
    guarded(effects_, control_, [&] { cursor_.setValue(column_, typed); });
    quiet_ = false;
}

} // namespace jnh::ui
