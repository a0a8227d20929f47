#pragma once

#include "exchange/LineFeeds.h"
#include "exchange/Records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace jnh::sync {

// How one kind of item is read and written, for a patch over the server's text of it.
struct ItemForm {
    QString component; // VCARD, VTODO: the component the record is read from
    // The record the text holds, with where each property went; none when it cannot be read.
    std::function<std::optional<exchange::Record>(const QString& text, exchange::LineFeeds& feeds)> read;
    // The item written whole from a record, with the further categories after its group.
    std::function<QString(const exchange::Record& record, const QStringList& moreCategories)> write;
};

// `server` (the server's text of an item) with `record` put in it: the properties that fed a column
// that changed are replaced by what the form writes for those columns, and every other line goes
// back byte for byte. A property that only added a "名称：值" line to a column stays while that line
// does. None when `before` cannot be read.
std::optional<QString> patchedItem(const QString& server, const exchange::Record& record, const ItemForm& form);

} // namespace jnh::sync
