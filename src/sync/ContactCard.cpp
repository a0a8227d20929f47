/*
 * Turns a contact into the text of one vCard and back, leaving the field mapping to the exchange
 * code. Writing adds UID and CATEGORIES to the exported card; reading insists on a UID and reports
 * refusals through `why` instead of throwing ExchangeError.
 */
#include "sync/ContactCard.h"

#include "exchange/ContentLines.h"
#include "exchange/ExchangeError.h"
#include "exchange/VCard.h"
#include "store/engine/Schema.h"

namespace jnh::sync {

QString cardText(const SyncItem& contact, const QStringList& moreCategories)
{
    // Works on a copy: the group is taken out before the export mapping runs and goes into
    // CATEGORIES instead.
    exchange::Record values = contact.record;
    const QString group = values.value(store::kGroupColumn);
    values.remove(store::kGroupColumn);
    QString card = exchange::writeVCards({values});
    QString tail;
    exchange::appendFoldedLine(tail, u"UID", exchange::escapeValue(contact.uid));
    if (const QString categories = categoriesValue(group, moreCategories); !categories.isEmpty())
        exchange::appendFoldedLine(tail, u"CATEGORIES", categories);
    // The added lines must stand inside the card, so they go before its closing line.
    card.insert(card.lastIndexOf(QLatin1String("END:VCARD")), tail);
    return card;
}

std::optional<SyncItem> readCard(const QString& text, QString* why, exchange::LineFeeds* feeds)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    SyncItem item;
    // The first UID decides; one of blanks only is trimmed to nothing and refused below.
    for (const exchange::ContentLine& line : exchange::parseContentLines(text)) {
        if (line.name == QLatin1String("UID")) {
            item.uid = exchange::unescapeValue(line.value).trimmed();
            break;
        }
    }
    if (item.uid.isEmpty())
        return refuse(QStringLiteral("名片没有 UID"));
    try {
        exchange::ReadResult read = exchange::readVCards(text, item.uid, {store::kGroupColumn, feeds});
        // With several cards in the text, only the first readable one is used.
        if (read.entries.empty())
            return refuse(read.unreadable.empty() ? QStringLiteral("没有能读取的名片") : read.unreadable.front().why);
        item.record = std::move(read.entries.front().values);
    } catch (const exchange::ExchangeError& error) {
        return refuse(error.message());
    }
    item.record[store::kGroupColumn]; // none: the group's column empty
    item.source = text;
    return item;
}

} // namespace jnh::sync
