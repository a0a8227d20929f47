#pragma once

#include "exchange/Records.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace jnh::sync {

// A memo as a CalDAV task (a VTODO): 日期 as its due date (a date value), 标题 as SUMMARY, 内容 as
// DESCRIPTION, the memo's group as its category.
struct Todo {
    QString uid;
    exchange::Record memo; // 日期 (yyyy-mm-dd, empty for a task due on no day), 标题, 内容
    QString category;      // the first of its categories; empty for none
};

// The task as a whole iCalendar object, as it is put on the server. A memo without a date is a task
// due on no day; a category empty or "全部" is none.
QString todoText(const Todo& todo, const QDateTime& now);

// The first task of an object a server sent: none, with why, when it holds no task or the task has
// no UID. A due time is read as its day (a time in UTC as this machine's day).
std::optional<Todo> readTodo(const QString& text, QString* why = nullptr);

} // namespace jnh::sync
