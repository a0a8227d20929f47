/*
 * Two readers run read() on the pool and share one State, each with its own database connection. A
 * reader claims the next book by raising an atomic counter, reads it and finishes that book's
 * future with rows or a failure. The last reader to end fails the books left unclaimed, so no
 * future stays open.
 */
#include "session/BookReading.h"

#include "store/engine/Database.h"

#include <QFutureInterface>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <optional>

namespace jnh::app {

struct BookReading::State {
    State(QString path_, store::FileKey key_, std::vector<Book> books_, std::function<void(int)> gate_)
        : path(std::move(path_)), key(std::move(key_)), books(std::move(books_)), gate(std::move(gate_)),
          results(books.size())
    {
        // Started here, so that a future handed out before a reader reaches its book already
        // counts as running.
        for (QFutureInterface<BookRows>& result : results)
            result.reportStarted();
    }

    void handIn(std::size_t index, BookRows read)
    {
        results[index].reportResult(read);
        results[index].reportFinished();
    }

    // The last reader to end fails the books no reader took (stopped, or no connection opened).
    void readerEnded(const std::exception_ptr& failure)
    {
        // A reader that ends early, even for want of a connection, leaves the remaining books to
        // the other one.
        if (--readersLeft > 0)
            return;
        const std::exception_ptr why = failure
            ? failure
            : std::make_exception_ptr(store::DbError(QStringLiteral("读取已中止。")));
        // The exchange claims all the rest at once. With five books and next at 3, books 3 and 4
        // fail; after a full run next is past 5 and the loop does nothing.
        for (std::size_t i = next.exchange(books.size()); i < books.size(); ++i)
            handIn(i, {{}, {}, why});
    }

    const QString path;
    const store::FileKey key;
    const std::vector<Book> books;
    const std::function<void(int)> gate;
    std::vector<QFutureInterface<BookRows>> results;
    std::atomic<bool> stopped = false;
    std::atomic<std::size_t> next = 0; // the next book a free reader takes
    std::atomic<int> readersLeft = 2;
};

BookReading::BookReading(QThreadPool& pool, const QString& path, const store::FileKey& key, std::vector<Book> books,
                         std::function<void(int)> gate)
    : state_(std::make_shared<State>(path, key, std::move(books), std::move(gate)))
{
    if (state_->books.empty())
        return;
    for (int reader = 0; reader < 2; ++reader)
        readers_.push_back(QtConcurrent::run(&pool, &BookReading::read, state_));
}

BookReading::~BookReading()
{
    stop();
}

void BookReading::read(const std::shared_ptr<State>& state)
{
    std::optional<store::Database> connection;
    try {
        connection.emplace(state->path, state->key, store::Database::Mode::OneThread);
    } catch (...) {
        state->readerEnded(std::current_exception());
        return;
    }
    // Checked between books only, so a book once begun is read to its end.
    while (!state->stopped) {
        const std::size_t i = state->next++;
        if (i >= state->books.size())
            break;
        // The book's records are a plain pointer, so the cursor must outlive the readers.
        const Book& book = state->books[i];
        BookRows read;
        read.sortText = book.sortText;
        try {
            // The gate runs inside the try: if it throws, this book fails and the reader goes on
            // to the next.
            if (book.gated && state->gate)
                state->gate(book.book);
            read.rows = std::make_shared<store::TableCursor::Snapshot>(
                book.records->readSnapshot(*connection, book.sortText));
        } catch (...) {
            read.failure = std::current_exception();
        }
        state->handIn(i, std::move(read));
    }
    state->readerEnded({});
}

QFuture<BookRows> BookReading::future(int book) const
{
    for (std::size_t i = 0; i < state_->books.size(); ++i) {
        if (state_->books[i].book == book)
            return state_->results[i].future();
    }
    return {};
}

void BookReading::stop()
{
    // Set before waiting, or the wait would last until every book is read. A second call finds the
    // readers finished and returns at once.
    state_->stopped = true;
    for (QFuture<void>& reader : readers_)
        reader.waitForFinished();
}

} // namespace jnh::app
