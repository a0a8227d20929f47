#include "exchange/Csv.h"

#include "exchange/ExchangeError.h"
#include "exchange/TextDecoding.h"

namespace jnh::exchange {

std::vector<CsvRow> parseCsv(const QString& text)
{
    std::vector<CsvRow> rows;
    CsvRow row{1, {}};
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    int line = 1;
    const auto endRow = [&] {
        row.fields << field;
        // A blank line is no record.
        if (!(row.fields.size() == 1 && row.fields.front().isEmpty() && !fieldStarted))
            rows.push_back(std::move(row));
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
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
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
    if (!field.isEmpty() || fieldStarted || !row.fields.isEmpty())
        endRow();
    return rows;
}

ReadResult readCsv(const QString& text, const QString& fileName, const QStringList& columns,
                   const std::vector<std::pair<QString, QString>>& aliases)
{
    const std::vector<CsvRow> rows = parseCsv(text);
    if (rows.empty())
        throw ExchangeError(QStringLiteral("文件“%1”是空的。").arg(fileName));
    // What each field of a row goes into.
    QStringList targets;
    bool any = false;
    for (QString header : rows.front().fields) {
        header = header.trimmed();
        QString target;
        if (columns.contains(header)) {
            target = header;
        } else {
            for (const auto& [alias, column] : aliases) {
                if (alias.compare(header, Qt::CaseInsensitive) == 0)
                    target = column;
            }
        }
        any = any || !target.isEmpty();
        targets << target;
    }
    if (!any)
        throw ExchangeError(QStringLiteral("文件“%1”第 1 行的标题没有一个是本书的列（应当是 %2 等）。")
                                .arg(fileName, columns.mid(0, 4).join(QStringLiteral("、"))));

    ReadResult result;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        Record record;
        QString given;
        QString family;
        for (qsizetype f = 0; f < rows[r].fields.size() && f < targets.size(); ++f) {
            const QString value = withNewlines(rows[r].fields[f]);
            const QString& target = targets[f];
            if (target.isEmpty() || value.trimmed().isEmpty())
                continue;
            if (target == QLatin1String("+given"))
                given = value.trimmed();
            else if (target == QLatin1String("+family"))
                family = value.trimmed();
            else if (!record.contains(target))
                record[target] = value;
        }
        if (!record.contains(QStringLiteral("姓名")) && (!given.isEmpty() || !family.isEmpty())
            && columns.contains(QStringLiteral("姓名"))) {
            const QString joined = family + given;
            const bool chinese = std::all_of(joined.begin(), joined.end(),
                                             [](QChar c) { return c.unicode() >= 0x2E80; });
            record[QStringLiteral("姓名")] = chinese ? joined : (given + QLatin1Char(' ') + family).trimmed();
        }
        if (record.isEmpty())
            continue;
        result.entries.push_back({std::move(record), rows[r].line, {}});
    }
    return result;
}

QString writeCsv(const QStringList& columns, const std::vector<Record>& records, bool withHeader)
{
    const auto field = [](const QString& value) {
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
