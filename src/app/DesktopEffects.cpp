/*
 * Answers the program's requests to the user and the system with Qt's own dialogs and services.
 * The dialogs are modal and return only once answered, so callers can act on the result at once.
 * No state is kept between calls.
 */
#include "app/DesktopEffects.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFontDialog>
#include <QMessageBox>
#include <QThread>

#include <cstdlib>

namespace jnh::app {

void DesktopEffects::showError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QStringLiteral("锦囊盒"), text);
}

void DesktopEffects::showInformation(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QStringLiteral("信息"), text);
}

bool DesktopEffects::confirm(QWidget* parent, const QString& text)
{
    // Cancel is the default button, so a hasty Enter does not confirm.
    return QMessageBox::question(parent, QStringLiteral("锦囊盒"), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel)
        == QMessageBox::Ok;
}

std::optional<QFont> DesktopEffects::chooseFont(QWidget* parent, const QFont& initial)
{
    // Needed because a cancelled getFont still returns a valid font, the initial one.
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QColor> DesktopEffects::chooseColor(QWidget* parent, const QColor& initial)
{
    // Cancelling gives an invalid colour, so no separate flag is needed.
    const QColor colour = QColorDialog::getColor(initial, parent);
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

bool DesktopEffects::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QDate DesktopEffects::today()
{
    return QDate::currentDate();
}

QString DesktopEffects::favoritesBase()
{
    return QDir::homePath();
}

void DesktopEffects::minimize(QWidget* window)
{
    window->showMinimized();
}

// Inside a running loop this returns to the caller, whose remaining code still runs; with no loop
// yet, QApplication::exit would have no effect, so the process ends here.
void DesktopEffects::terminate(int exitCode)
{
    // Ends the message loop; no window is closed, so no closing step runs.
    if (QThread::currentThread()->loopLevel() > 0)
        QApplication::exit(exitCode);
    else
        std::exit(exitCode);
}

} // namespace jnh::app
