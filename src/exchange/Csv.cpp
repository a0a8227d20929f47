/*
 * Reads CSV text into records keyed by the book's columns, and writes records as CSV.
 * forEachCsvRow is the one parser and pushes each finished row into a callback; parseCsv merely
 * collects the rows, while readCsv takes the first as the header and the others as entries. The
 * header becomes a list of targets, one per field, and recordOf matches it to a row by position.
 */
#include "exchange/Csv.h"

#include "exchange/ExchangeError.h"
#include "exchange/TextDecoding.h"

#include <QHash>

#include <algorithm>

namespace jnh::exchange {

std::vector<CsvRow> parseCsv(const QString& text)
{
    std::vector<CsvRow> rows;
    forEachCsvRow(text, [&rows](CsvRow& row) { rows.push_back(std::move(row)); });
    return rows;
}

// A single pass with two modes, inside and outside quotes. The line a,"b ""c"", d" gives the
// fields a and b "c", d. An exception thrown by `take` ends the reading.
void forEachCsvRow(const QString& text, const std::function<void(CsvRow& row)>& take)
{
    CsvRow row{1, {}};
    QString field;
    bool quoted = false;
    // Tells a blank line from a row that holds one empty quoted field: both end with an empty
    // `field`, but only the second has set this.
    bool fieldStarted = false;
    int line = 1;
    const auto endRow = [&] {
        row.fields << field;
        // A blank line is no record.
        if (!(row.fields.size() == 1 && row.fields.front().isEmpty() && !fieldStarted))
            take(row);
        // `line` must have moved on before endRow is called, as the new row takes its start from
        // it. The fresh row also replaces one that `take` may have moved from.
        row = CsvRow{line, {}};
        field.clear();
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside a field count too, so the rows after it report their true
                // place. Only the LF is counted, which makes CR LF one break.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only at its start; in 5" pipe it is an ordinary character.
        if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            row.fields << field;
            field.clear();
            fieldStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++line;
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // The last row may lack a line end. After a final line break nothing is pending, and no extra
    // row is made.
    if (!field.isEmpty() || fieldStarted || !row.fields.isEmpty())
        endRow();
}

namespace {

// What each field of the header row goes into; empty for none.
QStringList targetsOf(const QStringList& header, const QStringList& columns,
                      const std::vector<std::pair<QString, QString>>& aliases)
{
    // One target per header field, empty ones included, because recordOf goes by position. A
    // column's own name must match exactly and wins over an alias; aliases ignore case, and the
    // last match counts.
    QStringList targets;
    for (QString name : header) {
        name = name.trimmed();
        QString target;
        if (columns.contains(name)) {
            target = name;
        } else {
            for (const auto& [alias, column] : aliases) {
                if (alias.compare(name, Qt::CaseInsensitive) == 0)
                    target = column;
            }
        }
        targets << target;
    }
    return targets;
}

Record recordOf(const QStringList& fields, const QStringList& targets, const QStringList& columns)
{
    Record record;
    QString given;
    QString family;
    // Fields beyond the header are left out, and a short row simply fills fewer columns.
    for (qsizetype f = 0; f < fields.size() && f < targets.size(); ++f) {
        const QString value = withNewlines(fields[f]);
        const QString& target = targets[f];
        if (target.isEmpty() || value.trimmed().isEmpty())
            continue;
        // Given and family name are held back until the row is done, since either may come first.
        if (target == QLatin1String("+given"))
            given = value.trimmed();
        else if (target == QLatin1String("+family"))
            family = value.trimmed();
        else if (!record.contains(target))
            record[target] = value;
    }
    // A full name in the row goes before one made of its parts. Family 张 and given 三 give "张三",
    // while Lee and Ann give "Ann Lee"; the trim removes the blank when one part is missing.
    if (!record.contains(QStringLiteral("姓名")) && (!given.isEmpty() || !family.isEmpty())
        && columns.contains(QStringLiteral("姓名"))) {
        const QString joined = family + given;
        const bool chinese = std::all_of(joined.begin(), joined.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
        record[QStringLiteral("姓名")] = chinese ? joined : (given + QLatin1Char(' ') + family).trimmed();
    }
    return record;
}

} // namespace

ReadResult readCsv(const QString& text, const QString& fileName, const QStringList& columns,
                   const std::vector<std::pair<QString, QString>>& aliases)
{
    // Rows are taken as they are read, never all held at once; a short row met before word for word
    // is counted on the entry it made (a file of a million one-letter rows holds a few entries).
    constexpr qsizetype kSharedRowLength = 32;
    // Bounds the memory for the lookup. Once it is full, rows already known are still counted, and
    // new ones become entries of their own.
    constexpr qsizetype kSharedRows = 4096;
    QHash<QString, std::size_t> shortRows; // a short row's text to the entry it first made
    QStringList targets;
    bool header = true;
    ReadResult result;
    forEachCsvRow(text, [&](CsvRow& row) {
        if (header) {
            header = false;
            targets = targetsOf(row.fields, columns, aliases);
            if (std::all_of(targets.begin(), targets.end(), [](const QString& t) { return t.isEmpty(); }))
                throw ExchangeError(QStringLiteral("文件“%1”第 1 行的标题没有一个是本书的列（应当是 %2 等）。")
                                        .arg(fileName, columns.mid(0, 4).join(QStringLiteral("、"))));
            return;
        }
        qsizetype length = 0;
        for (const QString& field : row.fields)
            length += field.size() + 1;
        // Stays null for a long row, which is then never looked up or stored. The fields are
        // joined with a control character rather than a comma, so that "a,b" as one field differs
        // from a and b as two.
        QString key;
        if (length <= kSharedRowLength) {
            key = row.fields.join(QChar(0x1f));
            if (const auto met = shortRows.constFind(key); met != shortRows.cend()) {
                ++result.entries[*met].repeats;
                return;
            }
        }
        Record record = recordOf(row.fields, targets, columns);
        if (record.isEmpty())
            return;
        // Must come before push_back: the size is the index the new entry is about to get. An
        // index stays valid when the vector grows, where a pointer would not.
        if (!key.isNull() && shortRows.size() < kSharedRows)
            shortRows.insert(key, result.entries.size());
        result.entries.push_back({std::move(record), row.line, {}});
    });
    // Still set when there was no row at all, as in a text of blank lines.
    if (header)
        throw ExchangeError(QStringLiteral("文件“%1”是空的。").arg(fileName));
    return result;
}

QString writeCsv(const QStringList& columns, const std::vector<Record>& records, bool withHeader)
{
    const auto field = [](const QString& value) {
        // Breaks inside a field become LF, leaving CR LF to the row ends. Quotes are doubled
        // within the added pair: a"b is written as "a""b".
        QString text = value;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
            || text.contains(QLatin1Char('\r')))
            return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return text;
    };
    QString out;
    QStringList header;
    for (const QString& column : columns)
        header << field(column);
    if (withHeader)
        out += header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Record& record : records) {
        QStringList fields;
        for (const QString& column : columns)
            fields << field(record.value(column));
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

} // namespace jnh::exchange
