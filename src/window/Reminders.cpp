/*
 * Decides when the reminder window appears and supplies its contents. A debt flag, owed_, is set
 * at construction and at each date change; remindIfDue() settles it once the main window is
 * visible and both books are read, and until then the minute timer and remindIfOwed() try again.
 * The reminder window gets its entries through the select() callback, and its signals lead back to
 * the preferences and the main window.
 */
#include "window/Reminders.h"

#include "session/MainData.h"
#include "window/Preferences.h"

namespace jnh::app {

using reminders::CalendarMode;
using reminders::Reminder;

Reminders::Reminders(QWidget& mainWindow, MainData& data, ui::Effects& effects,
                     std::function<void(int book, qint64 key)> showRecord)
    : QObject(&mainWindow), mainWindow_(mainWindow), data_(data), effects_(effects),
      window_(new reminders::ReminderWindow(
          mainWindow, [this](int daysAhead, CalendarMode mode) { return select(daysAhead, mode); }))
{
    connect(window_, &reminders::ReminderWindow::reminderChosen, this,
            [showRecord = std::move(showRecord)](Reminder::Kind kind, qint64 key) {
                // The key belongs to one book, so the kind has to pick the book first.
                showRecord(kind == Reminder::Kind::Memo ? books::MemoBook : books::ContactBook, key);
            });
    connect(window_, &reminders::ReminderWindow::quietForToday, this,
            [this] { Preferences::setRemindersQuietOn(effects_.today()); });
    connect(window_, &reminders::ReminderWindow::defaultsChosen, this, [](int daysAhead, CalendarMode mode) {
        Preferences::setReminderDays(daysAhead);
        Preferences::setReminderCalendar(mode);
    });
    // Polling each minute notices midnight at most about a minute late while the event loop runs.
    dateTimer_.setInterval(60 * 1000);
    connect(&dateTimer_, &QTimer::timeout, this, &Reminders::followDate);
    dateTimer_.start();
}

void Reminders::remindIfOwed()
{
    if (owed_)
        remindIfDue();
}

void Reminders::followDate()
{
    const QDate today = effects_.today();
    // remindedOn_ changes when a reminder is settled, so a day that could not be settled yet comes
    // through here again at the next tick.
    if (today == remindedOn_)
        return;
    mainWindow_.update(); // the caption shows the new date
    // Set before the attempt: if the window is hidden now, the debt stays for remindIfOwed().
    owed_ = true;
    remindIfDue();
}

void Reminders::remindIfDue()
{
    // A locked or hidden window reminds when it is shown again, and a start reminds once the
    // books it looks in are read behind the window.
    if (!mainWindow_.isVisible() || !data_.isOpen() || !data_.isBookRead(books::ContactBook)
        || !data_.isBookRead(books::MemoBook))
        return;
    const QDate today = effects_.today();
    // The day counts as settled even when it is quiet or has nothing to show; otherwise each tick
    // would start over.
    owed_ = false;
    remindedOn_ = today;
    if (Preferences::remindersQuietOn() == today)
        return;
    window_->setChoices(Preferences::reminderDays(), Preferences::reminderCalendar());
    if (window_->refresh() > 0)
        window_->showBy(mainWindow_, false);
    else
        window_->hide();
}

void Reminders::open()
{
    // A window already on screen keeps the choices made in it; its entries are still refreshed
    // below.
    if (!window_->isVisible())
        window_->setChoices(Preferences::reminderDays(), Preferences::reminderCalendar());
    window_->refresh();
    window_->showBy(mainWindow_, true);
}

namespace {

// Every record of a book as an entry of its key and two of its stored texts, whatever the view.
template <class Entry>
std::vector<Entry> entriesOf(const store::TableCursor& book, const QString& first, const QString& second)
{
    const store::RowStore& rows = book.storedRows();
    const int a = book.columnIndex(first);
    const int b = book.columnIndex(second);
    std::vector<Entry> entries;
    entries.reserve(std::size_t(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        // Rows marked deleted are still in the store and must be skipped, so the reserved size is
        // an upper bound.
        if (!rows.isDeleted(row))
            entries.push_back({rows.key(row), rows.storedText(row, a), rows.storedText(row, b)});
    }
    return entries;
}

} // namespace

std::vector<Reminder> Reminders::select(int daysAhead, CalendarMode mode) const
{
    if (!data_.isOpen())
        return {};
    // open() does not wait for the books as remindIfDue() does, so they are read here before their
    // records are used.
    data_.readBook(books::ContactBook);
    data_.readBook(books::MemoBook);
    const auto contacts = entriesOf<reminders::ContactEntry>(data_.book(books::ContactBook).records,
                                                             QStringLiteral("姓名"), QStringLiteral("生日"));
    const auto memos = entriesOf<reminders::MemoEntry>(data_.book(books::MemoBook).records, QStringLiteral("日期"),
                                                       QStringLiteral("标题"));
    return reminders::selectReminders(contacts, memos, effects_.today(), daysAhead, mode, lunarMonths_);
}

} // namespace jnh::app
