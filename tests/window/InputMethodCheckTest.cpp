/*
 * Checks that app::missingInputMethodNote names the package to install when the environment asks
 * for fcitx and no plugin folder given holds its Qt plugin, and that it returns an empty note
 * otherwise.
 */
#include "window/InputMethodCheck.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace jnh;

TEST(InputMethodCheckTest, FcitxWithoutItsQtPluginIsTold)
{
    test::TempFolder folder;
    const QString without = folder.path(QStringLiteral("without"));
    const QString with = folder.path(QStringLiteral("with"));
    QDir().mkpath(without);
    QDir().mkpath(with);
    // Both plugin files are empty, so only their names can tell. This folder holds another input
    // method's plugin, which must not pass for fcitx's.
    QFile(without + QStringLiteral("/libibusplatforminputcontextplugin.so")).open(QIODevice::WriteOnly);
    QFile(with + QStringLiteral("/libfcitx5platforminputcontextplugin.so")).open(QIODevice::WriteOnly);
    struct Case {
        const char* variable;
        const char* value;
        QStringList folders;
        bool told;
    };
    // The case with both folders has the one lacking the plugin first: a find in a later folder is
    // enough.
    const std::vector<Case> cases = {
        {"QT_IM_MODULE", "fcitx", {without}, true},   {"QT_IM_MODULE", "fcitx5", {without}, true},
        {"XMODIFIERS", "@im=fcitx", {without}, true}, {"QT_IM_MODULE", "fcitx", {without, with}, false},
        {"QT_IM_MODULE", "ibus", {without}, false},   {"XMODIFIERS", "@im=ibus", {without}, false},
        {nullptr, nullptr, {without}, false},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        // The last case sets no variable at all, so its environment stays empty.
        if (c.variable)
            environment.insert(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
        const QString note = app::missingInputMethodNote(environment, c.folders);
        EXPECT_EQ(!note.isEmpty(), c.told) << (c.value ? c.value : "nothing");
        if (c.told) {
            EXPECT_TRUE(note.contains(QStringLiteral("fcitx5-frontend-qt6"))) << note.toStdString();
        }
    }
}
