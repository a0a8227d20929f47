#include "app/BookReading.h"

#include "store/engine/Database.h"

#include <QFutureInterface>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <mutex>
#include <optional>

namespace jnh::app {

struct BookReading::State {
    // What the readers have handed in of one book: its two halves, or the whole as both.
    struct Progress {
        std::mutex mutex;
        std::array<std::optional<store::RowStore>, 2> parts;
        std::exception_ptr failure;
        int handedIn = 0;
        QFutureInterface<BookRows> result;
    };

    State(QString path_, store::FileKey key_, std::vector<Book> books_, std::function<void(int)> gate_)
        : path(std::move(path_)), key(std::move(key_)), books(std::move(books_)), gate(std::move(gate_))
    {
        for (std::size_t i = 0; i < books.size(); ++i) {
            progress.push_back(std::make_unique<Progress>());
            progress.back()->result.reportStarted();
        }
    }

    const QString path;
    const store::FileKey key;
    const std::vector<Book> books;
    const std::function<void(int)> gate;
    std::vector<std::unique_ptr<Progress>> progress;
    std::atomic<bool> stopped = false;
    std::atomic<std::size_t> next = 1; // the first book whole books are taken from
    std::atomic<int> readersLeft = 2;

    // `parts` of the book's two: the last in puts the book together on its reader's thread, builds
    // its sort's keys there, and hands it over.
    void handIn(std::size_t index, int part, int parts, std::optional<store::RowStore> rows, std::exception_ptr failed)
    {
        Progress& book = *progress[index];
        {
            const std::lock_guard lock(book.mutex);
            if (failed && !book.failure)
                book.failure = failed;
            book.parts[std::size_t(part)] = std::move(rows);
            book.handedIn += parts;
            if (book.handedIn < 2)
                return;
        }
        BookRows read;
        read.failure = book.failure;
        if (!read.failure) {
            try {
                store::RowStore all = std::move(*book.parts[0]);
                if (book.parts[1])
                    all.append(std::move(*book.parts[1]));
                read.rows = std::make_shared<store::TableCursor::Snapshot>(
                    books[index].records->snapshotOf(std::move(all)));
            } catch (...) {
                read.failure = std::current_exception();
            }
        }
        book.parts = {};
        book.result.reportResult(read);
        book.result.reportFinished();
    }

    // The last reader to end fails the books no reader took (stopped, or every connection failed).
    void readerEnded(const std::exception_ptr& failure)
    {
        if (--readersLeft > 0)
            return;
        const std::exception_ptr why = failure
            ? failure
            : std::make_exception_ptr(store::DbError(QStringLiteral("读取已中止。")));
        for (std::size_t i = next.exchange(books.size()); i < books.size(); ++i)
            handIn(i, 0, 2, std::nullopt, why);
    }
};

BookReading::BookReading(QThreadPool& pool, const QString& path, const store::FileKey& key, std::vector<Book> books,
                         std::function<void(int)> gate)
    : state_(std::make_shared<State>(path, key, std::move(books), std::move(gate)))
{
    if (state_->books.empty())
        return;
    for (int half : {0, 1})
        readers_.push_back(QtConcurrent::run(&pool, &BookReading::read, state_, half));
}

BookReading::~BookReading()
{
    stop();
}

void BookReading::read(const std::shared_ptr<State>& state, int half)
{
    const auto gateFor = [&state](const Book& book) {
        if (book.gated && state->gate)
            state->gate(book.book);
    };
    std::optional<store::Database> connection;
    try {
        connection.emplace(state->path, state->key);
    } catch (...) {
        state->handIn(0, half, 1, std::nullopt, std::current_exception());
        state->readerEnded(std::current_exception());
        return;
    }
    // The first book in halves, one each, so that it is there soonest.
    try {
        const Book& first = state->books.front();
        gateFor(first);
        const store::TableCursor::KeyRange range = first.records->keyHalves(*connection)[std::size_t(half)];
        state->handIn(0, half, 1, first.records->readRows(*connection, range), {});
    } catch (...) {
        state->handIn(0, half, 1, std::nullopt, std::current_exception());
    }
    // The others whole, each taken by whichever reader is free: books side by side share the cores
    // better than halves of one.
    while (!state->stopped) {
        const std::size_t i = state->next++;
        if (i >= state->books.size())
            break;
        const Book& book = state->books[i];
        try {
            gateFor(book);
            state->handIn(i, 0, 2, book.records->readRows(*connection), {});
        } catch (...) {
            state->handIn(i, 0, 2, std::nullopt, std::current_exception());
        }
    }
    state->readerEnded({});
}

QFuture<BookRows> BookReading::future(int book) const
{
    for (std::size_t i = 0; i < state_->books.size(); ++i) {
        if (state_->books[i].book == book)
            return state_->progress[i]->result.future();
    }
    return {};
}

void BookReading::stop()
{
    state_->stopped = true;
    for (QFuture<void>& reader : readers_)
        reader.waitForFinished();
}

} // namespace jnh::app
