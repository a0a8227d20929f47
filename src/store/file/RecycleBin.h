#pragma once

#include "store/engine/Database.h"
#include "store/engine/Schema.h"

#include <QDateTime>
#include <QList>
#include <QVariant>

#include <unordered_map>
#include <vector>

namespace jnh::store::bin {

// Each book's deleted records wait in its bin, whole (every column, the key, the group) and with
// the time of their deletion, until they are put back, erased, or purged by age. None of these
// opens a transaction: the caller makes each change one, with whatever goes with it.

// The time as the bin keeps it, and back.
QString stamp(const QDateTime& at);
QDateTime deletionTime(const QString& stored);

// Moves records of a book table into its bin, deleted at `at`; returns their keys in the bin, in
// the order given. A key the book lacks is refused, and nothing of the call is kept then only if
// the caller's transaction is rolled back.
std::vector<qint64> moveIn(Database& db, const TableDef& book, const std::vector<qint64>& keys, const QDateTime& at);

// Puts entries of the book's bin back: under their old key when it is free, else a new one; in
// their group when it still exists, else the book's first group other than 全部. Returns the keys
// the records have now, in the order given; an entry the bin no longer holds is refused.
std::vector<qint64> restore(Database& db, const TableDef& book, const std::vector<qint64>& binKeys);

// Whether the bin still holds the entry.
bool holds(Database& db, const TableDef& book, qint64 binKey);

// Erases entries for good.
void erase(Database& db, const TableDef& book, const std::vector<qint64>& binKeys);
// Erases every entry of the book's bin; how many went.
int empty(Database& db, const TableDef& book);
// How many entries the book's bin holds (0 for a file without the bin).
int count(Database& db, const TableDef& book);

// Erases the entries of every bin deleted more than `keepDays` days before `now`; 0 (or less)
// keeps everything, and an entry deleted within the last day always stays. How many went.
int purge(Database& db, const QDateTime& now, int keepDays);

} // namespace jnh::store::bin
