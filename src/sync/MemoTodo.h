#pragma once

#include "exchange/LineFeeds.h"
#include "exchange/Records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace jnh::sync {

// A memo as a CalDAV task (a VTODO): 日期 as its due date, 标题 as SUMMARY, 内容 as DESCRIPTION, the
// memo's group as its category. A task due at a time of day has that time ("09:30") as the first line
// of 内容, as an import of a calendar file puts it.
struct Todo {
    QString uid;
    exchange::Record memo; // 日期 (yyyy-mm-dd, empty for a task due on no day), 标题, 内容
    QString category;      // the first of its categories; empty for none
    QStringList moreCategories = {};
    bool timed = false; // due at a time of day, which heads 内容
};

// The task as a whole iCalendar object, as it is put on the server. A memo without a date is a task
// due on no day; a category empty or "全部" is none. A timed task whose 内容 begins with a time is due
// at that time (in UTC), and the time is no part of its DESCRIPTION.
QString todoText(const Todo& todo, const QDateTime& now);

// The first task of an object a server sent: none, with why, when it holds no task or the task has
// no UID. A due time in UTC or in a zone is read on this machine's clock. `feeds` learns where each of
// the task's properties went.
std::optional<Todo> readTodo(const QString& text, QString* why = nullptr, exchange::LineFeeds* feeds = nullptr);

} // namespace jnh::sync
