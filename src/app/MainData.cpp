#include "app/MainData.h"

#include "app/FirstStart.h"
#include "store/file/DataFile.h"
#include "store/engine/Schema.h"

#include <QDir>
#include <QFileInfo>

#include <future>

namespace jnh::app {

MainData::MainData()
    : user_(store::tables::kUser), settings_(store::tables::kSettings), groupDialog_(store::tables::kMemoGroups)
{
    user_.setObjectName(QStringLiteral("ADOTable_yhb"));
    settings_.setObjectName(QStringLiteral("ADOTable_chshh"));
    groupDialog_.setObjectName(QStringLiteral("ADOTable_fz"));
    for (int i = 0; i < books::kBookCount; ++i)
        books_[std::size_t(i)] = std::make_unique<books::BookCursors>(books::bookSpecs()[std::size_t(i)]);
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

void MainData::open(const QString& dataFilePath, const QByteArray& key)
{
    close();
    if (!QFileInfo::exists(dataFilePath))
        store::createDataFile(dataFilePath, key, firstStartContent());
    db_ = store::openDataFile(dataFilePath, key);

    // The four books are nearly all of the file. Two readers, each on a connection of its own, read
    // them side by side while the small tables are read here: one reads the contacts, whose records
    // are the widest, the other the three other books in tab order. The cursors then open in their
    // fixed order, each as soon as its book is read.
    std::array<std::promise<store::TableCursor::Snapshot>, books::kBookCount> promised;
    std::array<std::future<store::TableCursor::Snapshot>, books::kBookCount> reads;
    for (std::size_t i = 0; i < reads.size(); ++i)
        reads[i] = promised[i].get_future();
    const auto reader = [this, &promised, dataFilePath, key](std::vector<std::size_t> books) {
        std::size_t done = 0;
        try {
            store::Database connection(dataFilePath, key);
            for (; done < books.size(); ++done)
                promised[books[done]].set_value(books_[books[done]]->records.readSnapshot(connection));
        } catch (...) {
            for (; done < books.size(); ++done)
                promised[books[done]].set_exception(std::current_exception());
        }
    };
    std::array<std::future<void>, 2> readers = {
        std::async(std::launch::async, reader, std::vector<std::size_t>{books::ContactBook}),
        std::async(std::launch::async, reader,
                   std::vector<std::size_t>{books::MemoBook, books::KnowledgeBook, books::SiteBook}),
    };
    try {
        for (store::TableCursor* cursor : cursorsInActivationOrder()) {
            cursor->setDatabase(db_.get());
            std::size_t book = 0;
            while (book < books_.size() && cursor != &books_[book]->records)
                ++book;
            if (book < books_.size())
                cursor->open(reads[book].get());
            else
                cursor->open();
        }
    } catch (...) {
        for (auto& running : readers)
            running.wait();
        close();
        // Damage found while reading is named with the file; the engine's words follow.
        try {
            throw;
        } catch (const store::DbError& error) {
            if (error.cause() != store::DbError::Cause::Damaged)
                throw;
            throw store::DbError(QStringLiteral("数据文件“%1”已损坏。文件未作改动。\n%2")
                                     .arg(QDir::toNativeSeparators(QFileInfo(dataFilePath).absoluteFilePath()), error.message()),
                                 store::DbError::Cause::Damaged);
        }
    }
}

} // namespace jnh::app
