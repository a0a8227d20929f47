#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

namespace jnh::calendar {
class LunarMonths;
}

namespace jnh::reminders {

// Which birthdays count: by the solar date, by the lunar date, or both.
enum class CalendarMode { Both, Solar, Lunar };

// A contact as the selection reads it: views of the stored texts, valid while it runs.
struct ContactEntry {
    qint64 key;
    QStringView name;
    QStringView birthday;
};

// A memo: its date as stored (yyyy-mm-dd) and its title.
struct MemoEntry {
    qint64 key;
    QStringView date;
    QStringView title;
};

struct Reminder {
    enum class Kind { Birthday, LunarBirthday, Memo };
    Kind kind;
    qint64 key;
    QDate date; // the day it falls on
    QString text;
};

// A birthday text as read for reminders: the analysis's yyyy-mm-dd, or a day without a year ("--12-18",
// "12-18"); year 0 when there is none.
struct BirthdayDay {
    int year;
    int month;
    int day;
};
std::optional<BirthdayDay> birthdayDayOf(QStringView text);

// Memos kept in the list this many days after their date.
inline constexpr int kMemoDaysKept = 7;

// What to remind of on `today`: birthdays (by `mode`) and memos from today to `daysAhead` days after
// it, and memos of the last kMemoDaysKept days; sorted by date. A birthday of 29 February counts on
// 28 February in years without one. Texts that are no date are left out.
std::vector<Reminder> selectReminders(std::span<const ContactEntry> contacts, std::span<const MemoEntry> memos,
                                      const QDate& today, int daysAhead, CalendarMode mode);
// The same with lunar months kept from one choice to the next.
std::vector<Reminder> selectReminders(std::span<const ContactEntry> contacts, std::span<const MemoEntry> memos,
                                      const QDate& today, int daysAhead, CalendarMode mode,
                                      calendar::LunarMonths& months);

} // namespace jnh::reminders
