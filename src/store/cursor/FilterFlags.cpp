#include "store/cursor/FilterFlags.h"

#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/cursor/TableCursor.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace jnh::store {

namespace {

// In-memory tables of the records whose flag is to be set and of those whose flag is to be cleared.
const QString kKeysToSet = QStringLiteral("jnh_flags_to_set");
const QString kKeysToClear = QStringLiteral("jnh_flags_to_clear");

// a less b, both sorted.
std::vector<qint64> without(const std::vector<qint64>& a, const std::vector<qint64>& b)
{
    std::vector<qint64> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

// The keys of the records the file flags, in order.
std::vector<qint64> flaggedInFile(Database& file, const QString& table)
{
    Statement flagged = file.prepare(
        QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(quotedName(table), quotedName(kFilterFlagColumn)));
    std::vector<qint64> keys;
    while (flagged.step())
        keys.push_back(flagged.integer(0));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// One book's flags on their way to the file: the records it is to flag, and those it may still flag
// that the statement cannot see (a flag kept as a word, "True", by an older program). Searches that
// come while the write still waits change what it writes instead of queueing writes of their own.
struct FlagsOnTheirWay {
    std::mutex mutex;
    std::vector<qint64> wanted;
    std::vector<qint64> mayBeFlagged;
    bool taken = false; // by the writer: a later search needs a write of its own
};

// The flags waiting for each book of each connection. Only the GUI thread posts; the writer touches
// only the flags it was given.
std::map<std::pair<const Database*, QString>, std::weak_ptr<FlagsOnTheirWay>>& flagsWaiting()
{
    static std::map<std::pair<const Database*, QString>, std::weak_ptr<FlagsOnTheirWay>> waiting;
    return waiting;
}

std::vector<qint64> together(const std::vector<qint64>& a, const std::vector<qint64>& b)
{
    std::vector<qint64> both;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

// A newer search while the book's flags still wait for the writer: the waiting write takes its flags
// instead; false when no write waits (none, or the writer has taken it).
bool joinWaitingWrite(const std::weak_ptr<FlagsOnTheirWay>& slot, const std::vector<qint64>& matching,
                      const std::vector<qint64>& flagged)
{
    const std::shared_ptr<FlagsOnTheirWay> waiting = slot.lock();
    if (!waiting)
        return false;
    std::lock_guard lock(waiting->mutex);
    if (waiting->taken)
        return false;
    waiting->wanted = matching;
    waiting->mayBeFlagged = together(waiting->mayBeFlagged, flagged);
    return true;
}

// Makes the file flag exactly the `wanted` records (sorted), writing only the flags that change.
void writeFlags(Database& file, const QString& table, const std::vector<qint64>& wanted,
                const std::vector<qint64>& mayBeFlagged)
{
    // Keys are bound through in-memory tables, never part of the SQL.
    const QString update = QStringLiteral("UPDATE %1 SET %2=? WHERE rowid IN (SELECT key FROM temp.%3)")
                               .arg(quotedName(table), quotedName(kFilterFlagColumn));
    file.transaction([&] {
        const std::vector<qint64> flagged = flaggedInFile(file, table);
        const std::vector<qint64> toClear = without(together(flagged, mayBeFlagged), wanted);
        const std::vector<qint64> toSet = without(wanted, flagged);
        if (!toClear.empty()) {
            file.loadKeySet(kKeysToClear, toClear);
            file.exec(update.arg(quotedName(kKeysToClear)), {false});
        }
        if (!toSet.empty()) {
            file.loadKeySet(kKeysToSet, toSet);
            file.exec(update.arg(quotedName(kKeysToSet)), {true});
        }
    });
}

} // namespace

void recomputeFilterFlags(TableCursor& records, int groupKey, const QList<Filter::Term>& terms, const QString& text,
                          std::function<void(const QString&)> writeFailed)
{
    records.endEdit();
    // Memory holds every saved value of the book, so the records that match in memory are exactly
    // those that match in the file.
    std::vector<qint64> matching = records.keysMatching({Filter::group(groupKey), Filter::anyTerm(terms, text)});
    std::sort(matching.begin(), matching.end());
    std::vector<qint64> flagged = records.keysMatching({Filter::flagSet()});
    std::sort(flagged.begin(), flagged.end());
    const bool changes = matching != flagged;
    Database& db = *records.database();
    if (changes && !db.isReadOnly()) {
        // Every later statement of the connection waits for this write, so a save, a backup or
        // closing finds the flags the view shows. What memory took for flagged goes along: the
        // file may hold those flags in a form its statements do not read as true.
        const QString table = records.tableName();
        std::weak_ptr<FlagsOnTheirWay>& slot = flagsWaiting()[{&db, table}];
        if (joinWaitingWrite(slot, matching, flagged)) {
            db.postponeWritesBehind();
        } else {
            auto flags = std::make_shared<FlagsOnTheirWay>();
            flags->wanted = matching;
            flags->mayBeFlagged = std::move(flagged);
            slot = flags;
            db.writeBehind(
                [table, flags](Database& file) {
                    std::vector<qint64> wanted;
                    std::vector<qint64> mayBeFlagged;
                    {
                        std::lock_guard lock(flags->mutex);
                        flags->taken = true;
                        wanted = std::move(flags->wanted);
                        mayBeFlagged = std::move(flags->mayBeFlagged);
                    }
                    writeFlags(file, table, wanted, mayBeFlagged);
                },
                std::move(writeFailed));
        }
    }
    // The view shows the flags at once; a file that can only be read keeps them in memory alone.
    records.showBooleanColumn(kFilterFlagColumn, std::move(matching));
}

void showFlagsOfFile(TableCursor& records)
{
    records.showBooleanColumn(kFilterFlagColumn, flaggedInFile(*records.database(), records.tableName()));
}

} // namespace jnh::store
