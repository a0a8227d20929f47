#include "app/DataFilePath.h"

namespace jnh::app {

namespace {

QString besideExecutable(const QString& executablePath, const QString& extension)
{
    if (executablePath.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return executablePath.chopped(3) + extension;
    return executablePath + QLatin1Char('.') + extension;
}

} // namespace

QString dataFilePath(const QString& executablePath)
{
    return besideExecutable(executablePath, QStringLiteral("dat"));
}

QString compactCopyPath(const QString& executablePath)
{
    return besideExecutable(executablePath, QStringLiteral("da_"));
}

} // namespace jnh::app
