/*
 * Turns an iCalendar file into memo entries and writes memos back as all-day events. Reading takes
 * two passes over the unfolded lines: the first collects the zones that the file defines, the
 * second gathers the properties of each VEVENT or VTODO and builds its entry when the matching END
 * arrives. The zones have to come first because a date may name a zone that is defined further
 * down. Dates go through one conversion, which brings UTC and zoned times to this machine's clock
 * and leaves dates and floating times alone. The writer makes only pieces of text, which the
 * caller must join as start, events, end.
 */
#include "exchange/ICalendar.h"

#include "exchange/ContentLines.h"
#include "exchange/ExchangeError.h"
#include "exchange/TextDecoding.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <limits>
#include <optional>

namespace jnh::exchange {

namespace {

// The zones a file may name: a known zone id, a Windows name, or one the file defines itself. A TZID
// is never used as a path: only ids the system lists are looked up.
class Zones {
public:
    // A second definition under the same id replaces the first.
    void define(const QString& id, int offsetSeconds) { defined_.insert(id, offsetSeconds); }

    // The system's own zones are asked first, since they know daylight saving; the file's
    // definition is a single fixed offset and serves only for ids that the system cannot resolve.
    std::optional<QTimeZone> named(const QString& id) const
    {
        const QByteArray iana = id.trimmed().toUtf8();
        if (QTimeZone::isTimeZoneIdAvailable(iana))
            return QTimeZone(iana);
        const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(iana);
        if (!windows.isEmpty() && QTimeZone::isTimeZoneIdAvailable(windows))
            return QTimeZone(windows);
        if (defined_.contains(id))
            return QTimeZone(defined_.value(id));
        // momentOf answers this with the time as written and marks the moment as unknownZone.
        return std::nullopt;
    }

private:
    QHash<QString, int> defined_; // a VTIMEZONE's id to its standard offset
};

// "+0800", "-0530", "+013000": seconds east of UTC.
std::optional<int> offsetSeconds(const QString& text)
{
    // The seconds are optional; when they are missing, the fourth capture is empty and toInt makes
    // it 0.
    static const QRegularExpression form(QStringLiteral("^([+-])(\\d{2})(\\d{2})(\\d{2})?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // "-0530" gives 5 * 3600 + 30 * 60 = 19800, returned as -19800.
    const int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60 + m.captured(4).toInt();
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

// A DTSTART, DTEND or DUE on this machine's calendar and clock: the time is missing for a date.
struct Moment {
    QDate date;
    std::optional<QTime> time;
    // Set when a TZID could not be resolved; readICalendar counts such entries in its notes.
    bool unknownZone = false;
};

// Nothing is returned for a value of another form and for an impossible day or time, such as
// 20240230. Callers must therefore tell "no moment" from a moment without a time, which is a plain
// date.
std::optional<Moment> momentOf(const ContentLine& line, const Zones& zones)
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
        return Moment{date, std::nullopt}; // a date: as written
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    // The day is taken after the conversion, because it can change: on a machine at UTC+8,
    // 20240101T200000Z becomes 2024-01-02, 04:00.
    const auto local = [](const QDateTime& moment) {
        const QDateTime here = moment.toLocalTime();
        return Moment{here.date(), here.time()};
    };
    // A trailing Z settles the matter, so a TZID on the same line is not looked at.
    if (!m.captured(7).isEmpty())
        return local(QDateTime(date, time, Qt::UTC));
    const QStringList zone = line.parameter(QStringLiteral("TZID"));
    if (!zone.isEmpty()) {
        if (const std::optional<QTimeZone> named = zones.named(zone.front()))
            return local(QDateTime(date, time, *named));
        return Moment{date, time, true}; // a zone we cannot know: as written
    }
    return Moment{date, time}; // a floating time: as written
}

// The zones the file defines: each VTIMEZONE's id with the offset of its STANDARD part (else its first).
Zones zonesOf(const std::vector<ContentLine>& lines)
{
    Zones zones;
    QString id;
    // A zone's offsets: its STANDARD part's, else the first met; kMissing for none.
    constexpr int kMissing = std::numeric_limits<int>::min();
    // Zero is a real offset (UTC itself), so "none met yet" needs a value that no offset can take.
    int standard = kMissing;
    int first = kMissing;
    QStringList open;
    for (const ContentLine& line : lines) {
        const QString value = line.value.trimmed().toUpper();
        if (line.name == QLatin1String("BEGIN")) {
            open << value;
            if (value == QLatin1String("VTIMEZONE")) {
                id.clear();
                standard = kMissing;
                first = kMissing;
            }
        } else if (line.name == QLatin1String("END")) {
            // A stray END must not pop an empty list.
            if (!open.isEmpty())
                open.removeLast();
            // The zone is stored only at its END, when its id and offsets are all known, in
            // whatever order they came. A zone without an id or without a readable offset is left
            // undefined.
            if (value == QLatin1String("VTIMEZONE") && !id.isEmpty() && first != kMissing)
                zones.define(id, standard != kMissing ? standard : first);
        } else if (open.contains(QStringLiteral("VTIMEZONE"))) {
            // The id counts only directly inside VTIMEZONE, while the offsets are accepted in its
            // nested parts too. Calling last() is allowed here because the list is known to
            // contain VTIMEZONE.
            if (line.name == QLatin1String("TZID") && open.last() == QLatin1String("VTIMEZONE"))
                id = unescapeValue(line.value).trimmed();
            else if (line.name == QLatin1String("TZOFFSETTO")) {
                const std::optional<int> offset = offsetSeconds(line.value);
                // The first offset met is the fallback, and the first STANDARD one wins over it:
                // DAYLIGHT -0400 followed by STANDARD -0500 defines the zone as -18000 seconds.
                if (offset && first == kMissing)
                    first = *offset;
                if (offset && open.last() == QLatin1String("STANDARD") && standard == kMissing)
                    standard = *offset;
            }
        }
    }
    return zones;
}

// "12:00" or "12:00–12:30": the memo's time of day, where the entry has one.
QString timeText(const Moment& from, const std::optional<Moment>& to)
{
    if (!from.time)
        return {};
    const QString start = from.time->toString(QStringLiteral("HH:mm"));
    // An end equal to the start adds nothing, and an end that is only a date has no time to show.
    if (!to || !to->time || (to->date == from.date && to->time == from.time))
        return start;
    const QString end = to->time->toString(QStringLiteral("HH:mm"));
    // An end on another day carries its date, as in "22:00–2024-05-18 02:00".
    return to->date == from.date ? start + QChar(u'–') + end
                                 : start + QChar(u'–') + to->date.toString(Qt::ISODate) + QLatin1Char(' ') + end;
}

// DURATION's weeks, days, hours, minutes and seconds ("PT30M", "P1DT2H"); nothing for another form.
std::optional<qint64> durationSeconds(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\+?P(?:(\\d+)W)?(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?)?$"));
    const auto m = form.match(text.trimmed().toUpper());
    if (!m.hasMatch())
        return std::nullopt;
    // Absent parts are empty captures and count as 0: "P1DT2H" gives 86400 + 7200 = 93600.
    return m.captured(1).toLongLong() * 604800 + m.captured(2).toLongLong() * 86400 + m.captured(3).toLongLong() * 3600
        + m.captured(4).toLongLong() * 60 + m.captured(5).toLongLong();
}

QString utcStamp(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

ReadResult readICalendar(const QString& text, const QString& fileName)
{
    // Going back to bytes lets both overloads share one path, and UTF-8 can carry whatever the
    // text holds.
    return readICalendar(text.toUtf8(), fileName);
}

ReadResult readICalendar(const QByteArray& bytes, const QString& fileName)
{
    const std::vector<ContentLine> lines = parseContentLines(bytes, fileName);
    const Zones zones = zonesOf(lines);
    ReadResult result;
    bool sawCalendar = false;
    // A stack of names, so that properties of a nested VALARM are not taken for those of the event
    // around it.
    QStringList open; // the components we are in
    int entryLine = 0;
    QString summary;
    QString description;
    std::optional<ContentLine> start;
    std::optional<ContentLine> end;
    std::optional<ContentLine> due;
    QString duration;
    for (const ContentLine& line : lines) {
        // Upper case is for comparing component names only; texts are read from the line itself
        // further down.
        const QString value = line.value.trimmed().toUpper();
        if (line.name == QLatin1String("BEGIN")) {
            open << value;
            if (value == QLatin1String("VCALENDAR"))
                sawCalendar = true;
            // Everything gathered for the entry before is cleared here; otherwise an event without
            // a DTEND, say, would inherit its neighbour's.
            if (value == QLatin1String("VEVENT") || value == QLatin1String("VTODO")) {
                entryLine = line.lineNumber;
                summary.clear();
                description.clear();
                duration.clear();
                start.reset();
                end.reset();
                due.reset();
            }
            continue;
        }
        if (line.name == QLatin1String("END")) {
            if (!open.isEmpty())
                open.removeLast();
            if (value != QLatin1String("VEVENT") && value != QLatin1String("VTODO"))
                continue;
            // A DUE wins even when the to-do also has a DTSTART. The entry is refused when it has
            // neither, and also when the chosen one is unreadable: there is no falling back from a
            // bad DUE to the DTSTART.
            const std::optional<ContentLine>& dateLine = due ? due : start;
            if (!dateLine) {
                result.unreadable.push_back({entryLine, QStringLiteral("没有日期（DTSTART 或 DUE）")});
                continue;
            }
            const std::optional<Moment> moment = momentOf(*dateLine, zones);
            if (!moment) {
                result.unreadable.push_back(
                    {dateLine->lineNumber, QStringLiteral("日期“%1”无法识别").arg(dateLine->value.trimmed())});
                continue;
            }
            std::optional<Moment> until;
            // A memo dated by its DUE gets no end time. DTEND comes before DURATION, and an
            // unreadable DTEND just leaves the start time on its own.
            if (!due && end)
                until = momentOf(*end, zones);
            else if (!due && moment->time && !duration.isEmpty()) {
                if (const std::optional<qint64> seconds = durationSeconds(duration)) {
                    // The moment is already on the local clock, so the sum is made there; it may
                    // pass midnight: 23:30 and PT1H end at 00:30 on the next day.
                    const QDateTime to = QDateTime(moment->date, *moment->time).addSecs(*seconds);
                    until = Moment{to.date(), to.time()};
                }
            }
            // Counted once per entry, even when both its start and its end have unknown zones.
            if (moment->unknownZone || (until && until->unknownZone))
                ++result.notes.unknownZones;
            Entry memo;
            memo.line = entryLine;
            memo.values[QStringLiteral("日期")] = moment->date.toString(Qt::ISODate);
            memo.values[QStringLiteral("标题")] = summary;
            const QString time = timeText(*moment, until);
            memo.values[QStringLiteral("内容")] = time.isEmpty() ? description
                : description.isEmpty()                          ? time
                                                                 : time + QLatin1Char('\n') + description;
            result.entries.push_back(std::move(memo));
            continue;
        }
        // Only an entry's own properties; a VALARM or VTIMEZONE inside has its own DTSTART.
        if (open.isEmpty() || (open.last() != QLatin1String("VEVENT") && open.last() != QLatin1String("VTODO")))
            continue;
        // Encoding is undone before escapes, as decodedValue leaves the escapes in place. When a
        // property is repeated, the last one counts.
        if (line.name == QLatin1String("SUMMARY"))
            summary = unescapeValue(line.decodedValue());
        else if (line.name == QLatin1String("DESCRIPTION"))
            description = withNewlines(unescapeValue(line.decodedValue()));
        else if (line.name == QLatin1String("DTSTART"))
            start = line;
        else if (line.name == QLatin1String("DTEND"))
            end = line;
        else if (line.name == QLatin1String("DURATION"))
            duration = line.value;
        else if (line.name == QLatin1String("DUE") && open.last() == QLatin1String("VTODO"))
            due = line;
    }
    // Tested only after the whole file is read. A calendar that holds no entries is no error and
    // gives an empty result.
    if (!sawCalendar)
        throw ExchangeError(QStringLiteral("文件“%1”不是 iCalendar 日历文件：没有 BEGIN:VCALENDAR。").arg(fileName));
    return result;
}

// The zones are gathered again from all the calendar's lines on each call, so the cost grows with
// the calendar. Whether the zone was unknown is not passed on.
std::optional<LocalMoment> localMomentOf(const ContentLine& line, const std::vector<ContentLine>& calendar)
{
    const std::optional<Moment> moment = momentOf(line, zonesOf(calendar));
    if (!moment)
        return std::nullopt;
    return LocalMoment{moment->date, moment->time};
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
        // A memo whose 日期 is not a valid ISO date has no day to stand on and is left out without
        // notice.
        if (!date.isValid())
            continue;
        out += QStringLiteral("BEGIN:VEVENT\r\n");
        // The UID depends on the key alone, so the same memo has the same UID in each export.
        appendFoldedLine(out, u"UID", QStringLiteral("memo-%1@jinnanghe").arg(key));
        appendFoldedLine(out, u"DTSTAMP", utcStamp(now));
        appendFoldedLine(out, u"DTSTART;VALUE=DATE", date.toString(QStringLiteral("yyyyMMdd")));
        // An all-day DTEND is exclusive, so it is the day after: a memo of 2024-12-31 ends at
        // 20250101.
        appendFoldedLine(out, u"DTEND;VALUE=DATE", date.addDays(1).toString(QStringLiteral("yyyyMMdd")));
        appendFoldedLine(out, u"SUMMARY", escapeValue(memo.value(QStringLiteral("标题"))));
        if (!memo.value(QStringLiteral("内容")).isEmpty())
            appendFoldedLine(out, u"DESCRIPTION", escapeValue(memo.value(QStringLiteral("内容"))));
        out += QStringLiteral("END:VEVENT\r\n");
    }
    return out;
}

} // namespace jnh::exchange
