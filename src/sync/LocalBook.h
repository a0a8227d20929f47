#pragma once

#include "exchange/Records.h"
#include "store/file/BookRows.h"

#include <QDateTime>
#include <QHash>

#include <functional>

#include <optional>
#include <unordered_map>
#include <vector>

namespace jnh::sync {

struct SyncBook;

// A synced book's records in the data file as the sync reads and writes them: the synced columns
// that are not empty, and "分组" as the group's name (none for 全部). Writes go into the caller's
// transaction.
class LocalBook {
public:
    LocalBook(store::Database& db, const SyncBook& book);

    // Every record in key order, one at a time.
    void forEach(const std::function<void(qint64 key, const exchange::Record& record)>& take);
    std::unordered_map<qint64, exchange::Record> readAll();
    // Every record's content digest (see ContentDigest), in key order, read straight from the rows,
    // and whether every synced column of it is empty.
    void forEachDigest(const std::function<void(qint64 key, const QByteArray& digest, bool blank)>& take);
    // One record; none when the book no longer has it.
    std::optional<exchange::Record> read(qint64 key);

    // A record that came from the server: into its category's group (made when the book has none of
    // that name, as an import's folder), or, without one, the group an import would choose. Its key,
    // and the record as readAll() will read it.
    std::pair<qint64, exchange::Record> add(const exchange::Record& record);
    // A record's new values; without a category it keeps its group. The record as now kept.
    exchange::Record update(qint64 key, const exchange::Record& record);
    // The entries' keys in the bin.
    std::vector<qint64> moveToBin(const std::vector<qint64>& keys, const QDateTime& at);
    // Whether a category found no free group number and went where an import would put it.
    bool ranOutOfGroups() const { return ranOutOfGroups_; }

    // The longest name a category gives a new group, in characters.
    static constexpr int kLongestGroupName = 40;

private:
    int groupFor(const QString& name);
    QHash<int, QString> groupNames() const;
    // The record as readAll() reads it once written into `group`.
    exchange::Record stored(const exchange::Record& record, int group) const;

    store::Database& db_;
    const SyncBook& book_;
    std::optional<store::RecordInserter> inserter_;
    std::optional<store::RecordReader> reader_;
    std::vector<store::GroupRow> groups_;
    QHash<QString, int> groupKeys_;
    bool ranOutOfGroups_ = false;
};

} // namespace jnh::sync
