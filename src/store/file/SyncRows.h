#pragma once

#include "store/engine/Database.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace jnh::store::syncrows {

// The rows of the sync's two tables; what they mean is the sync's. None of these but the account's
// write and the clearing opens a transaction.

// The account's values in the order of the columns of 同步账户; none when the file keeps none.
std::optional<QVariantList> readAccount(Database& db);
// Replaces the account row, in one transaction.
void writeAccount(Database& db, const QVariantList& values);
// Empties both tables, in one transaction.
void clear(Database& db);

// One row of 同步状态 without its content, which is read only where it is needed.
struct StateRow {
    qint64 id = 0;
    qint64 record = -1;
    QString href;
    QString etag;
    QString uid;
    QString digest; // hex
};
std::vector<StateRow> states(Database& db, const QString& book);
QString content(Database& db, qint64 id);
// The server's text of the row's item as last seen; empty when none is kept.
QString item(Database& db, qint64 id);
// A new row (its id returned), or the row of `row.id` replaced. An item that is null keeps the one
// the row has.
qint64 insertState(Database& db, const QString& book, const StateRow& row, const QString& content, const QString& item);
void updateState(Database& db, const QString& book, const StateRow& row, const QString& content, const QString& item);
void removeState(Database& db, qint64 id);
void removeStates(Database& db, const QString& book);

} // namespace jnh::store::syncrows
