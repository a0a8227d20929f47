#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace jnh::exchange {

// A text file's characters: UTF-8 (with or without its byte-order mark) when the bytes are valid
// UTF-8, UTF-16 with its mark, else GB18030 (which old Chinese programs and phones write as GB2312
// or GBK); ExchangeError naming the file when they are none of these.
QString decodeText(const QByteArray& bytes, const QString& fileName);

// Bytes in a named character set (UTF-8, GB2312, GBK, GB18030, …); nothing when the set is unknown
// or the bytes are not valid in it.
std::optional<QString> decodeCharset(const QByteArray& bytes, const QString& charset);

// Line ends as the program keeps typed text: "\n".
QString withNewlines(QString text);

} // namespace jnh::exchange
