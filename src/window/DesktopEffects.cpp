#include "window/DesktopEffects.h"

#include "window/Preferences.h"
#include "ui/TipPlacement.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFontDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QLabel>
#include <QThread>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>

#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace jnh::app {

namespace {

// The window a box opens over: the one the user is at (a modal box's, else the active window), not
// necessarily the one that asks, which may lie under a window that stays on top.
QWidget* boxOwner(QWidget* asked)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return asked;
}

// Whether a box must stay on top too, not to open underneath one of the program's windows.
bool aWindowStaysOnTop(const QWidget* owner)
{
    if (owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        return window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
}

Qt::WindowFlags boxFlags(const QWidget* owner)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (aWindowStaysOnTop(owner))
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// A box of no one window: the window manager keeps such a box (a transient of the program's whole
// group of windows) above every window of the program, however the user stacks them, where a box
// of one window would go under a sibling window clicked meanwhile. It still opens centred over the
// window the user is at.
template <class Box> class ProgramBox : public Box {
public:
    template <class... Args>
    explicit ProgramBox(QWidget* over, Args&&... args) : Box(std::forward<Args>(args)...), over_(over)
    {
        this->setWindowModality(Qt::ApplicationModal);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        Box::showEvent(event); // the box's final size
        if (!over_)
            return;
        QRect place(QPoint(0, 0), this->frameGeometry().size());
        place.moveCenter(over_->window()->frameGeometry().center());
        if (const QScreen* screen = over_->window()->screen()) {
            const QRect room = screen->availableGeometry();
            place.moveLeft(
                std::clamp(place.left(), room.left(), std::max(room.left(), room.right() + 1 - place.width())));
            place.moveTop(
                std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() + 1 - place.height())));
        }
        this->move(place.topLeft());
    }

private:
    QPointer<QWidget> over_;
};

// While a box waits for its answer, a click that brings another window of the program forward
// brings the box back over it, with the desktop's beep: the window is waiting for the box.
void keepInFront(QDialog* box)
{
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box, [box](QWindow* focused) {
        if (!focused || !box->isVisible() || focused == box->windowHandle())
            return;
        // The box's own popups (a menu, a completer) are no other window.
        const QWidgetList windows = QApplication::topLevelWidgets();
        const bool ours = std::any_of(windows.cbegin(), windows.cend(), [&](const QWidget* window) {
            return window->windowHandle() == focused && box->isAncestorOf(window);
        });
        if (ours)
            return;
        QTimer::singleShot(0, box, [box] {
            if (!box->isVisible())
                return;
            QApplication::beep();
            box->raise();
            box->activateWindow();
        });
    });
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    QWidget* over = boxOwner(parent);
    std::unique_ptr<QMessageBox> box = std::make_unique<ProgramBox<QMessageBox>>(over, icon, caption, text, buttons,
                                                                                 nullptr);
    box->setWindowFlags(boxFlags(over));
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    keepInFront(box.get());
    return box;
}

void DesktopEffects::showError(QWidget* parent, const QString& text)
{
    makeMessageBox(parent, QMessageBox::Critical, QStringLiteral("锦囊盒"), text, QMessageBox::Ok)->exec();
}

void DesktopEffects::showInformation(QWidget* parent, const QString& text)
{
    makeMessageBox(parent, QMessageBox::Information, QStringLiteral("信息"), text, QMessageBox::Ok)->exec();
}

// Cancel is the default button and also what Escape or the close button gives, so only a
// deliberate OK returns true.
bool DesktopEffects::confirm(QWidget* parent, const QString& text)
{
    return makeMessageBox(parent, QMessageBox::Question, QStringLiteral("锦囊盒"), text,
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
               ->exec()
        == QMessageBox::Ok;
}

// Returns the index of the chosen entry. The last entry must be the harmless one, since closing
// the box counts as choosing it.
int DesktopEffects::choose(QWidget* parent, const QString& text, const QStringList& choices)
{
    auto box = makeMessageBox(parent, QMessageBox::Question, QStringLiteral("锦囊盒"), text, QMessageBox::NoButton,
                              QMessageBox::NoButton);
    QList<QAbstractButton*> buttons;
    // buttons.size() counts the buttons added so far. With three choices it is 0, 1 and 2, so only
    // the third, where 2 + 1 == 3, gets the reject role.
    for (const QString& choice : choices)
        buttons << box->addButton(
            choice, buttons.size() + 1 == choices.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    // The way out is also what Enter takes: no choice that changes anything is made by a stray key.
    if (!buttons.isEmpty()) {
        box->setEscapeButton(buttons.constLast());
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.constLast()));
    }
    box->exec();
    const int chosen = int(buttons.indexOf(box->clickedButton()));
    // A clicked button that is not in the list gives -1, which becomes the last index; for an
    // empty list of choices the result is -1.
    return chosen < 0 ? int(choices.size()) - 1 : chosen;
}

std::optional<QString> DesktopEffects::askPassword(QWidget* parent, const QString& prompt)
{
    QWidget* over = boxOwner(parent);
    ProgramBox<QInputDialog> dialog(over);
    dialog.setWindowFlags(boxFlags(over));
    dialog.setWindowTitle(QStringLiteral("锦囊盒"));
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    keepInFront(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// Each kind of dialog opens where that kind of file was last read or written.
QStringList DesktopEffects::chooseOpenFiles(QWidget* parent, const QString& caption, const QString& filter)
{
    const QStringList files = QFileDialog::getOpenFileNames(parent, caption,
                                                            Preferences::lastFolder(QStringLiteral("import")), filter);
    // A cancelled dialog leaves the remembered folder as it was. The first file is enough, as the
    // files chosen together come from one folder.
    if (!files.isEmpty())
        Preferences::setLastFolder(QStringLiteral("import"), QFileInfo(files.front()).absolutePath());
    return files;
}

QString DesktopEffects::chooseSaveFile(QWidget* parent, const QString& caption, const QString& suggestedName,
                                       const QString& filter)
{
    // Joining the folder and the suggested name makes the dialog open there with the name already
    // filled in.
    const QString file = QFileDialog::getSaveFileName(
        parent, caption, QDir(Preferences::lastFolder(QStringLiteral("export"))).filePath(suggestedName), filter);
    if (!file.isEmpty())
        Preferences::setLastFolder(QStringLiteral("export"), QFileInfo(file).absolutePath());
    return file;
}

QString DesktopEffects::chooseFolder(QWidget* parent, const QString& caption)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, caption,
                                                             Preferences::lastFolder(QStringLiteral("exportFolder")));
    // The chosen folder itself is remembered, not its parent, and under a key of its own, so it
    // does not move the place where single files are saved.
    if (!folder.isEmpty())
        Preferences::setLastFolder(QStringLiteral("exportFolder"), folder);
    return folder;
}

std::optional<QFont> DesktopEffects::chooseFont(QWidget* parent, const QFont& initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    // On cancel getFont returns the initial font, so only the flag shows whether a choice was
    // made.
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QColor> DesktopEffects::chooseColor(QWidget* parent, const QColor& initial)
{
    const QColor colour = QColorDialog::getColor(initial, parent);
    // getColor has no flag; it reports a cancel by an invalid colour.
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

bool DesktopEffects::openUrl(const QUrl& url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt hands the address to xdg-open and reports only that it started; a desktop without a program
    // for the address's kind is found out first, so that the user is told.
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ftp");
    // A browser named in the environment can serve the address without a registered handler, so
    // the query below is skipped.
    if (web && !qEnvironmentVariableIsEmpty("BROWSER"))
        return QDesktopServices::openUrl(url);
    if (web || scheme == QLatin1String("mailto")) {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            return false;
        QProcess query;
        query.start(QStringLiteral("xdg-mime"),
                    {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
        // Only a query that ended normally with no output counts as no handler; for mailto it asks
        // about x-scheme-handler/mailto. If xdg-mime is missing or takes over three seconds, the
        // address is still tried. The wait blocks the caller for that time.
        if (query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit
            && query.readAllStandardOutput().trimmed().isEmpty())
            return false;
    }
#endif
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

void DesktopEffects::showTip(QWidget* near, const QString& text)
{
    // A tooltip window of its own, just below the control, for a few seconds: Qt's own tooltip
    // hides at the click that asked for it and gives way to the control's hint.
    // Clicks go through it to what lies under it: a tip is never in the way.
    auto* tip = new QLabel(text, near->window(), Qt::ToolTip | Qt::WindowTransparentForInput);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setObjectName(QStringLiteral("ResultTip"));
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setPalette(QToolTip::palette());
    tip->setFont(QToolTip::font());
    tip->setMargin(3);
    tip->setFrameStyle(QFrame::Box | QFrame::Plain);
    tip->adjustSize();
    // Inside the window, whatever the control's place: a tip below the window's lower edge would hang
    // over its frame or off the screen.
    const QWidget* window = near->window();
    QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (const QScreen* screen = window->screen())
        area &= screen->availableGeometry();
    tip->move(ui::tipPosition(QRect(near->mapToGlobal(QPoint(0, 0)), near->size()), tip->size(), area));
    tip->show();
    QTimer::singleShot(std::chrono::seconds(4), tip, &QWidget::close);
}

void DesktopEffects::minimize(QWidget* window)
{
    window->showMinimized();
}

// QApplication::exit only ends a loop that is running, and it returns to the caller. Before the
// loop starts it would have no effect, so the process is ended directly.
void DesktopEffects::terminate(int exitCode)
{
    // Ends the message loop; no window is closed, so no closing step runs.
    if (QThread::currentThread()->loopLevel() > 0)
        QApplication::exit(exitCode);
    else
        std::exit(exitCode);
}

} // namespace jnh::app
