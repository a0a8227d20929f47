#pragma once

#include "session/BookReading.h"
#include "session/FirstPage.h"
#include "books/BookCursors.h"
#include "store/file/Backups.h"
#include "store/engine/Database.h"
#include "store/cursor/TableCursor.h"

#include <QFutureWatcher>
#include <QThreadPool>

#include <array>
#include <exception>
#include <functional>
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
    // `ActiveFirst`: on a large file only the book on the stored active tab is read before this
    // returns; the other books are read behind the window (see readBook).
    // `firstPage`: with ActiveFirst on a large file, when the page is the stored view's, that book too
    // is read behind the window, and its cursor holds only the page's records meanwhile.
    enum class Reading { AllNow, ActiveFirst };
    void open(const QString& dataFilePath, const store::FileKey& key, Reading reading = Reading::AllNow,
              const std::optional<FirstPage>& firstPage = std::nullopt);
    // Deactivates every cursor (a pending edit is dropped) and closes the connection; reads still
    // under way end first and are dropped.
    void close();

    // Whether a book's records are read and its cursor open (always, once the file is open, but for
    // a book still being read behind the window).
    bool isBookRead(int book) const;
    bool allBooksRead() const;
    // The page shown for a book still being read, while it is; null otherwise. Its cursor is open on
    // the page's records, which nothing may change: they give way to the whole book once it is read.
    const FirstPage* firstPageShown() const { return firstPage_ ? &*firstPage_ : nullptr; }
    // Waits for a book being read behind the window, the windows painting meanwhile (no user
    // input), and opens its cursor; nothing to do for a book read already. Throws what the read
    // met (a damaged page, say).
    void readBook(int book);
    // The same wait, but a failed read is left for readBook to say.
    void waitForBook(int book);
    void readAllBooks();
    // Run on the owner's thread when a book read behind the window has opened, and once when such a
    // read failed (a damaged page, say).
    void setBookReadHandler(std::function<void(int book)> handler) { bookRead_ = std::move(handler); }
    void setReadFailureHandler(std::function<void(std::exception_ptr)> handler) { readFailed_ = std::move(handler); }
    // Run when a wait for a book being read begins (true) and ends (false).
    void setWaitHandler(std::function<void(bool waiting)> handler) { waiting_ = std::move(handler); }
    // Files from this size on are read active book first; smaller ones are read whole at once,
    // which takes less time than building the window.
    void setReadBehindFrom(qint64 fileBytes) { readBehindFrom_ = fileBytes; }
    // A test may hold a book's read behind the window back, or make it fail: run on the reading
    // thread before each such book is read.
    void setReadBehindGate(std::function<void(int book)> gate) { readBehindGate_ = std::move(gate); }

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
    // Opens the file and its cursors; `kept` books are not read. `activeFirst`: on a large file,
    // books other than the one on the stored active tab are left to be read behind.
    void openWith(const QString& dataFilePath, const store::FileKey& key, KeptBooks kept, bool activeFirst,
                  const std::optional<FirstPage>& firstPage);
    // Whether the stored view is the one `page` was taken at (book, pointer and sort).
    bool isStoredViewOf(const FirstPage& page) const;
    // The page's records; none when the file no longer holds them all.
    std::optional<store::TableCursor::Snapshot> readFirstPage(const FirstPage& page) const;
    // The sort a book will show once read: its stored one where that can be used.
    QString sortToShow(int book) const;
    void openBookFromReader(int book);
    void dropReaders();

    // The two readers of the books at opening; kept apart from the shared pool, where a long
    // file check may be running.
    QThreadPool readerPool_;
    std::unique_ptr<BookReading> reading_;
    // For each book being read behind the window.
    std::array<std::unique_ptr<QFutureWatcher<BookRows>>, books::kBookCount> watchers_;
    // Books whose read behind the window failed: the failure, thrown again to whoever needs the book.
    std::array<std::exception_ptr, books::kBookCount> readFailures_;
    qint64 readBehindFrom_ = 8 * 1024 * 1024;
    std::function<void(int)> readBehindGate_;
    std::function<void(int)> bookRead_;
    std::function<void(std::exception_ptr)> readFailed_;
    std::function<void(bool)> waiting_;
    bool readFailureSaid_ = false;
    std::optional<FirstPage> firstPage_;
};

} // namespace jnh::app
