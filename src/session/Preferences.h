#pragma once

#include "session/FirstPage.h"
#include "reminders/ReminderSelection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace jnh::app {

// What this machine remembers for its user, outside the data file: the user's configuration folder
// (QSettings). Never a password.
class Preferences {
public:
    // The user name last used with the data file at `dataPath` on this machine; empty if none.
    static QString lastUserName(const QString& dataPath);
    static void setLastUserName(const QString& dataPath, const QString& userName);
    // The names of the recovery files beside the data file at `dataPath` that a start has told of.
    static QStringList toldRecoveryFiles(const QString& dataPath);
    static void setToldRecoveryFiles(const QString& dataPath, const QStringList& names);
    // The key of the record a book (0 to 3) of the data file at `dataPath` showed when the window last
    // closed here; none when none was kept. The file's own pointer is a row, which a re-sorted book
    // no longer agrees with.
    static std::optional<qint64> currentRecordKey(const QString& dataPath, int book);
    static void setCurrentRecordKey(const QString& dataPath, int book, std::optional<qint64> key);
    // The page of the data file at `dataPath` that the window showed when it last closed here; none
    // when none was kept or what is kept is not a page.
    static std::optional<FirstPage> firstPage(const QString& dataPath);
    static void setFirstPage(const QString& dataPath, const FirstPage& page);
    static void forgetFirstPage(const QString& dataPath);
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
