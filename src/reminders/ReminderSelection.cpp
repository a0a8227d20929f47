#include "reminders/ReminderSelection.h"

#include "contacts/BirthdayAnalysis.h"
#include "calendar/LunarCalendar.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace jnh::reminders {

namespace {

// A number of one or two ASCII digits.
std::optional<int> smallNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 2)
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A date as the file stores it, yyyy-mm-dd; read by hand, since a book holds a hundred thousand.
std::optional<QDate> storedDate(QStringView text)
{
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return std::nullopt;
    int parts[3] = {};
    const std::array<std::pair<int, int>, 3> places = {{{0, 4}, {5, 2}, {8, 2}}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (int at = places[i].first; at < places[i].first + places[i].second; ++at) {
            const QChar c = text[at];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            parts[i] = parts[i] * 10 + (c.unicode() - u'0');
        }
    }
    const QDate date(parts[0], parts[1], parts[2]);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// The birthday in `year`; 29 February on the 28th where the year has no 29th, so that the day is
// never missed and stays in its month.
QDate birthdayIn(int year, int month, int day)
{
    if (month == 2 && day == 29 && !QDate::isLeapYear(year))
        return QDate(year, 2, 28);
    return QDate(year, month, day);
}

QString whenWords(qint64 days)
{
    if (days == 0)
        return QStringLiteral("今天");
    if (days == 1)
        return QStringLiteral("明天");
    if (days == -1)
        return QStringLiteral("昨天");
    return days > 0 ? QStringLiteral("还有%1天").arg(days) : QStringLiteral("已过%1天").arg(-days);
}

// The first line of a text, trimmed; `none` when that is empty.
QString shownText(QStringView text, const QString& none)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QString line = (end < 0 ? text : text.first(end)).trimmed().toString();
    return line.isEmpty() ? none : line;
}

// Whether one text of ten characters sorts before another, inlined: it runs for every memo.
bool before(QStringView a, QStringView b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

class Selection {
public:
    Selection(const QDate& today, int daysAhead, calendar::LunarMonths& months)
        : today_(today), todayYear_(today.year()), end_(today.addDays(daysAhead)),
          firstMemoDay_(today.addDays(-kMemoDaysKept).toString(Qt::ISODate)), lastMemoDay_(end_.toString(Qt::ISODate)),
          months_(months)
    {
    }

    void addContact(const ContactEntry& contact, CalendarMode mode)
    {
        const std::optional<BirthdayDay> born = birthdayDayOf(contact.birthday);
        if (!born)
            return;
        if (mode != CalendarMode::Lunar)
            addSolarBirthday(contact, *born);
        if (mode != CalendarMode::Solar && born->year != 0)
            addLunarBirthday(contact, *born);
    }

    void addMemo(const MemoEntry& memo)
    {
        // Stored dates compare as texts in the order of their days: most memos are passed over
        // without being read.
        if (memo.date.size() != 10 || before(memo.date, firstMemoDay_) || before(lastMemoDay_, memo.date))
            return;
        const std::optional<QDate> date = storedDate(memo.date);
        if (!date)
            return;
        add(Reminder::Kind::Memo, memo.key, *date,
            QStringLiteral("备忘 %1 %2（%3）")
                .arg(date->toString(Qt::ISODate), shownText(memo.title, QStringLiteral("（无标题）")),
                     whenWords(today_.daysTo(*date))));
    }

    std::vector<Reminder> sorted()
    {
        // Within a day, by the characters' codes: a whole year of a large book is sorted in
        // milliseconds, where a collator would take seconds.
        std::sort(found_.begin(), found_.end(), [](const Reminder& a, const Reminder& b) {
            if (a.date != b.date)
                return a.date < b.date;
            if (a.kind != b.kind)
                return a.kind < b.kind;
            return a.text < b.text;
        });
        return std::move(found_);
    }

private:
    void addSolarBirthday(const ContactEntry& contact, const BirthdayDay& born)
    {
        const QDate next = nextSolarBirthday(born.month, born.day);
        if (next > end_)
            return;
        const int age = born.year != 0 ? next.year() - born.year : 0;
        if (age < 0)
            return; // not yet born
        QString when = chinese_.dayName(next.dayOfWeek()) + QStringLiteral("，") + whenWords(today_.daysTo(next));
        if (age > 0)
            when += QStringLiteral("，满%1周岁").arg(age);
        add(Reminder::Kind::Birthday, contact.key, next,
            QStringLiteral("%1 生日 %2月%3日（%4）").arg(name(contact)).arg(born.month).arg(born.day).arg(when));
    }

    void addLunarBirthday(const ContactEntry& contact, const BirthdayDay& bornOn)
    {
        const QDate born(bornOn.year, bornOn.month, bornOn.day);
        if (born > today_)
            return;
        const std::optional<calendar::LunarDate> lunar = months_.lunarDateOf(bornOn.year, born.toJulianDay());
        if (!lunar)
            return;
        const std::optional<QDate> next = nextLunarBirthday(*lunar);
        if (!next || *next > end_)
            return;
        const std::optional<calendar::LunarDate> on = months_.lunarDateOf(*next);
        if (!on)
            return;
        add(Reminder::Kind::LunarBirthday, contact.key, *next,
            QStringLiteral("%1 农历生日 %2%3（公历 %4，%5）")
                .arg(name(contact), on->monthName(), on->dayName(), next->toString(Qt::ISODate),
                     whenWords(today_.daysTo(*next))));
    }

    // The next birthday depends only on the month and day: found once for each.
    QDate nextSolarBirthday(int month, int day)
    {
        QDate& known = nextSolar_[std::size_t(month * 32 + day)];
        if (known.isNull()) {
            known = birthdayIn(todayYear_, month, day);
            if (known < today_)
                known = birthdayIn(todayYear_ + 1, month, day);
        }
        return known;
    }

    // The next lunar birthday depends only on the lunar month, leap or not, and day of birth:
    // found once for each of those.
    std::optional<QDate> nextLunarBirthday(const calendar::LunarDate& born)
    {
        if (born.month < 1 || born.month > 12 || born.day < 1 || born.day > 30)
            return std::nullopt;
        const std::size_t slot = std::size_t(((born.month - 1) * 2 + (born.leapMonth ? 1 : 0)) * 31 + born.day);
        std::optional<std::optional<QDate>>& known = nextLunar_[slot];
        if (!known)
            known = months_.nextBirthday(born, today_);
        return *known;
    }

    static QString name(const ContactEntry& contact) { return shownText(contact.name, QStringLiteral("（无姓名）")); }

    void add(Reminder::Kind kind, qint64 key, const QDate& date, QString text)
    {
        found_.push_back({kind, key, date, std::move(text)});
    }

    QDate today_;
    int todayYear_;
    QDate end_;
    QString firstMemoDay_;
    QString lastMemoDay_;
    QLocale chinese_{QLocale::Chinese, QLocale::China};
    calendar::LunarMonths& months_;
    std::array<QDate, 13 * 32> nextSolar_{};
    std::array<std::optional<std::optional<QDate>>, 12 * 2 * 31> nextLunar_{};
    std::vector<Reminder> found_;
};

} // namespace

std::optional<BirthdayDay> birthdayDayOf(QStringView text)
{
    if (const std::optional<contacts::BirthdayFields> date = contacts::birthdayFields(text))
        return BirthdayDay{date->year, date->month, date->day};
    // A day without a year: "--12-18" (vCard's form) or "12-18".
    QStringView rest = text.trimmed();
    if (rest.startsWith(QLatin1String("--")))
        rest = rest.sliced(2);
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    const std::optional<int> month = smallNumber(rest.first(dash));
    const std::optional<int> day = smallNumber(rest.sliced(dash + 1));
    // Any day a leap year has.
    if (!month || !day || !QDate(2000, *month, *day).isValid())
        return std::nullopt;
    return BirthdayDay{0, *month, *day};
}

std::vector<Reminder> selectReminders(std::span<const ContactEntry> contacts, std::span<const MemoEntry> memos,
                                      const QDate& today, int daysAhead, CalendarMode mode)
{
    calendar::LunarMonths months;
    return selectReminders(contacts, memos, today, daysAhead, mode, months);
}

std::vector<Reminder> selectReminders(std::span<const ContactEntry> contacts, std::span<const MemoEntry> memos,
                                      const QDate& today, int daysAhead, CalendarMode mode,
                                      calendar::LunarMonths& months)
{
    if (!today.isValid())
        return {};
    Selection selection(today, std::max(daysAhead, 0), months);
    // A book's texts lie far apart in memory: each is asked for a few records before it is read.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (i + ahead < contacts.size())
            __builtin_prefetch(contacts[i + ahead].birthday.data());
        selection.addContact(contacts[i], mode);
    }
    for (std::size_t i = 0; i < memos.size(); ++i) {
        if (i + ahead < memos.size())
            __builtin_prefetch(memos[i + ahead].date.data());
        selection.addMemo(memos[i]);
    }
    return selection.sorted();
}

} // namespace jnh::reminders
