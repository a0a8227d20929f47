/*
 * Keeps small window settings under one key each in machineSettings(), reached through static
 * methods that hold no state. Getters for the folder, numbers and calendar check what they find
 * and fall back to a default, so a damaged entry does no harm. Of the setters, the one for
 * reminder days limits its value before storing it.
 */
#include "window/Preferences.h"

#include "session/FilePreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <array>

namespace jnh::app {

QString Preferences::lastFolder(const QString& kind)
{
    const QString folder = machineSettings()->value(QStringLiteral("folders/") + kind).toString();
    // isDir() also turns down a path that has since become a plain file.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void Preferences::setLastFolder(const QString& kind, const QString& folder)
{
    machineSettings()->setValue(QStringLiteral("folders/") + kind, folder);
}

int Preferences::idleLockMinutes()
{
    bool ok = false;
    const int minutes = machineSettings()->value(QStringLiteral("lock/idleMinutes"), 10).toInt(&ok);
    // Text that is no number and negative values give 10, but 0 passes.
    return ok && minutes >= 0 ? minutes : 10;
}

void Preferences::setIdleLockMinutes(int minutes)
{
    machineSettings()->setValue(QStringLiteral("lock/idleMinutes"), minutes);
}

int Preferences::reminderDays()
{
    bool ok = false;
    const int days = machineSettings()->value(QStringLiteral("reminders/days"), 7).toInt(&ok);
    // Out of range means the default, not the nearest bound: a stored 400 reads as 7, while
    // setReminderDays(400) stores 366.
    return ok && days >= 1 && days <= 366 ? days : 7;
}

void Preferences::setReminderDays(int days)
{
    machineSettings()->setValue(QStringLiteral("reminders/days"), std::clamp(days, 1, 366));
}

namespace {

// Both directions use this one table, so a written name can be read back.
const std::array<std::pair<reminders::CalendarMode, QLatin1String>, 3> kCalendarNames = {{
    {reminders::CalendarMode::Both, QLatin1String("both")},
    {reminders::CalendarMode::Solar, QLatin1String("solar")},
    {reminders::CalendarMode::Lunar, QLatin1String("lunar")},
}};

} // namespace

reminders::CalendarMode Preferences::reminderCalendar()
{
    const QString name = machineSettings()->value(QStringLiteral("reminders/calendar")).toString();
    for (const auto& [mode, modeName] : kCalendarNames) {
        if (name == modeName)
            return mode;
    }
    return reminders::CalendarMode::Both;
}

void Preferences::setReminderCalendar(reminders::CalendarMode mode)
{
    for (const auto& [known, name] : kCalendarNames) {
        if (known == mode)
            machineSettings()->setValue(QStringLiteral("reminders/calendar"), QString(name));
    }
}

QDate Preferences::remindersQuietOn()
{
    // A missing or unreadable entry gives an invalid date, which equals no real day and so
    // silences nothing.
    return QDate::fromString(machineSettings()->value(QStringLiteral("reminders/quietOn")).toString(), Qt::ISODate);
}

void Preferences::setRemindersQuietOn(const QDate& day)
{
    machineSettings()->setValue(QStringLiteral("reminders/quietOn"), day.toString(Qt::ISODate));
}

} // namespace jnh::app
