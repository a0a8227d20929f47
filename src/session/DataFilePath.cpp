/*
 * Decides where the data file lives and makes its folder. dataFilePath() gathers the facts from
 * the file system, and dataFilePathFor() decides from those facts alone, without touching the
 * disk. Both possible places use the file name that portableDataFilePath() derives.
 */
#include "session/DataFilePath.h"

#include "store/engine/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace jnh::app {

QString portableDataFilePath(const QString& executablePath)
{
    // Three characters go and the dot stays: "Notes.EXE" becomes "Notes." and then "Notes.dat".
    if (executablePath.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return executablePath.chopped(3) + QStringLiteral("dat");
    return executablePath + QStringLiteral(".dat");
}

QString dataFilePathFor(const QString& executablePath, const DataFolderFacts& facts)
{
    const QString portable = portableDataFilePath(executablePath);
    // Ownership counts beside writability because root can write to folders of other users.
    if (!facts.systemPrefix
        && (facts.portableFileExists || (facts.executableFolderWritable && facts.executableFolderOwned)))
        return portable;
    return facts.dataHome + QStringLiteral("/jinnanghe/") + QFileInfo(portable).fileName();
}

bool isSystemPrefix(const QString& folder)
{
    // The added slash lets "/usr" itself match "/usr/" while "/usrdata" does not.
    const QString path = QDir::cleanPath(folder) + QLatin1Char('/');
    for (const char* prefix : {"/usr/", "/opt/"}) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString dataFilePath(const QString& executablePath)
{
    DataFolderFacts facts;
    const QFileInfo folder(QFileInfo(executablePath).absolutePath());
    const QString resolved = folder.canonicalFilePath();
    // Judged by the resolved folder, so a linked folder that leads into /opt counts as /opt. The
    // unresolved path serves when the folder can't be resolved.
    facts.systemPrefix = isSystemPrefix(resolved.isEmpty() ? folder.absoluteFilePath() : resolved);
    facts.portableFileExists = QFileInfo::exists(portableDataFilePath(executablePath));
    facts.executableFolderWritable = folder.isWritable();
    facts.executableFolderOwned = folder.ownerId() == ::geteuid();
    // $XDG_DATA_HOME when set, else ~/.local/share.
    facts.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dataFilePathFor(executablePath, facts);
}

void makeDataFolder(const QString& dataFilePath)
{
    const QString folder = QFileInfo(dataFilePath).absolutePath();
    // An existing folder keeps the permissions it has.
    if (QFileInfo::exists(folder))
        return;
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw store::DbError(
            QStringLiteral("无法建立存放数据文件的文件夹“%1”。").arg(QDir::toNativeSeparators(folder)));
}

QString compactCopyPath(const QString& dataFilePath)
{
    // Only the last character is replaced, so the path has to end in "dat" for the result to end
    // in "da_".
    return dataFilePath.chopped(1) + QLatin1Char('_');
}

} // namespace jnh::app
