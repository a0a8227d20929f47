#pragma once

#include "books/BookCursors.h"
#include "store/file/Backups.h"
#include "store/engine/Database.h"
#include "store/cursor/TableCursor.h"

#include <QThreadPool>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace jnh::app {

// The main window's data: one connection to the data file and its fifteen table cursors.
class MainData {
public:
    MainData();
    ~MainData();

    // Closes what is open, creates the data file if there is none, opens it with the key and
    // activates the fifteen cursors in their fixed order. Safe to run again on an open connection.
    void open(const QString& dataFilePath, const store::FileKey& key);
    // Deactivates every cursor (a pending edit is dropped) and closes the connection.
    void close();

    // The books' rows kept across a rewrite of the whole file that leaves every record as it is
    // (compaction, a change of key): the file opens again without reading them.
    using KeptBooks = std::array<std::optional<store::TableCursor::Snapshot>, books::kBookCount>;
    KeptBooks closeKeepingBooks();
    void open(const QString& dataFilePath, const store::FileKey& key, KeptBooks kept);
    bool isOpen() const { return db_ != nullptr; }

    store::Database* database() const { return db_.get(); }
    // The records of each book as read and saved, whatever a search shows.
    QList<store::backups::BookCount> recordCounts() const;
    store::TableCursor& user() { return user_; }
    store::TableCursor& settings() { return settings_; }
    store::TableCursor& groupDialogTable() { return groupDialog_; }
    books::BookCursors& book(int index) { return *books_[std::size_t(index)]; }

    // The user table, the settings table, the group dialog's table, then per book in tab order its
    // records, its group-combo list and its record-group list.
    std::vector<store::TableCursor*> cursorsInActivationOrder();

private:
    std::unique_ptr<store::Database> db_;
    store::TableCursor user_;
    store::TableCursor settings_;
    store::TableCursor groupDialog_;
    std::array<std::unique_ptr<books::BookCursors>, books::kBookCount> books_;
    // The two readers of the books at opening; kept apart from the shared pool, where a long
    // file check may be running.
    QThreadPool readerPool_;
};

} // namespace jnh::app
