#include "sync/MemoTodo.h"

#include "exchange/ContentLines.h"
#include "store/engine/Schema.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace jnh::sync {

namespace {

const QString kDate = QStringLiteral("日期");
const QString kTitle = QStringLiteral("标题");
const QString kContent = QStringLiteral("内容");

// "20261214", "20261214T090000", "20261214T010000Z": the day it names.
QString dayOf(const exchange::ContentLine& line)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:T(\\d{2})(\\d{2})(\\d{2})?(Z?))?$"));
    // The time, its seconds and the Z are optional. A value of another form gives an empty string,
    // and so does one that fits but names no real day, such as 20261341.
    const auto m = form.match(exchange::unescapeValue(line.value).trimmed());
    if (!m.hasMatch())
        return {};
    QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A moment in UTC may fall on another local day: 20261214T200000Z is 15 December at UTC+8.
    // Without the Z, the day is taken as written and the time is ignored.
    if (date.isValid() && m.captured(7) == QLatin1String("Z")) {
        const QDateTime utc(date, QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()),
                            QTimeZone::utc());
        date = utc.toLocalTime().date();
    }
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

} // namespace

QString todoText(const Todo& todo, const QDateTime& now)
{
    QString out = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//jinnanghe//sync//ZH\r\nBEGIN:VTODO\r\n");
    exchange::appendFoldedLine(out, u"UID", exchange::escapeValue(todo.uid));
    exchange::appendFoldedLine(out, u"DTSTAMP", now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    // A memo date that is empty or not in ISO form leaves the DUE line out.
    const QDate due = QDate::fromString(todo.memo.value(kDate), Qt::ISODate);
    if (due.isValid())
        exchange::appendFoldedLine(out, u"DUE;VALUE=DATE", due.toString(QStringLiteral("yyyyMMdd")));
    exchange::appendFoldedLine(out, u"SUMMARY", exchange::escapeValue(todo.memo.value(kTitle)));
    if (!todo.memo.value(kContent).isEmpty())
        exchange::appendFoldedLine(out, u"DESCRIPTION", exchange::escapeValue(todo.memo.value(kContent)));
    // The group of everything is not sent as a category, just as reading a record leaves its name
    // out.
    if (!todo.category.isEmpty() && todo.category != store::kAllGroups)
        exchange::appendFoldedLine(out, u"CATEGORIES", exchange::escapeValue(todo.category));
    out += QStringLiteral("END:VTODO\r\nEND:VCALENDAR\r\n");
    return out;
}

std::optional<Todo> readTodo(const QString& text, QString* why)
{
    // `why` may be null, for callers that need no reason.
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    Todo todo;
    QString due;
    QString start;
    int depth = 0; // inside the task: components nested in it (alarms) are not the task's
    bool found = false;
    // Lines count only at depth 1. BEGIN:VCALENDAR comes before the task and is passed over,
    // BEGIN:VTODO sets 1, BEGIN:VALARM makes it 2, so the alarm's DESCRIPTION does not replace the
    // task's, and END:VALARM returns to 1.
    for (const exchange::ContentLine& line : exchange::parseContentLines(text)) {
        const QString value = line.value.trimmed().toUpper();
        if (line.name == QLatin1String("BEGIN")) {
            if (found)
                ++depth;
            else if (value == QLatin1String("VTODO")) {
                found = true;
                depth = 1;
            }
            continue;
        }
        if (line.name == QLatin1String("END")) {
            // Testing `found` first keeps the END of an earlier component, such as a time zone,
            // from lowering the depth. At 0 the task is over and reading stops, so later tasks in
            // the text are ignored.
            if (found && --depth == 0)
                break;
            continue;
        }
        if (!found || depth != 1)
            continue;
        if (line.name == QLatin1String("UID"))
            todo.uid = exchange::unescapeValue(line.value).trimmed();
        else if (line.name == QLatin1String("SUMMARY"))
            todo.memo[kTitle] = exchange::unescapeValue(line.decodedValue());
        else if (line.name == QLatin1String("DESCRIPTION"))
            todo.memo[kContent] = exchange::unescapeValue(line.decodedValue());
        else if (line.name == QLatin1String("DUE"))
            due = dayOf(line);
        else if (line.name == QLatin1String("DTSTART"))
            start = dayOf(line);
        else if (line.name == QLatin1String("CATEGORIES") && todo.category.isEmpty()) {
            // A memo has one group, so the first category that is not blank is taken, and later
            // CATEGORIES lines are skipped once it is set.
            for (const QString& category : exchange::listParts(line.decodedValue())) {
                if (!category.trimmed().isEmpty()) {
                    todo.category = category.trimmed();
                    break;
                }
            }
        }
    }
    if (!found)
        return refuse(QStringLiteral("不是任务（没有 VTODO）"));
    if (todo.uid.isEmpty())
        return refuse(QStringLiteral("任务没有 UID"));
    // The due day wins over the start day, which also steps in when DUE could not be read. With
    // neither, the date is set to empty.
    todo.memo[kDate] = due.isEmpty() ? start : due;
    return todo;
}

} // namespace jnh::sync
