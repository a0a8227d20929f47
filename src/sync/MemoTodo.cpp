#include "sync/MemoTodo.h"

#include "exchange/ContentLines.h"
#include "exchange/ICalendar.h"
#include "store/engine/Schema.h"
#include "sync/SyncBook.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace jnh::sync {

namespace {

const QString kDate = QStringLiteral("日期");
const QString kTitle = QStringLiteral("标题");
const QString kContent = QStringLiteral("内容");

const QString kTimeForm = QStringLiteral("HH:mm");

} // namespace

QString todoText(const Todo& todo, const QDateTime& now)
{
    QString out = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//jinnanghe//sync//ZH\r\nBEGIN:VTODO\r\n");
    exchange::appendFoldedLine(out, u"UID", exchange::escapeValue(todo.uid));
    exchange::appendFoldedLine(out, u"DTSTAMP", now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    QString content = todo.memo.value(kContent);
    const QDate due = QDate::fromString(todo.memo.value(kDate), Qt::ISODate);
    // A memo not marked as timed keeps a leading "09:30" as plain text. When the first line is no
    // time, the QTime is invalid and the task falls to the whole-day branch with 内容 intact.
    const QTime time = todo.timed ? QTime::fromString(content.section(QLatin1Char('\n'), 0, 0), kTimeForm) : QTime();
    if (due.isValid() && time.isValid()) {
        // The memo's date and time are local, so the UTC day may differ: on a machine at UTC+8,
        // 2024-05-01 with "07:30" becomes 20240430T233000Z.
        const QDateTime at = QDateTime(due, time).toUTC();
        exchange::appendFoldedLine(out, u"DUE", at.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
        // Without this cut, readTodo() would put the time in front of a description that already
        // has it, and 内容 would hold it twice.
        content = content.section(QLatin1Char('\n'), 1);
    } else if (due.isValid()) {
        exchange::appendFoldedLine(out, u"DUE;VALUE=DATE", due.toString(QStringLiteral("yyyyMMdd")));
    }
    exchange::appendFoldedLine(out, u"SUMMARY", exchange::escapeValue(todo.memo.value(kTitle)));
    if (!content.isEmpty())
        exchange::appendFoldedLine(out, u"DESCRIPTION", exchange::escapeValue(content));
    if (const QString categories = categoriesValue(todo.category, todo.moreCategories); !categories.isEmpty())
        exchange::appendFoldedLine(out, u"CATEGORIES", categories);
    out += QStringLiteral("END:VTODO\r\nEND:VCALENDAR\r\n");
    return out;
}

std::optional<Todo> readTodo(const QString& text, QString* why, exchange::LineFeeds* feeds)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const std::vector<exchange::ContentLine> lines = exchange::parseContentLines(text);
    Todo todo;
    // These point into `lines`, which must stay unchanged until the date is read below.
    const exchange::ContentLine* due = nullptr;
    const exchange::ContentLine* start = nullptr;
    QString description;
    exchange::LineFeeds found;
    const auto feed = [&found](const exchange::ContentLine& line, const QString& column) {
        found.push_back({line.lineNumber, column, {}});
    };
    int depth = 0; // inside the task: components nested in it (alarms) are not the task's
    bool inTask = false;
    for (const exchange::ContentLine& line : lines) {
        const QString value = line.value.trimmed().toUpper();
        // The depth runs 1 at BEGIN:VTODO, 2 inside a VALARM, 1 after its END and 0 at END:VTODO,
        // which ends the loop. An alarm's DESCRIPTION therefore never replaces the task's, and a
        // second task is not reached.
        if (line.name == QLatin1String("BEGIN")) {
            if (inTask)
                ++depth;
            else if (value == QLatin1String("VTODO")) {
                inTask = true;
                depth = 1;
            }
            continue;
        }
        if (line.name == QLatin1String("END")) {
            if (inTask && --depth == 0)
                break;
            continue;
        }
        if (!inTask || depth != 1)
            continue;
        if (line.name == QLatin1String("UID")) {
            todo.uid = exchange::unescapeValue(line.value).trimmed();
        } else if (line.name == QLatin1String("SUMMARY")) {
            todo.memo[kTitle] = exchange::unescapeValue(line.decodedValue());
            feed(line, kTitle);
        } else if (line.name == QLatin1String("DESCRIPTION")) {
            description = exchange::unescapeValue(line.decodedValue());
            feed(line, kContent);
        } else if (line.name == QLatin1String("DUE")) {
            due = &line;
        } else if (line.name == QLatin1String("DTSTART")) {
            start = &line;
        } else if (line.name == QLatin1String("CATEGORIES") && todo.category.isEmpty()) {
            // Blank parts are passed over: " ,工作,家" gives 工作. If a line has nothing but blanks,
            // the category stays empty and the next CATEGORIES line is tried.
            for (const QString& category : exchange::listParts(line.decodedValue())) {
                if (!category.trimmed().isEmpty()) {
                    todo.category = category.trimmed();
                    feed(line, store::kGroupColumn);
                    break;
                }
            }
        }
    }
    if (!inTask)
        return refuse(QStringLiteral("不是任务（没有 VTODO）"));
    if (todo.uid.isEmpty())
        return refuse(QStringLiteral("任务没有 UID"));
    // Chosen after the loop, so DUE wins over DTSTART whichever comes first in the text.
    const exchange::ContentLine* dateLine = due ? due : start;
    const std::optional<exchange::LocalMoment> moment = dateLine ? exchange::localMomentOf(*dateLine, lines)
                                                                 : std::nullopt;
    todo.memo[kDate] = moment ? moment->date.toString(Qt::ISODate) : QString();
    QString content = description;
    if (moment) {
        feed(*dateLine, kDate);
        if (moment->time) {
            const QString time = moment->time->toString(kTimeForm);
            todo.timed = true;
            content = description.isEmpty() ? time : time + QLatin1Char('\n') + description;
            // 内容 can thus have two sources, the description's line and the date's; this entry
            // carries the time as the date line's share of it.
            found.push_back({dateLine->lineNumber, kContent, time});
        }
    }
    todo.memo[kContent] = content;
    // Handed over on success alone; a refused text leaves the caller's `feeds` untouched.
    if (feeds)
        *feeds = std::move(found);
    return todo;
}

} // namespace jnh::sync
