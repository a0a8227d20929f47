#include "app/Preferences.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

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
    return ok && minutes >= 0 ? minutes : 10;
}

void Preferences::setIdleLockMinutes(int minutes)
{
    settings()->setValue(QStringLiteral("lock/idleMinutes"), minutes);
}

} // namespace jnh::app
