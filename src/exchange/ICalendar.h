#pragma once

#include "exchange/Records.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace jnh::exchange {

// Memos from an iCalendar file's VEVENT and VTODO entries: 标题 from SUMMARY, 内容 from DESCRIPTION,
// 日期 from DTSTART (a to-do's DUE first). A time in UTC or in a named zone is taken to this machine's
// zone first; a floating time or a date is taken as written. ExchangeError when there is no calendar.
ReadResult readICalendar(const QString& text, const QString& fileName);

// A calendar written piece by piece: its start, an all-day VEVENT for each memo (keys for their UIDs,
// stamped `now`), its end.
QString iCalendarStart();
QString iCalendarEvents(const std::vector<std::pair<qint64, Record>>& memos, const QDateTime& now);
QString iCalendarEnd();

} // namespace jnh::exchange
