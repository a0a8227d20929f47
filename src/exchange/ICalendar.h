#pragma once

#include "exchange/ContentLines.h"
#include "exchange/Records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace jnh::exchange {

// Memos from an iCalendar file's VEVENT and VTODO entries: 标题 from SUMMARY, 内容 from DESCRIPTION,
// 日期 from DTSTART (a to-do's DUE first). A time in UTC or in a named zone is taken to this machine's
// zone first; a floating time or a date is taken as written, and so is a time in a zone that is neither
// a known zone id (or a Windows name for one) nor defined by the file's own VTIMEZONE (counted in the
// notes). A time of day begins 内容 ("12:00–12:30"). ExchangeError when there is no calendar.
ReadResult readICalendar(const QByteArray& bytes, const QString& fileName);
ReadResult readICalendar(const QString& text, const QString& fileName);

// A DTSTART, DTEND or DUE of a calendar's lines as this machine's day and, unless it is a date, time
// of day: a time in UTC or in a zone (known, or defined by the calendar) taken to this machine's zone
// first, a floating time as written. None for a value that names no day.
struct LocalMoment {
    QDate date;
    std::optional<QTime> time;
};
std::optional<LocalMoment> localMomentOf(const ContentLine& line, const std::vector<ContentLine>& calendar);

// A calendar written piece by piece: its start, an all-day VEVENT for each memo (keys for their UIDs,
// stamped `now`), its end.
QString iCalendarStart();
QString iCalendarEvents(const std::vector<std::pair<qint64, Record>>& memos, const QDateTime& now);
QString iCalendarEnd();

} // namespace jnh::exchange
