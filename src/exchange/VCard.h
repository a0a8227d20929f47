#pragma once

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

// vCard 3.0 cards, CR LF, lines folded at 75 octets, only the values a record has.
QString writeVCards(const std::vector<Record>& contacts);

} // namespace jnh::exchange
