/*
 * Looks for fcitx in the environment first, then for its plugin by file name in the given folders;
 * no plugin is loaded.
 */
#include "window/InputMethodCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace jnh::app {

QString missingInputMethodNote(const QProcessEnvironment& environment, const QStringList& pluginFolders)
{
    // Either variable is enough, and a part of the value matches: XMODIFIERS=@im=fcitx counts.
    const bool fcitx =
        environment.value(QStringLiteral("QT_IM_MODULE")).contains(QLatin1String("fcitx"), Qt::CaseInsensitive)
        || environment.value(QStringLiteral("XMODIFIERS")).contains(QLatin1String("fcitx"), Qt::CaseInsensitive);
    if (!fcitx)
        return {};
    for (const QString& folder : pluginFolders) {
        // A folder that doesn't exist lists no files, so it simply counts as one without the
        // plugin.
        if (!QDir(folder).entryList({QStringLiteral("*fcitx*")}, QDir::Files).isEmpty())
            return {};
    }
    return QStringLiteral(
        "输入法 fcitx5 还不能在这个程序里输入中文：请安装软件包 fcitx5-frontend-qt6，然后重新打开程序。");
}

QStringList inputContextPluginFolders()
{
    QStringList folders;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforminputcontexts");
    // Qt's own plugin folder is added only if the library paths didn't already give it.
    const QString installed = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforminputcontexts");
    if (!folders.contains(installed))
        folders << installed;
    return folders;
}

} // namespace jnh::app
