#pragma once

#include "ui/Effects.h"

#include <QDialog>

class QLabel;

namespace jnh::about {

// What the about box shows of the maker; an empty home page or e-mail address has no link.
struct MakerContacts {
    QString homePage; // a complete address, scheme included
    QString email;
    QString phone;
};

// The build's own contacts of the maker.
MakerContacts builtInMakerContacts();

// The about box: the program's name and version, the maker's contacts with the home page and the
// e-mail address as links that keep the box open, and the program's icon; a click anywhere else
// closes it.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    AboutDialog(ui::Effects& effects, const MakerContacts& maker, QWidget& mainWindow);

protected:
    void mousePressEvent(QMouseEvent* event) override; // the background closes the box
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* closingLabel(const char* name, const QString& text, QPoint at);

    ui::Effects& effects_;
};

} // namespace jnh::about
