/*
 * Drives one book's page: its controls are wired to handlers that change the filter, sort or
 * current record of the records cursor, and the grid shows the result. The view is either a group
 * choice or a search, and groupView_ remembers which, since adding is allowed only in a chosen
 * group's own view. A combined search within a group works through flags stored with the records,
 * so they are recomputed before the filter is set and again after each post while that filter is
 * in force.
 */
#include "books/Book.h"

#include "books/BookSearch.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/cursor/FilterFlags.h"
#include "store/engine/Schema.h"
#include "ui/Guarded.h"

#include <QCoreApplication>
#include <QPointer>

namespace jnh::books {

using store::TableCursor;

Book::Book(BookPage& page, BookCursors& cursors, TableCursor& settings, ui::Effects& effects, QObject* parent)
    : QObject(parent), page_(page), cursors_(cursors), settings_(settings), effects_(effects),
      history_(cursors.records, page.spec.nameColumn)
{
    ui::connectGuarded(page_.groupCombo, &ui::DBLookupComboBox::chosen, this, effects_, &page_,
                       [this] { groupChoice(); });
    ui::connectGuarded(&page_.searchBox->link(), &ui::FieldLink::clicked, this, effects_, &page_, [this] { search(); });
    ui::connectGuarded(page_.searchBox, &QLineEdit::returnPressed, this, effects_, &page_, [this] { search(); });
    ui::connectGuarded(page_.addButton, &QPushButton::clicked, this, effects_, &page_, [this] { add(); });
    if (page_.dayCountLink)
        ui::connectGuarded(page_.dayCountLink, &ui::LinkLabel::clicked, this, effects_, &page_,
                           [this] { add(page_.dayCount()); });
    ui::connectGuarded(page_.deleteButton, &QPushButton::clicked, this, effects_, &page_, [this] { remove(); });
    ui::connectGuarded(page_.saveButton, &QPushButton::clicked, this, effects_, &page_, [this] { save(); });
    ui::connectGuarded(page_.recordGroupCombo, &ui::DBLookupComboBox::chosen, this, effects_, &page_,
                       [this] { recordGroupChosen(); });
    ui::connectGuarded(page_.grid, &ui::DBGrid::exited, this, effects_, &page_, [this] { gridLeft(); });
    ui::connectGuarded(page_.grid, &ui::DBGrid::titleClicked, this, effects_, &page_,
                       [this](int column) { titleClick(column); });
    cursors_.records.setAfterPost([this] { afterPost(); });
}

Book::~Book()
{
    // The cursor outlives the book's window.
    cursors_.records.setAfterPost({});
}

bool Book::showsAllGroups() const
{
    return page_.groupCombo->currentText() == store::kAllGroups;
}

int Book::chosenGroupKey() const
{
    // Read from the row the groups cursor stands on, not from the combo's text; it counts only
    // while a single group is chosen.
    return cursors_.groups.integer(store::kGroupKeyColumn);
}

store::Filter Book::groupChoiceFilter() const
{
    return showsAllGroups() ? store::Filter() : store::Filter::group(chosenGroupKey());
}

bool Book::showsGroupChoice() const
{
    // Compares the filter in force, not groupView_, so a search filter on the cursor gives false.
    return cursors_.records.isActive() && cursors_.records.filter() == groupChoiceFilter();
}

void Book::groupChoice()
{
    page_.groupCombo->syncList();
    // With all groups shown groupView_ keeps its value; adding is refused there anyway, and
    // choosing a group later sets it.
    if (!showsAllGroups())
        groupView_ = true;
    cursors_.records.setFilter(groupChoiceFilter());
    showWhetherAddingWorks();
}

void Book::showWhetherAddingWorks()
{
    // "增加" and "天数" act only on a chosen group's own view; otherwise they say why they do not.
    const QString why = showsAllGroups() ? QStringLiteral("请先选择一个分组")
        : !groupView_                    ? QStringLiteral("请先清除搜索")
                                         : QString();
    page_.addButton->setEnabled(why.isEmpty());
    page_.addButton->setToolTip(why);
    if (page_.dayCountLabel) {
        page_.dayCountLabel->setEnabled(why.isEmpty());
        page_.dayCountLabel->setToolTip(why.isEmpty() ? kDayCountHint : why);
    }
}

void Book::search()
{
    const QString text = page_.searchBox->text();
    // Searching for nothing is the way back from a search to the group view.
    if (text.isEmpty()) {
        groupChoice();
        return;
    }
    groupView_ = false;
    showWhetherAddingWorks();
    const bool wholeBook = showsAllGroups();
    const QString field = searchField(spec(), page_.searchFieldCombo->currentText());
    // The flags must match the new text before the filter reads them, or the list would show the
    // previous search's hits. A search of the whole book does not recompute them.
    if (!wholeBook && field == kCombinedSearch)
        recomputeFlags();
    cursors_.records.setFilter(searchFilter(spec(), wholeBook, chosenGroupKey(), field, text));
}

void Book::recomputeFlags()
{
    // A failed write is said on this thread; by then the book may be gone.
    QPointer<Book> self(this);
    store::recomputeFilterFlags(cursors_.records, chosenGroupKey(), spec().combinedTerms, page_.searchBox->text(),
                                [self](const QString& why) {
                                    // The call is queued to the application object, which does not
                                    // depend on the book still being there.
                                    QMetaObject::invokeMethod(
                                        QCoreApplication::instance(),
                                        [self, why] {
                                            // Tested only after the hop to the application's
                                            // thread, so the book cannot be destroyed there
                                            // between this test and the call.
                                            if (self)
                                                self->flagsNotWritten(why);
                                        },
                                        Qt::QueuedConnection);
                                });
}

void Book::flagsNotWritten(const QString& why)
{
    // The file kept its flags as they were: the view shows those again.
    ui::guarded(effects_, &page_, [this] {
        // The data may have been closed while the failure waited in the queue.
        if (cursors_.records.isActive())
            store::showFlagsOfFile(cursors_.records);
    });
    effects_.showError(&page_, QStringLiteral("搜索结果没有写入数据文件，列表显示的是文件中原有的结果。\n") + why);
}

void Book::afterPost()
{
    TableCursor& records = cursors_.records;
    // Other filters do not depend on the flags, so a post under them needs nothing more.
    if (records.filter() != store::Filter::flagSet())
        return;
    // The place in the list is kept, not the record: an edited record may no longer match the
    // search. With recNo 5, first() and then moveBy(4) lead back to the fifth row.
    const int position = records.recNo();
    const QString sort = records.sortText();
    recomputeFlags();
    records.setSortText(sort);
    refreshTitles();
    records.first();
    records.moveBy(position - 1);
}

void Book::refreshTitles()
{
    ui::CursorTableModel& model = page_.grid->cursorModel();
    const QString& sort = cursors_.records.sortText();
    // All the titles are rebuilt, so the column sorted before does not keep its marker.
    for (int column = 0; column < model.columnCount(); ++column)
        model.setTitle(column, titleFor(model.columnName(column), sort));
}

void Book::restoreSort()
{
    try {
        cursors_.records.setSortText(sortFromStored(settings_.text(settingsColumn(spec(), u"索引"))));
    } catch (const store::DbError&) {
        // A stored sort that cannot be used (an older or hand-edited file) must not stop the start:
        // the book's own first sort stands, with no title marker.
        cursors_.records.setSortText(spec().initialSort);
    }
    refreshTitles();
}

void Book::titleClick(int gridColumn)
{
    const QString column = page_.grid->cursorModel().columnName(gridColumn);
    cursors_.records.setSortText(sortAfterTitleClick(column, cursors_.records.sortText()));
    refreshTitles();
}

bool Book::showRecord(qint64 key)
{
    // The search is dropped first, as it could hide the record. The chosen group is tried next,
    // and all groups only if the record is not in it, so the user's group is kept where possible.
    page_.searchBox->clear();
    groupChoice();
    TableCursor& records = cursors_.records;
    if (records.moveToKey(key))
        return true;
    const int all = page_.groupCombo->findText(store::kAllGroups);
    // findText gives -1 when the list has no such entry.
    if (all < 0 || !page_.groupCombo->choose(all))
        return false;
    return records.moveToKey(key);
}

void Book::reloadGroups()
{
    // Both group cursors are read again before the combo, so that its list is matched to the new
    // rows.
    cursors_.groups.reread();
    cursors_.recordGroups.reread();
    page_.groupCombo->syncList();
    showWhetherAddingWorks();
}

void Book::add(int daysAfterToday)
{
    // The same condition that disables the button, tested here too because the day count link also
    // calls this.
    if (showsAllGroups() || !groupView_)
        return;
    TableCursor& records = cursors_.records;
    // Everything that can refuse the new record comes before insert(), so a refusal leaves no
    // half-made row behind.
    store::requireWritable(*records.database());
    // The file keeps dates as yyyy-mm-dd: years 1 to 9999.
    const QDate date = effects_.today().addDays(daysAfterToday);
    // Adding 3000000 days to a day in 2025 lands after the year 10000 and is refused; a sum beyond
    // what QDate can hold is invalid.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw store::DbError(
            QStringLiteral("今天加 %1 天的日期超出了能保存的范围（公元 1 年到 9999 年），没有增加备忘。")
                .arg(daysAfterToday));
    records.insert();
    for (const AddDefault& value : spec().addDefaults) {
        switch (value.value) {
        case AddDefault::Value::Today:
            records.setValue(value.column, date);
            break;
        case AddDefault::Value::ChosenGroup:
            records.setValue(value.column, chosenGroupKey());
            break;
        case AddDefault::Value::Text:
            records.setValue(value.column, value.text);
            break;
        case AddDefault::Value::True:
            records.setValue(value.column, true);
            break;
        }
    }
    // Posted with its defaults first, so the record is stored even if the user types nothing;
    // edit() then opens it again for typing at the selected column.
    records.post();
    page_.grid->setFocus();
    page_.grid->selectColumn(spec().addSelectsColumn);
    records.edit();
}

void Book::remove()
{
    if (cursors_.records.recordCount() > 0)
        cursors_.records.del();
}

void Book::save()
{
    if (cursors_.records.isEditing())
        cursors_.records.post();
    page_.grid->setFocus();
}

void Book::recordGroupChosen()
{
    // A chosen group is saved at once, without waiting for the save button or for the grid to be
    // left.
    cursors_.records.post();
}

void Book::gridLeft()
{
    // The grid can report an exit while it still holds the focus; posting then would cut an edit
    // short.
    if (!page_.grid->holdsFocus() && cursors_.records.isEditing())
        cursors_.records.post();
}

} // namespace jnh::books
