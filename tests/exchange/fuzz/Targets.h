#pragma once

// What each fuzz target does with its input: read it as the book reads an imported file of that
// name, or as the sync reads a server's answer. Only the reader's own refusal (ExchangeError) is an expected way out.
// The normal test suite runs every corpus through the same functions.

#include "exchange/BookExchange.h"
#include "exchange/ExchangeError.h"
#include "exchange/TextDecoding.h"
#include "store/engine/Schema.h"
#include "sync/MemoTodo.h"
#include "sync/Multistatus.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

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

inline void vCard(const std::uint8_t* data, std::size_t size)
{
    readAsImport(store::tables::kContact, QStringLiteral("contacts.vcf"), bytesOf(data, size));
}

inline void iCalendar(const std::uint8_t* data, std::size_t size)
{
    readAsImport(store::tables::kMemo, QStringLiteral("calendar.ics"), bytesOf(data, size));
}

// The first byte chooses the book: the address book's columns and aliases, or the memo book's with
// its dates.
inline void csv(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const QString& table = data[0] % 2 == 0 ? store::tables::kContact : store::tables::kMemo;
    readAsImport(table, QStringLiteral("records.csv"), bytesOf(data + 1, size - 1));
}

inline void bookmarks(const std::uint8_t* data, std::size_t size)
{
    readAsImport(store::tables::kSite, QStringLiteral("bookmarks.html"), bytesOf(data, size));
}

inline void markdown(const std::uint8_t* data, std::size_t size)
{
    readAsImport(store::tables::kKnowledge, QStringLiteral("note.md"), bytesOf(data, size));
}

// The text decoding alone: the whole input as a file, and its tail under the charset its first line
// names (as a vCard's CHARSET parameter does).
inline void textDecoding(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    try {
        exchange::decodeText(bytes, QStringLiteral("text.csv"));
    } catch (const exchange::ExchangeError&) {
    }
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd >= 0 && lineEnd < 64)
        exchange::decodeCharset(bytes.mid(lineEnd + 1), QString::fromLatin1(bytes.left(lineEnd)));
}

// A sync server's Multi-Status answer, read as the sync reads it: whole, and as a listing that
// arrives in pieces of a size the input's last byte chooses.
inline void multistatus(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    sync::readMultistatus(body);
    if (size == 0)
        return;
    const qsizetype piece = data[size - 1] % 64 + 1;
    sync::MultistatusReader listing([](sync::DavResponse&&) {});
    for (qsizetype at = 0; at < body.size(); at += piece) {
        if (!listing.feed(QByteArrayView(body.data() + at, std::min(piece, body.size() - at))))
            break;
    }
    listing.finish();
}

// A task a sync server sent, read as the memo it becomes.
inline void todo(const std::uint8_t* data, std::size_t size)
{
    sync::readTodo(QString::fromUtf8(bytesOf(data, size)));
}

// Each target by the name of its corpus folder.
using Target = void (*)(const std::uint8_t*, std::size_t);
inline constexpr std::array<std::pair<const char*, Target>, 8> kTargets = {{
    {"fuzz_vcard", &vCard},
    {"fuzz_icalendar", &iCalendar},
    {"fuzz_csv", &csv},
    {"fuzz_bookmarks", &bookmarks},
    {"fuzz_markdown", &markdown},
    {"fuzz_text_decoding", &textDecoding},
    {"fuzz_multistatus", &multistatus},
    {"fuzz_todo", &todo},
}};

} // namespace jnh::fuzz
