/*
 * Opens the data file, fills the table cursors and closes everything again. openWith loads the
 * small tables on the calling thread while two pool tasks read the books, each on its own
 * connection, and hand their rows back through futures. For a large enough file it may return once
 * the book shown first is open; watchers then open the others from the event loop, and waitForBook
 * or readBook waits for one that is needed earlier. The tasks point straight at the cursors, so
 * close ends the readers first, then the cursors, then the connection. A read that fails behind
 * the window is stored per book and thrown again by readBook.
 */
#include "app/MainData.h"

#include "app/FirstStart.h"
#include "store/file/DataFile.h"
#include "store/engine/Schema.h"

#include "ui/WaitCursor.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <optional>

namespace jnh::app {

namespace {

// Damage found while reading is named with the file; the engine's words follow.
[[noreturn]] void rethrowNamingTheFile(const QString& dataFilePath)
{
    try {
        // A bare throw raises the exception now being handled again, so this may only be called
        // from inside a catch block. Exceptions other than DbError leave here unchanged.
        throw;
    } catch (const store::DbError& error) {
        if (error.cause() != store::DbError::Cause::Damaged)
            throw;
        throw store::DbError(
            QStringLiteral("数据文件“%1”已损坏。文件未作改动。\n%2")
                .arg(QDir::toNativeSeparators(QFileInfo(dataFilePath).absoluteFilePath()), error.message()),
            store::DbError::Cause::Damaged);
    }
}

} // namespace

int storedActiveBook(const store::TableCursor& settings)
{
    // The stored number is used as an array index later, so one out of range falls back to the
    // first book: -1 gives 0, and so does kBookCount itself.
    const int tab = settings.integer(QStringLiteral("活动窗口"));
    return tab >= 0 && tab < books::kBookCount ? tab : 0;
}

// Reads the records of the given books in order on a connection of its own; each is reported as
// soon as it is read, so that its cursor can open while the next one is being read. Books read
// behind the window pass the gate first. A failure is reported for the book it stopped and every
// book after it, the books read before it standing.
QFuture<MainData::BookRows> MainData::readInOrder(QThreadPool* pool, const QString& path, const store::FileKey& key,
                                                  std::vector<std::pair<const store::TableCursor*, int>> cursors,
                                                  std::vector<bool> behind, std::function<void(int)> gate)
{
    return QtConcurrent::run(pool,
                             [path, key, cursors = std::move(cursors), behind = std::move(behind),
                              gate = std::move(gate)](QPromise<BookRows>& promise) {
                                 // Declared outside the try so that the handler carries on from
                                 // the book that failed. With three books and a failure at i = 1,
                                 // result 0 holds rows and results 1 and 2 hold the exception; if
                                 // the connection cannot be opened, i is still 0 and all three
                                 // hold it. Result numbers thus match positions in Reader::books.
                                 std::size_t i = 0;
                                 try {
                                     store::Database connection(path, key);
                                     for (; i < cursors.size(); ++i) {
                                         if (behind[i] && gate)
                                             gate(cursors[i].second);
                                         // The future hands out copies of BookRows; the shared
                                         // pointer makes these cheap and lets openBookFromReader
                                         // move the rows out of the snapshot.
                                         promise.addResult(BookRows{std::make_shared<store::TableCursor::Snapshot>(
                                                                        cursors[i].first->readSnapshot(connection)),
                                                                    {}});
                                     }
                                 } catch (...) {
                                     for (; i < cursors.size(); ++i)
                                         promise.addResult(BookRows{{}, std::current_exception()});
                                 }
                             });
}

MainData::MainData()
    : user_(store::tables::kUser), settings_(store::tables::kSettings), groupDialog_(store::tables::kMemoGroups)
{
    user_.setObjectName(QStringLiteral("ADOTable_yhb"));
    settings_.setObjectName(QStringLiteral("ADOTable_chshh"));
    groupDialog_.setObjectName(QStringLiteral("ADOTable_fz"));
    for (int i = 0; i < books::kBookCount; ++i)
        books_[std::size_t(i)] = std::make_unique<books::BookCursors>(books::bookSpecs()[std::size_t(i)]);
    // One thread for each reader, so both can run at once; with a single thread the second would
    // queue behind the first.
    readerPool_.setMaxThreadCount(2);
}

MainData::~MainData()
{
    // The tasks must have ended before the members they point to are destroyed.
    close();
}

std::vector<store::TableCursor*> MainData::cursorsInActivationOrder()
{
    // Both openWith and close walk this list: three shared tables and three cursors per book, so
    // four books give 3 + 4 * 3 = 15.
    std::vector<store::TableCursor*> cursors{&user_, &settings_, &groupDialog_};
    for (auto& book : books_) {
        cursors.push_back(&book->records);
        cursors.push_back(&book->groups);
        cursors.push_back(&book->recordGroups);
    }
    return cursors;
}

QList<store::backups::BookCount> MainData::recordCounts() const
{
    QList<store::backups::BookCount> counts;
    for (const auto& book : books_)
        counts.push_back({book->records.tableName(), book->records.storedRecordCount()});
    return counts;
}

void MainData::close()
{
    // The order matters: the tasks still use the cursors, and the cursors still hold a plain
    // pointer to the connection that db_ owns. openWith and the destructor call this in whatever
    // state the object is, so it must also work when nothing is open.
    dropReaders();
    for (store::TableCursor* cursor : cursorsInActivationOrder()) {
        cursor->close();
        cursor->setDatabase(nullptr);
    }
    db_.reset();
}

void MainData::dropReaders()
{
    for (Reader& reader : readers_) {
        // Without its watcher a late result can no longer reach openBookFromReader, and a loop in
        // waitForBook is told to quit. The task is not cancelled but waited for, so closing can
        // take as long as the rest of its reading.
        reader.watcher.reset();
        if (reader.future.isValid())
            reader.future.waitForFinished();
        reader = Reader{};
    }
    readFailures_ = {};
}

MainData::KeptBooks MainData::closeKeepingBooks()
{
    // Waits for books still being read behind the window, which would otherwise be missing from
    // the kept rows. If one could not be read this throws, and nothing has been closed yet.
    readAllBooks();
    KeptBooks kept;
    for (std::size_t book = 0; book < books_.size(); ++book) {
        if (books_[book]->records.isActive())
            kept[book] = books_[book]->records.closeKeepingRows();
    }
    close();
    return kept;
}

void MainData::open(const QString& dataFilePath, const store::FileKey& key, Reading reading)
{
    // Only the sign of the last argument counts: 0 allows reading behind the window, -1 has every
    // book open before the call returns. Which book comes first is taken from the settings.
    openWith(dataFilePath, key, KeptBooks{}, reading == Reading::ActiveFirst ? 0 : -1);
}

void MainData::open(const QString& dataFilePath, const store::FileKey& key, KeptBooks kept)
{
    openWith(dataFilePath, key, std::move(kept), -1);
}

void MainData::openWith(const QString& dataFilePath, const store::FileKey& key, KeptBooks kept, int activeBook)
{
    close();
    if (!QFileInfo::exists(dataFilePath))
        store::createDataFile(dataFilePath, key, firstStartContent());
    db_ = store::openDataFile(dataFilePath, key);
    const bool readBehind = activeBook >= 0 && QFileInfo(dataFilePath).size() >= readBehindFrom_;

    // From here on a failure closes everything again before it is passed on, so no half-opened
    // state is left.
    try {
        // The settings say which book is shown first.
        for (store::TableCursor* cursor : {&user_, &settings_}) {
            cursor->setDatabase(db_.get());
            cursor->open();
        }
        const int shownFirst = readBehind ? storedActiveBook(settings_) : -1;

        // The four books are nearly all of the file. Two readers, each on a connection of its own,
        // read them side by side while the small tables are read here: one reads the contacts,
        // whose records are the widest, the other the three other books in tab order; the book
        // shown first leads its reader. Books whose rows were kept are not read again.
        std::array<std::vector<int>, 2> readOrder = {{
            {books::ContactBook},
            {books::MemoBook, books::KnowledgeBook, books::SiteBook},
        }};
        for (std::vector<int>& order : readOrder) {
            // A book with kept rows needs no reader. If all of a reader's books were kept, its
            // list is empty, no task is started and its future stays invalid.
            std::erase_if(order, [&](int book) { return kept[std::size_t(book)].has_value(); });
            // Moves the book shown first to the front and leaves the others in order: memo,
            // knowledge, site with site shown first becomes site, memo, knowledge. A shownFirst of
            // -1 matches nothing.
            const auto first = std::find(order.begin(), order.end(), shownFirst);
            if (first != order.end())
                std::rotate(order.begin(), first, first + 1);
        }
        for (std::size_t r = 0; r < readers_.size(); ++r) {
            Reader& reader = readers_[r];
            reader.books = readOrder[r];
            if (reader.books.empty())
                continue;
            std::vector<std::pair<const store::TableCursor*, int>> cursors;
            std::vector<bool> behind;
            for (int book : reader.books) {
                cursors.emplace_back(&books_[std::size_t(book)]->records, book);
                behind.push_back(readBehind && book != shownFirst);
            }
            reader.future = readInOrder(&readerPool_, dataFilePath, key, std::move(cursors), std::move(behind),
                                        readBehindGate_);
        }

        for (store::TableCursor* cursor : cursorsInActivationOrder()) {
            if (cursor->isActive())
                continue;
            cursor->setDatabase(db_.get());
            int book = 0;
            // Finds out whether the cursor is the records table of a book; reaching kBookCount
            // means it is one of the other tables, which is read here directly. A book left for
            // later has already been given its connection above, so it can open as soon as its
            // rows arrive.
            while (book < books::kBookCount && cursor != &books_[std::size_t(book)]->records)
                ++book;
            if (book == books::kBookCount)
                cursor->open();
            else if (kept[std::size_t(book)])
                cursor->open(std::move(*kept[std::size_t(book)]));
            else if (!readBehind || book == shownFirst)
                openBookFromReader(book);
        }
    } catch (...) {
        // The exception being handled stays current through close, so it can still be thrown again
        // afterwards.
        close();
        rethrowNamingTheFile(dataFilePath);
    }

    // The other books open as their readers hand them over, behind the window.
    if (!readBehind)
        return;
    for (Reader& reader : readers_) {
        if (!reader.future.isValid())
            continue;
        // Made only now, because openBookFromReader takes a missing watcher to mean that the
        // caller is waiting and wants the exception itself. The handler is connected before
        // setFuture so that results already there are reported too; the one for the book opened
        // above is then ignored because its cursor is active.
        reader.watcher = std::make_unique<QFutureWatcher<BookRows>>();
        QFutureWatcher<BookRows>* watcher = reader.watcher.get();
        QObject::connect(watcher, &QFutureWatcherBase::resultReadyAt, watcher,
                         [this, &reader](int index) { openBookFromReader(reader.books[std::size_t(index)]); });
        watcher->setFuture(reader.future);
    }
}

std::pair<MainData::Reader*, int> MainData::readerOf(int book)
{
    for (Reader& reader : readers_) {
        const auto at = std::find(reader.books.begin(), reader.books.end(), book);
        // The position in the list is also the number of the book's result in the future.
        if (at != reader.books.end())
            return {&reader, int(at - reader.books.begin())};
    }
    return {nullptr, -1};
}

void MainData::openBookFromReader(int book)
{
    store::TableCursor& records = books_[std::size_t(book)]->records;
    const auto [reader, index] = readerOf(book);
    // A result can be offered twice, by the watcher and by waitForBook. The rows are moved out on
    // the first opening, so an active or failed book must not be taken again.
    if (!db_ || records.isActive() || !reader || readFailures_[std::size_t(book)])
        return;
    // Behind the window this runs from the event loop: a failure is kept for whoever needs the book.
    const bool behind = reader->watcher != nullptr;
    try {
        // Blocks until the result is there, which is how openWith waits for a book it needs at
        // once.
        const BookRows read = reader->future.resultAt(index);
        if (read.failure)
            std::rethrow_exception(read.failure);
        records.open(std::move(*read.rows));
    } catch (...) {
        if (!behind)
            throw;
        readFailures_[std::size_t(book)] = std::current_exception();
        // Said once, for the first book the read stopped at.
        if (readFailed_ && (index == 0 || !readFailures_[std::size_t(reader->books[std::size_t(index - 1)])]))
            readFailed_(std::current_exception());
        return;
    }
    if (behind && bookRead_)
        bookRead_(book);
}

bool MainData::isBookRead(int book) const
{
    return books_[std::size_t(book)]->records.isActive();
}

bool MainData::allBooksRead() const
{
    for (int book = 0; book < books::kBookCount; ++book) {
        if (!isBookRead(book))
            return false;
    }
    return true;
}

void MainData::waitForBook(int book)
{
    if (!db_ || isBookRead(book) || readFailures_[std::size_t(book)])
        return;
    const auto [reader, index] = readerOf(book);
    if (!reader || !reader->watcher)
        return;
    // A finished future also counts, so the wait ends even if no result comes for this book.
    const auto ready = [reader = reader, index = index] {
        return reader->future.isResultReadyAt(index) || reader->future.isFinished();
    };
    if (!ready()) {
        std::optional<ui::WaitCursor> waitCursor;
        // An override cursor needs a GUI application; under a plain QCoreApplication the wait goes
        // on without one.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            waitCursor.emplace();
        // The nested loop keeps timers, painting and the watchers running but holds back user
        // input. Results for other books may arrive meanwhile; only this book's own result ends
        // the wait.
        QEventLoop loop;
        QFutureWatcher<BookRows>* watcher = reader->watcher.get();
        QObject::connect(watcher, &QFutureWatcherBase::resultReadyAt, &loop, [&loop, ready] {
            if (ready())
                loop.quit();
        });
        QObject::connect(watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QObject::connect(watcher, &QObject::destroyed, &loop, &QEventLoop::quit); // the file closed
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The loop may have run the watcher's own handlers, or closed the file.
    const auto [readerNow, indexNow] = readerOf(book);
    // The result may be ready before the watcher's handler has run, so the book is opened here; if
    // the handler was first, the call does nothing.
    if (readerNow && readerNow->future.isValid() && readerNow->future.isResultReadyAt(indexNow))
        openBookFromReader(book);
}

void MainData::readBook(int book)
{
    waitForBook(book);
    // The failure is kept until the file is closed, so each call for this book throws it again.
    if (db_ && readFailures_[std::size_t(book)])
        std::rethrow_exception(readFailures_[std::size_t(book)]);
}

void MainData::readAllBooks()
{
    // Stops with an exception at the first book that could not be read.
    for (int book = 0; book < books::kBookCount; ++book)
        readBook(book);
}

} // namespace jnh::app
