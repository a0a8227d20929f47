#pragma once

#include "reminders/ReminderSelection.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QListView;
class QPushButton;

namespace jnh::reminders {

class ReminderLines;

// "提醒": the coming birthdays and the due memos, a line each. Not modal and shown without taking the
// keyboard from where the user is typing; a line chosen (double-click or Enter) asks for its record.
// Its range and calendar choices serve as a birthday book; "设为默认" keeps them for the reminders.
class ReminderWindow : public QDialog {
    Q_OBJECT

public:
    using Select = std::function<std::vector<Reminder>(int daysAhead, CalendarMode mode)>;

    ReminderWindow(QWidget& mainWindow, Select select);

    // The range (7, 30 and 365 are offered; any other count is added) and calendar shown.
    void setChoices(int daysAhead, CalendarMode mode);
    int daysAhead() const;
    CalendarMode mode() const;

    // Lists what the choices give now; the number of reminders listed.
    int refresh();
    // Shows it in the main window's lower right corner, on top where the main window is; without
    // taking the keyboard unless asked to.
    void showBy(const QWidget& mainWindow, bool takeFocus);

Q_SIGNALS:
    void reminderChosen(jnh::reminders::Reminder::Kind kind, qint64 key);
    void quietForToday();
    void defaultsChosen(int daysAhead, jnh::reminders::CalendarMode mode);

private:
    Select select_;
    QListView* ListBox_tx;
    ReminderLines* lines_;
    QComboBox* ComboBox_txfw;
    QComboBox* ComboBox_txfs;
    QPushButton* Button_txmr;
    QPushButton* Button_txbztx;
    QPushButton* Button_txgb;
};

} // namespace jnh::reminders
