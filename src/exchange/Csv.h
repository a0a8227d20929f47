#pragma once

#include "exchange/Records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace jnh::exchange {

// One record of a CSV text (RFC 4180: quoted fields, doubled quotes, line breaks inside quotes).
struct CsvRow {
    int line; // where it starts, from 1
    QStringList fields;
};
std::vector<CsvRow> parseCsv(const QString& text);
// The same, each row handed over as it is read (and free to be taken).
void forEachCsvRow(const QString& text, const std::function<void(CsvRow& row)>& take);

// The records of a CSV text whose header row names the book's columns (`columns`), or the headers
// of the usual phone and mail exports (`aliases`: header to column; "+" joins a given and a family
// name). ExchangeError when the header names none of them.
ReadResult readCsv(const QString& text, const QString& fileName, const QStringList& columns,
                   const std::vector<std::pair<QString, QString>>& aliases);

// A header row of the columns, then one row per record; CR LF; fields quoted where they must be.
QString writeCsv(const QStringList& columns, const std::vector<Record>& records, bool withHeader = true);

} // namespace jnh::exchange
