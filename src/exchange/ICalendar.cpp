#include "exchange/ICalendar.h"

#include "exchange/ContentLines.h"
#include "exchange/ExchangeError.h"
#include "exchange/TextDecoding.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <optional>

namespace jnh::exchange {

namespace {

// The day a DTSTART or DUE names, on this machine's calendar.
std::optional<QDate> dayOf(const ContentLine& line)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:T(\\d{2})(\\d{2})(\\d{2})?(Z?))?$"));
    const auto m = form.match(unescapeValue(line.value).trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (m.captured(4).isEmpty())
        return date; // a date: as written
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    if (!m.captured(7).isEmpty())
        return QDateTime(date, time, Qt::UTC).toLocalTime().date();
    const QStringList zone = line.parameter(QStringLiteral("TZID"));
    if (!zone.isEmpty()) {
        QTimeZone named(zone.front().toUtf8());
        if (!named.isValid()) // a Windows program's zone name
            named = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(zone.front().toUtf8()));
        if (named.isValid())
            return QDateTime(date, time, named).toLocalTime().date();
    }
    return date; // a floating time: as written
}

QString utcStamp(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

ReadResult readICalendar(const QString& text, const QString& fileName)
{
    ReadResult result;
    bool sawCalendar = false;
    QStringList open; // the components we are in
    int entryLine = 0;
    QString summary;
    QString description;
    std::optional<ContentLine> start;
    std::optional<ContentLine> due;
    for (const ContentLine& line : parseContentLines(text)) {
        const QString value = line.value.trimmed().toUpper();
        if (line.name == QLatin1String("BEGIN")) {
            open << value;
            if (value == QLatin1String("VCALENDAR"))
                sawCalendar = true;
            if (value == QLatin1String("VEVENT") || value == QLatin1String("VTODO")) {
                entryLine = line.lineNumber;
                summary.clear();
                description.clear();
                start.reset();
                due.reset();
            }
            continue;
        }
        if (line.name == QLatin1String("END")) {
            if (!open.isEmpty())
                open.removeLast();
            if (value != QLatin1String("VEVENT") && value != QLatin1String("VTODO"))
                continue;
            const std::optional<ContentLine>& dateLine = due ? due : start;
            if (!dateLine) {
                result.unreadable.push_back({entryLine, QStringLiteral("没有日期（DTSTART 或 DUE）")});
                continue;
            }
            const std::optional<QDate> day = dayOf(*dateLine);
            if (!day) {
                result.unreadable.push_back(
                    {dateLine->lineNumber, QStringLiteral("日期“%1”无法识别").arg(dateLine->value.trimmed())});
                continue;
            }
            Entry memo;
            memo.line = entryLine;
            memo.values[QStringLiteral("日期")] = day->toString(Qt::ISODate);
            memo.values[QStringLiteral("标题")] = summary;
            memo.values[QStringLiteral("内容")] = description;
            result.entries.push_back(std::move(memo));
            continue;
        }
        // Only an entry's own properties; a VALARM or VTIMEZONE inside has its own DTSTART.
        if (open.isEmpty() || (open.last() != QLatin1String("VEVENT") && open.last() != QLatin1String("VTODO")))
            continue;
        if (line.name == QLatin1String("SUMMARY"))
            summary = unescapeValue(line.decodedValue());
        else if (line.name == QLatin1String("DESCRIPTION"))
            description = withNewlines(unescapeValue(line.decodedValue()));
        else if (line.name == QLatin1String("DTSTART"))
            start = line;
        else if (line.name == QLatin1String("DUE") && open.last() == QLatin1String("VTODO"))
            due = line;
    }
    if (!sawCalendar)
        throw ExchangeError(QStringLiteral("文件“%1”不是 iCalendar 日历文件：没有 BEGIN:VCALENDAR。").arg(fileName));
    return result;
}

QString iCalendarStart()
{
    return QStringLiteral(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//jinnanghe//jinnanghe//ZH\r\nCALSCALE:GREGORIAN\r\n");
}

QString iCalendarEnd()
{
    return QStringLiteral("END:VCALENDAR\r\n");
}

QString iCalendarEvents(const std::vector<std::pair<qint64, Record>>& memos, const QDateTime& now)
{
    QString out;
    for (const auto& [key, memo] : memos) {
        const QDate date = QDate::fromString(memo.value(QStringLiteral("日期")), Qt::ISODate);
        if (!date.isValid())
            continue;
        out += QStringLiteral("BEGIN:VEVENT\r\n");
        appendFoldedLine(out, u"UID", QStringLiteral("memo-%1@jinnanghe").arg(key));
        appendFoldedLine(out, u"DTSTAMP", utcStamp(now));
        appendFoldedLine(out, u"DTSTART;VALUE=DATE", date.toString(QStringLiteral("yyyyMMdd")));
        appendFoldedLine(out, u"DTEND;VALUE=DATE", date.addDays(1).toString(QStringLiteral("yyyyMMdd")));
        appendFoldedLine(out, u"SUMMARY", escapeValue(memo.value(QStringLiteral("标题"))));
        if (!memo.value(QStringLiteral("内容")).isEmpty())
            appendFoldedLine(out, u"DESCRIPTION", escapeValue(memo.value(QStringLiteral("内容"))));
        out += QStringLiteral("END:VEVENT\r\n");
    }
    return out;
}

} // namespace jnh::exchange
