#include "ui/Accessibility.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Widget tests never open a real window. Their screen is a desktop's (1280 x 1024) rather than the
    // offscreen platform's 800 x 600, on which the design window (965 x 736) would not fit.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" JNH_OFFSCREEN_CONFIG);
    QApplication application(argc, argv);
    // What a screen reader is told, as the program tells it.
    jnh::ui::installAccessibleInterfaces();
    // Preferences go to a folder of this run's own, never into the user's configuration nor into
    // that of a test run beside it.
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir preferences;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, preferences.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
