/*
 * Makes labels and buttons owned by the parent given, and sets up a dialog's flags, fixed size and
 * place from the main window's state at the time of the call.
 */
#include "ui/Controls.h"

namespace jnh::ui {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QPoint at)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(at);
    label->adjustSize();
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, QRect at)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // A rectangle without width and height is null wherever it lies, so (5, 5, 0, 0) leaves the
    // button unplaced too.
    if (!at.isNull())
        button->setGeometry(at);
    return button;
}

void setUpMainWindowDialog(QDialog* dialog, const QString& name, const QString& caption, QSize clientSize,
                           const QWidget& mainWindow)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::WindowMinimizeButtonHint;
    if (mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    // This replaces the whole set of flags and hides a window already shown, so it has to come
    // before show().
    dialog->setWindowFlags(flags);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(clientSize);
    QRect place(QPoint(), clientSize);
    // A main window centred on (500, 400) and a client size of 300 x 200 give the top left corner
    // (351, 301).
    place.moveCenter(mainWindow.frameGeometry().center());
    dialog->move(place.topLeft());
}

} // namespace jnh::ui
