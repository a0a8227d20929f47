#pragma once

#include "calendar/LunarCalendar.h"
#include "reminders/ReminderWindow.h"
#include "ui/Effects.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace jnh::app {

class MainData;

// When to remind and of what: the coming birthdays of the address book and the due memos, read from
// the books as they are, in the reminder window. It reminds once the main window is shown and again
// whenever the date changes, unless there is nothing to say or "今天不再提醒" was chosen today.
class Reminders : public QObject {
    Q_OBJECT

public:
    // `showRecord` makes a book's record current in the main window.
    Reminders(QWidget& mainWindow, MainData& data, ui::Effects& effects,
              std::function<void(int book, qint64 key)> showRecord);

    // The main window was shown, or a book read behind it: a reminder still owed is given now if
    // the books it looks in are there.
    void remindIfOwed();
    // Looks at the date (the timer does, every minute): a new day reminds again.
    void followDate();
    // "生日提醒…": the window at once, with the keyboard, whether or not there is anything in it.
    void open();

    reminders::ReminderWindow* window() const { return window_; }
    std::vector<reminders::Reminder> select(int daysAhead, reminders::CalendarMode mode) const;

private:
    void remindIfDue();

    QWidget& mainWindow_;
    MainData& data_;
    ui::Effects& effects_;
    reminders::ReminderWindow* window_;
    mutable calendar::LunarMonths lunarMonths_; // kept: finding a year's months takes ICU's astronomy
    QTimer dateTimer_;
    QDate remindedOn_;
    bool owed_ = true; // the first showing reminds
};

} // namespace jnh::app
