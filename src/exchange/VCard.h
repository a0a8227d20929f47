#pragma once

#include "exchange/LineFeeds.h"
#include "exchange/Records.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace jnh::exchange {

// The address book's columns that vCard has no property for, written as X-JNH-… properties and read
// back from them, so that a round trip through this program loses nothing.
const std::vector<std::pair<QString, QString>>& vCardExtensionNames(); // column, property

// Contacts from vCard 2.1, 3.0 and 4.0 cards (one or many). A typed value takes its column before an
// untyped one; a value with no column free is kept as a "名称：值" line in 其它 (家庭其它 or 公司其它
// when typed HOME or WORK), counted in the notes. ExchangeError when the text holds no card or its
// encoding is unknown.
ReadResult readVCards(const QByteArray& bytes, const QString& fileName);
ReadResult readVCards(const QString& text, const QString& fileName);

// How a synced card is read: its first category is the value of `groupColumn` (the further ones are
// no value), and `feeds`, where given, learns where each property of the first card went.
struct VCardReading {
    QString groupColumn;
    LineFeeds* feeds = nullptr;
};
ReadResult readVCards(const QString& text, const QString& fileName, const VCardReading& how);

// A person's name as vCard's family and given name: a Chinese name after its family name, one of the
// common single or compound ones (欧阳, 司马 …), else whole as the family name; a Latin name at its
// last space.
std::pair<QString, QString> familyAndGivenName(const QString& name);

// vCard 3.0 cards, CR LF, lines folded at 75 octets, only the values a record has.
QString writeVCards(const std::vector<Record>& contacts);

} // namespace jnh::exchange
