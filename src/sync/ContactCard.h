#pragma once

#include "exchange/LineFeeds.h"
#include "sync/SyncBook.h"

namespace jnh::sync {

// A contact as one vCard 3.0 item, through the same mapping as an export (the columns without a
// property of their own as X-JNH-… properties), with its UID, and its group as the first category
// before `moreCategories`.
QString cardText(const SyncItem& contact, const QStringList& moreCategories = {});

// A card a server sent, read as an import reads it: none, with why, when it holds no card or the
// card no UID. Its first category is the group, not a value kept in 其它; `feeds` learns where each
// of its properties went.
std::optional<SyncItem> readCard(const QString& text, QString* why = nullptr, exchange::LineFeeds* feeds = nullptr);

} // namespace jnh::sync
