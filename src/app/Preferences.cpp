/*
 * Keeps a few user choices in an INI file of the user's own configuration, apart from the data
 * file. Each call opens its own settings object and drops it at the end of the statement, so no
 * state is held here and calls need no order. User names are stored per data file, the rest once
 * for the user. Readers check what they find and fall back to a default, since the file can be
 * edited by hand.
 */
#include "app/Preferences.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <array>
#include <memory>

namespace jnh::app {

namespace {

std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("jinnanghe"),
                                       QStringLiteral("jinnanghe"));
}

// One group per data file, named by a digest of its resolved path, so that no path is written out.
QString fileGroup(const QString& dataPath)
{
    // Only the folder is resolved through links, so a data file has the same group before and
    // after it is made. A folder that does not exist resolves to nothing, and the plain absolute
    // path stands in. The first 16 hex digits of the digest, 64 bits, name the group.
    const QFileInfo file(dataPath);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString resolved = (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
    return QStringLiteral("file-")
        + QString::fromLatin1(QCryptographicHash::hash(resolved.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

QString Preferences::lastUserName(const QString& dataPath)
{
    return settings()->value(fileGroup(dataPath) + QStringLiteral("/userName")).toString();
}

void Preferences::setLastUserName(const QString& dataPath, const QString& userName)
{
    settings()->setValue(fileGroup(dataPath) + QStringLiteral("/userName"), userName);
}

int Preferences::idleLockMinutes()
{
    bool ok = false;
    const int minutes = settings()->value(QStringLiteral("lock/idleMinutes"), 10).toInt(&ok);
    // Zero passes, as it means never; "abc" or -5 gives 10.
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
    // Out of range falls back to the default here, not to the nearest limit: a stored 400 reads as
    // 7, while setting 400 stores 366.
    return ok && days >= 1 && days <= 366 ? days : 7;
}

void Preferences::setReminderDays(int days)
{
    settings()->setValue(QStringLiteral("reminders/days"), std::clamp(days, 1, 366));
}

namespace {

// Read in both directions, so a name changed here no longer matches what settings files already
// hold.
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
    return reminders::CalendarMode::Both;
}

void Preferences::setReminderCalendar(reminders::CalendarMode mode)
{
    // A mode missing from the table writes nothing, and the earlier choice stays.
    for (const auto& [known, name] : kCalendarNames) {
        if (known == mode)
            settings()->setValue(QStringLiteral("reminders/calendar"), QString(name));
    }
}

QDate Preferences::remindersQuietOn()
{
    return QDate::fromString(settings()->value(QStringLiteral("reminders/quietOn")).toString(), Qt::ISODate);
}

void Preferences::setRemindersQuietOn(const QDate& day)
{
    // An invalid date is written as empty text and reads back as invalid, which clears the quiet
    // day.
    settings()->setValue(QStringLiteral("reminders/quietOn"), day.toString(Qt::ISODate));
}

} // namespace jnh::app
