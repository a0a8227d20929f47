#pragma once

#include "store/cursor/TableCursor.h"
#include "store/engine/FileKey.h"

#include <QFuture>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace jnh::app {

// One book's rows as read, or what stopped the read. Shared, because a future hands out copies.
struct BookRows {
    std::shared_ptr<store::TableCursor::Snapshot> rows;
    QString sortText; // whose sort keys the rows come with
    std::exception_ptr failure;
};

// Reads books on two connections of their own, each book whole, taken in order by whichever
// connection is free: two books side by side use the cores better than two halves of one. Each
// book's rows come by a future of their own; a book that fails to read fails alone.
class BookReading {
public:
    struct Book {
        const store::TableCursor* records;
        int book;
        bool gated;       // passes the gate before it is read
        QString sortText; // whose sort keys are built beside the read
    };
    // `gate` (may be empty) runs on a reading thread before a gated book is read; it may throw.
    BookReading(QThreadPool& pool, const QString& path, const store::FileKey& key, std::vector<Book> books,
                std::function<void(int book)> gate);
    // Stops, as stop() does.
    ~BookReading();
    BookReading(const BookReading&) = delete;
    BookReading& operator=(const BookReading&) = delete;

    // Invalid for a book not read here.
    QFuture<BookRows> future(int book) const;
    // Books not yet begun are not read (their futures end with a failure); waits for those begun.
    void stop();

private:
    struct State;
    static void read(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
    std::vector<QFuture<void>> readers_;
};

} // namespace jnh::app
