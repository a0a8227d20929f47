/*
 * Works out where the data file lives from the executable's path; dataFilePath gathers the facts
 * from the system, and dataFilePathFor chooses from them without touching the disk.
 */
#include "app/DataFilePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace jnh::app {

QString portableDataFilePath(const QString& executablePath)
{
    // Only the three letters go and the dot stays, whatever their case: NOTES.EXE gives NOTES.dat.
    if (executablePath.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return executablePath.chopped(3) + QStringLiteral("dat");
    return executablePath + QStringLiteral(".dat");
}

QString dataFilePathFor(const QString& executablePath, const DataFolderFacts& facts)
{
    const QString portable = portableDataFilePath(executablePath);
    if (facts.portableFileExists || facts.executableFolderWritable)
        return portable;
    // Keeps the portable name, so notes.exe uses notes.dat here too.
    return facts.dataHome + QStringLiteral("/jinnanghe/") + QFileInfo(portable).fileName();
}

QString dataFilePath(const QString& executablePath)
{
    DataFolderFacts facts;
    facts.portableFileExists = QFileInfo::exists(portableDataFilePath(executablePath));
    facts.executableFolderWritable = QFileInfo(QFileInfo(executablePath).absolutePath()).isWritable();
    // $XDG_DATA_HOME when set, else ~/.local/share.
    facts.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dataFilePathFor(executablePath, facts);
}

QString compactCopyPath(const QString& dataFilePath)
{
    // Swaps only the last character: notes.dat gives notes.da_.
    return dataFilePath.chopped(1) + QLatin1Char('_');
}

} // namespace jnh::app
