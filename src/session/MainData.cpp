#include "session/MainData.h"

#include "session/FirstStart.h"
#include "books/BookSearch.h"
#include "books/BookSpec.h"
#include "store/file/DataFile.h"
#include "store/engine/Background.h"
#include "store/engine/Schema.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace jnh::app {

namespace {

// Damage found while reading is named with the file; the engine's words follow.
[[noreturn]] void rethrowNamingTheFile(const QString& dataFilePath)
{
    try {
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

// The book on the tab that was active when the window last closed (the first book when the stored
// tab is none of them).
int storedActiveBook(const store::TableCursor& settings)
{
    const int tab = settings.integer(QStringLiteral("活动窗口"));
    return tab >= 0 && tab < books::kBookCount ? tab : 0;
}

} // namespace

MainData::MainData()
    : user_(store::tables::kUser), settings_(store::tables::kSettings), groupDialog_(store::tables::kMemoGroups)
{
    user_.setObjectName(QStringLiteral("ADOTable_yhb"));
    settings_.setObjectName(QStringLiteral("ADOTable_chshh"));
    groupDialog_.setObjectName(QStringLiteral("ADOTable_fz"));
    for (int i = 0; i < books::kBookCount; ++i)
        books_[std::size_t(i)] = std::make_unique<books::BookCursors>(books::bookSpecs()[std::size_t(i)]);
    readerPool_.setMaxThreadCount(2);
}

MainData::~MainData()
{
    close();
}

std::vector<store::TableCursor*> MainData::cursorsInActivationOrder()
{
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
    dropReaders();
    firstPage_.reset();
    for (store::TableCursor* cursor : cursorsInActivationOrder()) {
        cursor->close();
        cursor->setDatabase(nullptr);
    }
    db_.reset();
}

void MainData::dropReaders()
{
    for (auto& watcher : watchers_)
        watcher.reset();
    reading_.reset(); // waits for the book each reader is in
    readFailures_ = {};
    readFailureSaid_ = false;
}

MainData::KeptBooks MainData::closeKeepingBooks()
{
    readAllBooks();
    KeptBooks kept;
    for (std::size_t book = 0; book < books_.size(); ++book) {
        if (books_[book]->records.isActive())
            kept[book] = books_[book]->records.closeKeepingRows();
    }
    close();
    return kept;
}

void MainData::open(const QString& dataFilePath, const store::FileKey& key, Reading reading,
                    const std::optional<FirstPage>& firstPage)
{
    openWith(dataFilePath, key, KeptBooks{}, reading == Reading::ActiveFirst, firstPage);
}

void MainData::open(const QString& dataFilePath, const store::FileKey& key, KeptBooks kept)
{
    openWith(dataFilePath, key, std::move(kept), false, std::nullopt);
}

bool MainData::isStoredViewOf(const FirstPage& page) const
{
    const books::BookSpec& spec = books::bookSpecs()[std::size_t(page.book)];
    return page.pointer == settings_.integer(books::settingsColumn(spec, u"指针"))
        && page.storedSort == settings_.text(books::settingsColumn(spec, u"索引"));
}

std::optional<store::TableCursor::Snapshot> MainData::readFirstPage(const FirstPage& page) const
{
    store::TableCursor::Snapshot rows = books_[std::size_t(page.book)]->records.readSnapshotOf(*db_, page.keys);
    if (rows.rows.size() != int(page.keys.size()))
        return std::nullopt; // records gone since: the book is read before the window
    return rows;
}

QString MainData::sortToShow(int book) const
{
    const store::TableCursor& records = books_[std::size_t(book)]->records;
    try {
        const QString stored = books::sortFromStored(
            settings_.text(books::settingsColumn(books::bookSpecs()[std::size_t(book)], u"索引")));
        store::parseSortText(stored, records.table());
        return stored;
    } catch (const store::DbError&) {
        return records.sortText();
    }
}

void MainData::openWith(const QString& dataFilePath, const store::FileKey& key, KeptBooks kept, bool activeFirst,
                        const std::optional<FirstPage>& firstPage)
{
    close();
    if (!QFileInfo::exists(dataFilePath))
        store::createDataFile(dataFilePath, key, firstStartContent());
    db_ = store::openDataFile(dataFilePath, key);
    store::addMissingTables(*db_);
    const bool readBehind = activeFirst && QFileInfo(dataFilePath).size() >= readBehindFrom_;

    try {
        // The settings say which book is shown first.
        for (store::TableCursor* cursor : {&user_, &settings_}) {
            cursor->setDatabase(db_.get());
            cursor->open();
        }
        const int shownFirst = readBehind ? storedActiveBook(settings_) : -1;
        // The book shown first shows its page at once, if the view is still the page's.
        std::optional<store::TableCursor::Snapshot> pageRows;
        if (shownFirst >= 0 && firstPage && firstPage->book == shownFirst && isStoredViewOf(*firstPage))
            pageRows = readFirstPage(*firstPage);
        const bool pageFirst = pageRows.has_value();

        // The four books are nearly all of the file: they are read on two other connections, the
        // book shown first first, while the small tables are read here. Books whose rows were kept
        // are not read again.
        std::vector<int> order{books::MemoBook, books::ContactBook, books::KnowledgeBook, books::SiteBook};
        if (shownFirst >= 0)
            std::rotate(order.begin(), order.begin() + shownFirst, order.begin() + shownFirst + 1);
        std::vector<BookReading::Book> toRead;
        for (int book : order) {
            if (!kept[std::size_t(book)])
                toRead.push_back({&books_[std::size_t(book)]->records, book,
                                  readBehind && (book != shownFirst || pageFirst), sortToShow(book)});
        }
        reading_ = std::make_unique<BookReading>(readerPool_, dataFilePath, key, std::move(toRead), readBehindGate_);

        for (store::TableCursor* cursor : cursorsInActivationOrder()) {
            if (cursor->isActive())
                continue;
            cursor->setDatabase(db_.get());
            int book = 0;
            while (book < books::kBookCount && cursor != &books_[std::size_t(book)]->records)
                ++book;
            if (book == books::kBookCount)
                cursor->open();
            else if (kept[std::size_t(book)])
                cursor->open(std::move(*kept[std::size_t(book)]));
            else if (book == shownFirst && pageFirst) {
                cursor->open(std::move(*pageRows));
                firstPage_ = *firstPage;
            } else if (!readBehind || book == shownFirst)
                openBookFromReader(book);
        }
    } catch (...) {
        close();
        rethrowNamingTheFile(dataFilePath);
    }

    // The other books open as they are handed over, behind the window.
    if (!readBehind)
        return;
    for (int book = 0; book < books::kBookCount; ++book) {
        const QFuture<BookRows> future = reading_->future(book);
        if (isBookRead(book) || !future.isValid())
            continue;
        auto& watcher = watchers_[std::size_t(book)];
        watcher = std::make_unique<QFutureWatcher<BookRows>>();
        QObject::connect(watcher.get(), &QFutureWatcherBase::finished, watcher.get(),
                         [this, book] { openBookFromReader(book); });
        watcher->setFuture(future);
    }
}

void MainData::openBookFromReader(int book)
{
    store::TableCursor& records = books_[std::size_t(book)]->records;
    if (!db_ || !reading_ || isBookRead(book) || readFailures_[std::size_t(book)])
        return;
    const QFuture<BookRows> future = reading_->future(book);
    if (!future.isValid())
        return;
    // Behind the window this runs from the event loop: a failure is kept for whoever needs the book.
    const bool behind = watchers_[std::size_t(book)] != nullptr;
    try {
        const BookRows read = future.result();
        if (firstPage_ && firstPage_->book == book) {
            // The page gives way to the whole book, or to nothing when the read failed.
            firstPage_.reset();
            records.close();
        }
        if (read.failure)
            std::rethrow_exception(read.failure);
        // The book opens in the sort whose keys came with it, the one its view is about to take.
        records.setSortText(read.sortText);
        records.open(std::move(*read.rows));
    } catch (...) {
        if (!behind)
            throw;
        readFailures_[std::size_t(book)] = std::current_exception();
        // Said once: damage in one book is the file's, whichever books it reaches.
        if (readFailed_ && !readFailureSaid_) {
            readFailureSaid_ = true;
            readFailed_(std::current_exception());
        }
        return;
    }
    if (behind && bookRead_)
        bookRead_(book);
}

bool MainData::isBookRead(int book) const
{
    return books_[std::size_t(book)]->records.isActive() && !(firstPage_ && firstPage_->book == book);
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
    QFutureWatcher<BookRows>* watcher = watchers_[std::size_t(book)].get();
    if (!watcher)
        return;
    if (!watcher->future().isFinished()) {
        // The reading ends even when the file is closed meanwhile: its readers are stopped.
        const QFuture<void> reading(watcher->future());
        if (waiting_)
            waiting_(true);
        store::waitWithEventsRunning(reading);
        if (waiting_)
            waiting_(false);
    }
    // The loop may have run the watcher's own handler, or closed the file.
    if (watchers_[std::size_t(book)] && watchers_[std::size_t(book)]->future().isFinished())
        openBookFromReader(book);
}

void MainData::readBook(int book)
{
    waitForBook(book);
    if (db_ && readFailures_[std::size_t(book)])
        std::rethrow_exception(readFailures_[std::size_t(book)]);
}

void MainData::readAllBooks()
{
    for (int book = 0; book < books::kBookCount; ++book)
        readBook(book);
}

} // namespace jnh::app
