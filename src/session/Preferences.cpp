/*
 * Keeps per-user values in an INI file through QSettings, with no state held in the class. Values
 * that belong to one data file go under a group derived from its path; folders, the idle lock and
 * the reminders are shared by all data files. Getters check what they read, since the text may be
 * missing or edited by hand, and fall back to a default or to none.
 */
#include "session/Preferences.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QDir>
#include <QSettings>

#include <algorithm>
#include <array>
#include <memory>

namespace jnh::app {

namespace {

// Each call makes a new object, which as a temporary lives to the end of the caller's statement
// and writes its changes out when destroyed. A group begun on one object does not carry over to
// the next, so the page functions hold on to theirs.
std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("jinnanghe"),
                                       QStringLiteral("jinnanghe"));
}

// One group per data file, named by a digest of its resolved path, so that no path is written out.
QString fileGroup(const QString& dataPath)
{
    const QFileInfo file(dataPath);
    // Only the folder is resolved, so a file reached through a linked folder gets the same group,
    // even before the file exists. canonicalFilePath is empty for a folder that does not exist;
    // the absolute path then serves.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString resolved = (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
    return QStringLiteral("file-")
        + QString::fromLatin1(QCryptographicHash::hash(resolved.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

QStringList Preferences::toldRecoveryFiles(const QString& dataPath)
{
    // An INI file gives a list of one name back as plain text; toStringList makes it a list again.
    return settings()->value(fileGroup(dataPath) + QStringLiteral("/recoveryTold")).toStringList();
}

void Preferences::setToldRecoveryFiles(const QString& dataPath, const QStringList& names)
{
    settings()->setValue(fileGroup(dataPath) + QStringLiteral("/recoveryTold"), names);
}

QString Preferences::lastFolder(const QString& kind)
{
    const QString folder = settings()->value(QStringLiteral("folders/") + kind).toString();
    // A folder that is gone is passed over, not erased, so it is used again once it is back.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void Preferences::setLastFolder(const QString& kind, const QString& folder)
{
    settings()->setValue(QStringLiteral("folders/") + kind, folder);
}

std::optional<qint64> Preferences::currentRecordKey(const QString& dataPath, int book)
{
    bool ok = false;
    // A missing entry fails the conversion just as bad text does, so no stored key stays distinct
    // from a stored key of 0.
    const qint64 key =
        settings()->value(fileGroup(dataPath) + QStringLiteral("/currentKey%1").arg(book)).toLongLong(&ok);
    return ok ? std::optional(key) : std::nullopt;
}

void Preferences::setCurrentRecordKey(const QString& dataPath, int book, std::optional<qint64> key)
{
    const QString name = fileGroup(dataPath) + QStringLiteral("/currentKey%1").arg(book);
    if (key)
        settings()->setValue(name, *key);
    else
        settings()->remove(name);
}

QString Preferences::lastUserName(const QString& dataPath)
{
    return settings()->value(fileGroup(dataPath) + QStringLiteral("/userName")).toString();
}

void Preferences::setLastUserName(const QString& dataPath, const QString& userName)
{
    settings()->setValue(fileGroup(dataPath) + QStringLiteral("/userName"), userName);
}

std::optional<FirstPage> Preferences::firstPage(const QString& dataPath)
{
    const auto stored = settings();
    stored->beginGroup(fileGroup(dataPath) + QStringLiteral("/firstPage"));
    FirstPage page;
    bool ok = true;
    // One missing or unreadable number clears ok for good, and the whole page is refused.
    const auto number = [&](const QString& name) {
        bool read = false;
        const int value = stored->value(name).toInt(&read);
        ok = ok && read;
        return value;
    };
    page.book = number(QStringLiteral("book"));
    page.pointer = number(QStringLiteral("pointer"));
    page.current = number(QStringLiteral("current"));
    page.storedSort = stored->value(QStringLiteral("sort")).toString();
    page.filterText = stored->value(QStringLiteral("filter")).toString();
    // An empty piece is no number: "12,,7" or a missing entry refuses the page too.
    for (const QString& key : stored->value(QStringLiteral("keys")).toString().split(QLatin1Char(','))) {
        bool read = false;
        page.keys.push_back(key.toLongLong(&read));
        ok = ok && read;
    }
    if (!ok || !page.isWellFormed())
        return std::nullopt;
    return page;
}

void Preferences::setFirstPage(const QString& dataPath, const FirstPage& page)
{
    // A view without a record gives no page; the older one is erased so that the next start does
    // not find it.
    if (!page.isWellFormed()) {
        forgetFirstPage(dataPath);
        return;
    }
    QStringList keys;
    for (qint64 key : page.keys)
        keys << QString::number(key);
    const auto stored = settings();
    stored->beginGroup(fileGroup(dataPath) + QStringLiteral("/firstPage"));
    stored->setValue(QStringLiteral("book"), page.book);
    stored->setValue(QStringLiteral("pointer"), page.pointer);
    stored->setValue(QStringLiteral("current"), page.current);
    stored->setValue(QStringLiteral("sort"), page.storedSort);
    stored->setValue(QStringLiteral("filter"), page.filterText);
    stored->setValue(QStringLiteral("keys"), keys.join(QLatin1Char(',')));
}

void Preferences::forgetFirstPage(const QString& dataPath)
{
    settings()->remove(fileGroup(dataPath) + QStringLiteral("/firstPage"));
}

int Preferences::idleLockMinutes()
{
    bool ok = false;
    const int minutes = settings()->value(QStringLiteral("lock/idleMinutes"), 10).toInt(&ok);
    // 0 passes, as it means never; -5 or text that is no number gives 10.
    return ok && minutes >= 0 ? minutes : 10;
}

void Preferences::setIdleLockMinutes(int minutes)
{
    settings()->setValue(QStringLiteral("lock/idleMinutes"), minutes);
}

int Preferences::reminderDays()
{
    bool ok = false;
    const int days = settings()->value(QStringLiteral("reminders/days"), 7).toInt(&ok);
    // Out of range gives the default here, while the setter clamps: 400 in the file reads as 7,
    // but setReminderDays(400) stores 366.
    return ok && days >= 1 && days <= 366 ? days : 7;
}

void Preferences::setReminderDays(int days)
{
    settings()->setValue(QStringLiteral("reminders/days"), std::clamp(days, 1, 366));
}

namespace {

// Both directions use this table. The file holds these words, not enum values, so the enum may be
// reordered, but a changed word no longer matches what is already stored.
const std::array<std::pair<reminders::CalendarMode, QLatin1String>, 3> kCalendarNames = {{
    {reminders::CalendarMode::Both, QLatin1String("both")},
    {reminders::CalendarMode::Solar, QLatin1String("solar")},
    {reminders::CalendarMode::Lunar, QLatin1String("lunar")},
}};

} // namespace

reminders::CalendarMode Preferences::reminderCalendar()
{
    const QString name = settings()->value(QStringLiteral("reminders/calendar")).toString();
    for (const auto& [mode, modeName] : kCalendarNames) {
        if (name == modeName)
            return mode;
    }
    // Reached when nothing is stored or the word is unknown.
    return reminders::CalendarMode::Both;
}

void Preferences::setReminderCalendar(reminders::CalendarMode mode)
{
    for (const auto& [known, name] : kCalendarNames) {
        if (known == mode)
            settings()->setValue(QStringLiteral("reminders/calendar"), QString(name));
    }
}

QDate Preferences::remindersQuietOn()
{
    // Without a readable date this is an invalid QDate, which equals no real day.
    return QDate::fromString(settings()->value(QStringLiteral("reminders/quietOn")).toString(), Qt::ISODate);
}

void Preferences::setRemindersQuietOn(const QDate& day)
{
    settings()->setValue(QStringLiteral("reminders/quietOn"), day.toString(Qt::ISODate));
}

} // namespace jnh::app
