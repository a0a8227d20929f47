/*
 * Keeps small per-user settings in an INI file outside the data file, grouped by the data file
 * they concern. Each call works out the group from the data file's path, opens the settings anew
 * and reads or writes below that group, so nothing is cached between calls. Single values are read
 * and written directly, while a first page is spread over several entries and counts only when
 * they all read back as a valid whole.
 */
#include "session/FilePreferences.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <array>
#include <memory>

namespace jnh::app {

std::unique_ptr<QSettings> machineSettings()
{
    // The INI format keeps this out of the Windows registry. Changes reach the disk at the latest
    // when the returned object is destroyed.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("jinnanghe"),
                                       QStringLiteral("jinnanghe"));
}

namespace {

// One group per data file, named by a digest of its resolved path, so that no path is written out.
QString fileGroup(const QString& dataPath)
{
    const QFileInfo file(dataPath);
    // The folder is resolved, not the file, so the group stays the same while the file itself is
    // missing. A folder that does not exist resolves to an empty string, hence the fallback to the
    // absolute path.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString resolved = (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
    return QStringLiteral("file-")
        + QString::fromLatin1(QCryptographicHash::hash(resolved.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

QStringList FilePreferences::toldRecoveryFiles(const QString& dataPath)
{
    return machineSettings()->value(fileGroup(dataPath) + QStringLiteral("/recoveryTold")).toStringList();
}

void FilePreferences::setToldRecoveryFiles(const QString& dataPath, const QStringList& names)
{
    machineSettings()->setValue(fileGroup(dataPath) + QStringLiteral("/recoveryTold"), names);
}

std::optional<qint64> FilePreferences::currentRecordKey(const QString& dataPath, int book)
{
    bool ok = false;
    // A missing or unreadable entry clears `ok`, which keeps a stored key of 0 distinct from none.
    const qint64 key =
        machineSettings()->value(fileGroup(dataPath) + QStringLiteral("/currentKey%1").arg(book)).toLongLong(&ok);
    return ok ? std::optional(key) : std::nullopt;
}

void FilePreferences::setCurrentRecordKey(const QString& dataPath, int book, std::optional<qint64> key)
{
    const QString name = fileGroup(dataPath) + QStringLiteral("/currentKey%1").arg(book);
    if (key)
        machineSettings()->setValue(name, *key);
    else
        machineSettings()->remove(name);
}

QString FilePreferences::lastUserName(const QString& dataPath)
{
    return machineSettings()->value(fileGroup(dataPath) + QStringLiteral("/userName")).toString();
}

void FilePreferences::setLastUserName(const QString& dataPath, const QString& userName)
{
    machineSettings()->setValue(fileGroup(dataPath) + QStringLiteral("/userName"), userName);
}

std::optional<FirstPage> FilePreferences::firstPage(const QString& dataPath)
{
    const auto stored = machineSettings();
    stored->beginGroup(fileGroup(dataPath) + QStringLiteral("/firstPage"));
    FirstPage page;
    bool ok = true;
    // One entry that fails to read leaves `ok` false for good, whatever is read after it.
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
    // "3,7,12" gives three keys. An empty string still splits into one empty part, which is no
    // number, so an entry without keys rejects the page.
    for (const QString& key : stored->value(QStringLiteral("keys")).toString().split(QLatin1Char(','))) {
        bool read = false;
        page.keys.push_back(key.toLongLong(&read));
        ok = ok && read;
    }
    if (!ok || !page.isWellFormed())
        return std::nullopt;
    return page;
}

void FilePreferences::setFirstPage(const QString& dataPath, const FirstPage& page)
{
    // Dropping the older page keeps the next start from showing a stale one.
    if (!page.isWellFormed()) {
        forgetFirstPage(dataPath);
        return;
    }
    QStringList keys;
    for (qint64 key : page.keys)
        keys << QString::number(key);
    const auto stored = machineSettings();
    stored->beginGroup(fileGroup(dataPath) + QStringLiteral("/firstPage"));
    stored->setValue(QStringLiteral("book"), page.book);
    stored->setValue(QStringLiteral("pointer"), page.pointer);
    stored->setValue(QStringLiteral("current"), page.current);
    stored->setValue(QStringLiteral("sort"), page.storedSort);
    stored->setValue(QStringLiteral("filter"), page.filterText);
    stored->setValue(QStringLiteral("keys"), keys.join(QLatin1Char(',')));
}

void FilePreferences::forgetFirstPage(const QString& dataPath)
{
    // Removing a group's name removes every entry below it.
    machineSettings()->remove(fileGroup(dataPath) + QStringLiteral("/firstPage"));
}

} // namespace jnh::app
