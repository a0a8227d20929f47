#include "window/Application.h"

#include "ui/Accessibility.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QImageReader>
#include <QPixmap>
#include <QTranslator>

namespace jnh::app {

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("jinnanghe"));
    // Told to screen readers as 锦囊盒; a display name would be appended to every window's caption.
    ui::installAccessibleInterfaces();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.jinnanghe.Jinnanghe"));
    // Read as the PNG they are, without looking at their contents: otherwise Qt loads every image
    // plugin it has to ask each whether it reads them, a few milliseconds of every start.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImageReader png(QStringLiteral(":/icons/%1/jinnanghe.png").arg(size), "png");
        png.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(png.read()));
    }
    QApplication::setWindowIcon(icon);

    // Qt's own words (the standard buttons 确定 and 取消, the font and colour dialogs) in Chinese too,
    // whatever the desktop's language; without Qt's translations installed they stay English.
    auto* qtWords = new QTranslator(QApplication::instance());
    if (qtWords->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtWords);

    // The windows were designed for a 9-point face; larger ones truncate the grids' dates.
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
}

} // namespace jnh::app
