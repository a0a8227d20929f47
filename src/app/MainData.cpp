#include "app/MainData.h"

#include "app/FirstStart.h"
#include "store/file/DataFile.h"
#include "store/engine/Schema.h"

#include <QDir>
#include <QFileInfo>

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace jnh::app {

namespace {

using SharedSnapshot = std::shared_ptr<store::TableCursor::Snapshot>;

// Reads the records of the given cursors' tables in order on a connection of its own; each is
// reported as soon as it is read, so that its cursor can open while the next one is being read.
// Shared, because a future hands out copies of its results.
QFuture<SharedSnapshot> readInOrder(QThreadPool* pool, const QString& path, const store::FileKey& key,
                                    std::vector<const store::TableCursor*> cursors)
{
    return QtConcurrent::run(pool, [path, key, cursors = std::move(cursors)](QPromise<SharedSnapshot>& promise) {
        try {
            store::Database connection(path, key);
            for (const store::TableCursor* cursor : cursors)
                promise.addResult(std::make_shared<store::TableCursor::Snapshot>(cursor->readSnapshot(connection)));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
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
    for (store::TableCursor* cursor : cursorsInActivationOrder()) {
        cursor->close();
        cursor->setDatabase(nullptr);
    }
    db_.reset();
}

MainData::KeptBooks MainData::closeKeepingBooks()
{
    KeptBooks kept;
    for (std::size_t book = 0; book < books_.size(); ++book) {
        if (books_[book]->records.isActive())
            kept[book] = books_[book]->records.closeKeepingRows();
    }
    close();
    return kept;
}

void MainData::open(const QString& dataFilePath, const store::FileKey& key)
{
    open(dataFilePath, key, KeptBooks{});
}

void MainData::open(const QString& dataFilePath, const store::FileKey& key, KeptBooks kept)
{
    close();
    if (!QFileInfo::exists(dataFilePath))
        store::createDataFile(dataFilePath, key, firstStartContent());
    db_ = store::openDataFile(dataFilePath, key);

    // The four books are nearly all of the file. Two readers, each on a connection of its own, read
    // them side by side while the small tables are read here: one reads the contacts, whose records
    // are the widest, the other the three other books in tab order. The cursors then open in their
    // fixed order, each as soon as its book is read.
    const std::array<std::vector<std::size_t>, 2> readOrder = {{
        {books::ContactBook},
        {books::MemoBook, books::KnowledgeBook, books::SiteBook},
    }};
    // Books whose rows were kept are not read again.
    std::array<std::vector<std::size_t>, 2> toRead;
    for (std::size_t r = 0; r < readOrder.size(); ++r) {
        for (std::size_t book : readOrder[r]) {
            if (!kept[book])
                toRead[r].push_back(book);
        }
    }
    std::array<QFuture<SharedSnapshot>, 2> readers;
    for (std::size_t r = 0; r < readers.size(); ++r) {
        if (toRead[r].empty())
            continue;
        std::vector<const store::TableCursor*> cursors;
        for (std::size_t book : toRead[r])
            cursors.push_back(&books_[book]->records);
        readers[r] = readInOrder(&readerPool_, dataFilePath, key, std::move(cursors));
    }
    const auto readOf = [&](std::size_t book) {
        if (kept[book])
            return std::make_shared<store::TableCursor::Snapshot>(std::move(*kept[book]));
        for (std::size_t r = 0; r < readers.size(); ++r) {
            const auto& order = toRead[r];
            const auto at = std::find(order.begin(), order.end(), book);
            if (at != order.end())
                return readers[r].resultAt(int(at - order.begin()));
        }
        return SharedSnapshot{};
    };
    try {
        for (store::TableCursor* cursor : cursorsInActivationOrder()) {
            cursor->setDatabase(db_.get());
            std::size_t book = 0;
            while (book < books_.size() && cursor != &books_[book]->records)
                ++book;
            if (book < books_.size())
                cursor->open(std::move(*readOf(book)));
            else
                cursor->open();
        }
    } catch (...) {
        for (auto& reader : readers) {
            try {
                if (reader.isValid())
                    reader.waitForFinished();
            } catch (...) {
                // the first failure is the one reported
            }
        }
        close();
        // Damage found while reading is named with the file; the engine's words follow.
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
}

} // namespace jnh::app
