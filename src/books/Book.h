#pragma once

#include "books/BookCursors.h"
#include "books/BookPage.h"
#include "books/RecordHistory.h"
#include "ui/Effects.h"

#include <QObject>

namespace jnh::books {

// One book at work: the group choice, the search and its filter flags, the sort by title clicks,
// and adding, deleting and saving records. Written once for all four books.
class Book : public QObject {
    Q_OBJECT

public:
    Book(BookPage& page, BookCursors& cursors, store::TableCursor& settings, ui::Effects& effects,
         QObject* parent = nullptr);
    ~Book() override;

    const BookSpec& spec() const { return page_.spec; }
    BookPage& page() const { return page_; }
    BookCursors& cursors() const { return cursors_; }
    // The saved changes of this run that "撤消" takes back.
    RecordHistory& history() { return history_; }
    bool groupView() const { return groupView_; }
    // Whether the view is the one the group combo's choice gives (no search narrows it): the view
    // a start shows.
    bool showsGroupChoice() const;

    // The handlers, each run by its control; every one reports a failure in the error box.
    void groupChoice();               // the group combo's click
    void search();                    // click or Enter in the search box
    void add(int daysAfterToday = 0); // "增加"; the memo book's "天数" with the spin's day count
    void remove();                    // "删除"
    void save();                      // "保存" and Ctrl+S
    void recordGroupChosen();         // the record's group combo
    void gridLeft();
    void titleClick(int gridColumn);
    // Makes the record with this key current, the search cleared and the group 全部 chosen when the
    // chosen group does not hold it; false when the book has no such record.
    bool showRecord(qint64 key);
    // After the group dialog: the group lists read again, the chosen group (by key) still chosen.
    void reloadGroups();

    // The steps they share; these throw.
    void restoreSort();    // start-up: the stored sort and its markers
    void recomputeFlags(); // the new flags shown, then written behind
    void afterPost();
    void refreshTitles();

private:
    // A write of the flags failed: the view follows the file again, and the user is told.
    void flagsNotWritten(const QString& why);
    bool showsAllGroups() const;
    store::Filter groupChoiceFilter() const;
    void showWhetherAddingWorks();
    int chosenGroupKey() const;

    BookPage& page_;
    BookCursors& cursors_;
    store::TableCursor& settings_;
    ui::Effects& effects_;
    bool groupView_ = false;
    RecordHistory history_;
};

} // namespace jnh::books
