#pragma once

#include "reminders/ReminderSelection.h"

#include <QDate>
#include <QString>

namespace jnh::app {

// What this machine remembers of its user's window: folders, the idle lock and the reminders.
class Preferences {
public:
    // The folder a kind of file dialog ("import", "export", "exportFolder") last read or wrote in;
    // the home folder at first and when that folder is gone.
    static QString lastFolder(const QString& kind);
    static void setLastFolder(const QString& kind, const QString& folder);
    // Minutes without input before a window with a password locks itself; 0: never. 10 at first.
    static int idleLockMinutes();
    static void setIdleLockMinutes(int minutes);
    // The reminders: birthdays and memos this many days ahead (1 to 366; 7 at first), birthdays by
    // which calendar (both at first), and the day "今天不再提醒" was last chosen.
    static int reminderDays();
    static void setReminderDays(int days);
    static reminders::CalendarMode reminderCalendar();
    static void setReminderCalendar(reminders::CalendarMode mode);
    static QDate remindersQuietOn();
    static void setRemindersQuietOn(const QDate& day);
};

} // namespace jnh::app
