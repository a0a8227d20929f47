/*
 * Shows a small fixed box with the program's name, the maker's contacts and the icon. The
 * constructor lays out the labels first, then hides the empty contacts and closes the gaps, and
 * then turns the home page and e-mail lines into links whose clicks go out through the effects
 * object. Labels made by closingLabel send their events through the dialog's event filter, while
 * presses on the bare background reach mousePressEvent; both close the box on the left button.
 */
#include "about/AboutDialog.h"

#include "ui/Controls.h"
#include "ui/LinkLabel.h"

#include <jnh/BuildSettings.h>

#include <QApplication>
#include <QMouseEvent>
#include <QUrl>

#include <utility>

namespace jnh::about {

namespace {

constexpr QSize kClientSize(248, 109);

} // namespace

MakerContacts builtInMakerContacts()
{
    return {QString::fromUtf8(build::kMakerHomePage), QString::fromUtf8(build::kMakerEmail),
            QString::fromUtf8(build::kMakerContact)};
}

AboutDialog::AboutDialog(ui::Effects& effects, const MakerContacts& maker, QWidget& mainWindow)
    : QDialog(&mainWindow), effects_(effects)
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_gy"), QStringLiteral("关于 锦囊盒"), kClientSize, mainWindow);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    closingLabel("Label_tools", QStringLiteral("锦囊盒 1.0"), QPoint(10, 10));
    QLabel* home = ui::makeLabel(this, QStringLiteral("Label_zhy"), QStringLiteral("主页：") + maker.homePage,
                                 QPoint(10, 34));
    QLabel* mail = ui::makeLabel(this, QStringLiteral("Label_email"), QStringLiteral("电邮：") + maker.email,
                                 QPoint(10, 58));
    QLabel* phone = closingLabel("Label_tel", QStringLiteral("手机：") + maker.phone + QStringLiteral("支持定制"),
                                 QPoint(10, 82));
    // A contact the build left empty has no line; the lines there are close up below the name.
    int top = 34;
    // Each line is judged by the contact's own value, because its label text has a prefix and is
    // not empty even when the contact is. With no home page, the e-mail line moves up to 34 and
    // the phone line to 58.
    for (const auto& [line, value] : {std::pair{home, maker.homePage}, {mail, maker.email}, {phone, maker.phone}}) {
        line->setVisible(!value.isEmpty());
        if (!value.isEmpty()) {
            line->move(10, top);
            top += 24;
        }
    }
    // Keeps a margin of 10 at the right edge: 248 - 32 - 10 puts the icon at x = 206.
    QLabel* image = closingLabel("Image", QString(), QPoint(kClientSize.width() - 32 - 10, 10));
    image->setFixedSize(32, 32);
    image->setPixmap(QApplication::windowIcon().pixmap(QSize(32, 32)));

    // The links stay open after a click; their addresses are complete as built.
    if (!maker.homePage.isEmpty()) {
        auto* link = ui::LinkLabel::attach(home, QStringLiteral("访问主页"), true, ui::LinkLabel::kBlue);
        // The address is copied into the handler, which runs after the constructor's reference to
        // the contacts may have ended.
        connect(link, &ui::LinkLabel::clicked, this,
                [this, address = maker.homePage] { effects_.openUrl(QUrl(address, QUrl::TolerantMode)); });
    }
    if (!maker.email.isEmpty()) {
        auto* link = ui::LinkLabel::attach(mail, QStringLiteral("给作者发邮件"), true, ui::LinkLabel::kBlue);
        connect(link, &ui::LinkLabel::clicked, this, [this, address = maker.email] {
            effects_.openUrl(
                QUrl(QStringLiteral("mailto:") + address + QStringLiteral("?subject=网友来信"), QUrl::TolerantMode));
        });
    }
}

QLabel* AboutDialog::closingLabel(const char* name, const QString& text, QPoint at)
{
    QLabel* label = ui::makeLabel(this, QString::fromLatin1(name), text, at);
    label->installEventFilter(this);
    return label;
}

void AboutDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        close();
    else
        QDialog::mousePressEvent(event);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        close();
        // The press ends here, so the label itself does not handle it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace jnh::about
