#pragma once

// Every fuzz target reads its input as the book reads an imported file of that name; only the
// reader's own refusal (ExchangeError) is an expected way out.

#include "exchange/BookExchange.h"
#include "exchange/ExchangeError.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace jnh::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline void readAsImport(const QString& table, const QString& fileName, const QByteArray& bytes)
{
    try {
        exchange::readImport(table, fileName, bytes);
    } catch (const exchange::ExchangeError&) {
    }
}

} // namespace jnh::fuzz
