#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace jnh::app {

// Chinese typed through fcitx5 reaches a Qt 6 program only through fcitx's own Qt 6 plugin, which
// Debian ships apart (fcitx5-frontend-qt6); without it Qt falls back to plain keys and says nothing.
// The note to show when the desktop names fcitx (QT_IM_MODULE, XMODIFIERS) and none of `pluginFolders`
// holds an fcitx input-context plugin; empty when there is nothing to say.
QString missingInputMethodNote(const QProcessEnvironment& environment, const QStringList& pluginFolders);

// The folders Qt looks for input-context plugins in.
QStringList inputContextPluginFolders();

} // namespace jnh::app
