/*
 * Turns a contact into vCard text and back, leaving the columns to the exchange module's card
 * writer and reader and handling the UID and the group itself. cardText adds both as lines of
 * their own to the finished card. readCard goes the other way: it lifts the categories out, finds
 * the UID in the full text, and has the reader parse what is left.
 */
#include "sync/ContactCard.h"

#include "exchange/ContentLines.h"
#include "exchange/ExchangeError.h"
#include "exchange/VCard.h"
#include "store/engine/Schema.h"

#include <QRegularExpression>

namespace jnh::sync {

QString cardText(const SyncItem& contact)
{
    exchange::Record values = contact.record;
    const QString group = values.value(store::kGroupColumn);
    // The group is written as CATEGORIES below, so the card writer must not see it as a column.
    values.remove(store::kGroupColumn);
    QString card = exchange::writeVCards({values});
    QString tail;
    exchange::appendFoldedLine(tail, u"UID", exchange::escapeValue(contact.uid));
    // 全部 is not written as a category, so such a contact reads back with an empty group.
    if (!group.isEmpty() && group != store::kAllGroups)
        exchange::appendFoldedLine(tail, u"CATEGORIES", exchange::escapeValue(group));
    // The last match is the card's closing line; the same words may also stand earlier, inside a
    // value.
    card.insert(card.lastIndexOf(QLatin1String("END:VCARD")), tail);
    return card;
}

std::optional<SyncItem> readCard(const QString& text, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    SyncItem item;
    // The categories are taken out before the card is read, else they would be kept in 其它.
    static const QRegularExpression folds(QStringLiteral("\\r?\\n[ \\t]"));
    // Also matches a line with a group prefix or parameters, such as item1.CATEGORIES;X=Y:Work.
    static const QRegularExpression categoriesLine(QStringLiteral("^(?:[A-Za-z0-9-]+\\.)?CATEGORIES[;:]"),
                                                   QRegularExpression::CaseInsensitiveOption);
    QStringList kept;
    QString category;
    // Unfolded first, so a long category line goes out whole and leaves no continuation behind.
    // This works on a copy; the UID is read from the text as it came.
    const QStringList lines =
        QString(text).replace(folds, QString()).split(QRegularExpression(QStringLiteral("\\r?\\n")));
    for (const QString& line : lines) {
        if (!line.contains(categoriesLine)) {
            kept << line;
            continue;
        }
        // Once a category is found, further category lines are dropped unread.
        if (!category.isEmpty())
            continue;
        const std::vector<exchange::ContentLine> parsed = exchange::parseContentLines(line);
        for (const QString& part :
             parsed.empty() ? QStringList() : exchange::listParts(parsed.front().decodedValue())) {
            if (category.isEmpty())
                category = part.trimmed();
        }
    }
    // The first UID line decides: if it is blank the card is refused, even when another follows.
    for (const exchange::ContentLine& line : exchange::parseContentLines(text)) {
        if (line.name == QLatin1String("UID")) {
            item.uid = exchange::unescapeValue(line.value).trimmed();
            break;
        }
    }
    if (item.uid.isEmpty())
        return refuse(QStringLiteral("名片没有 UID"));
    try {
        exchange::ReadResult read = exchange::readVCards(kept.join(QStringLiteral("\r\n")), item.uid);
        if (read.entries.empty())
            return refuse(read.unreadable.empty() ? QStringLiteral("没有能读取的名片") : read.unreadable.front().why);
        // Only the first card counts; further ones in the same text are ignored.
        item.record = std::move(read.entries.front().values);
    } catch (const exchange::ExchangeError& error) {
        return refuse(error.message());
    }
    // Set even when empty, so the record has a group column in any case.
    item.record[store::kGroupColumn] = category;
    return item;
}

} // namespace jnh::sync
