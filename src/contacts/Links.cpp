/*
 * Turns stored contact values into URLs and passes them to the desktop, showing an error that
 * names the full target when the desktop refuses.
 */
#include "contacts/Links.h"

namespace jnh::contacts {

QString webAddressToOpen(const QString& address)
{
    if (address.isEmpty())
        return {};
    if (address.startsWith(QLatin1String("http")) || address.startsWith(QLatin1String("ftp")))
        return address;
    return QStringLiteral("http://") + address;
}

void openWebAddress(ui::Effects& effects, const QString& address)
{
    const QString target = webAddressToOpen(address);
    if (!target.isEmpty() && !effects.openUrl(QUrl(target, QUrl::TolerantMode)))
        effects.showError(nullptr, QStringLiteral("无法打开“%1”：没有找到可用的浏览器").arg(target));
}

void openMail(ui::Effects& effects, const QString& address)
{
    const QString target = QStringLiteral("mailto:") + address;
    // The test is on address because target always holds at least "mailto:"; openWebAddress can
    // test its target, which stays empty for an empty address.
    if (!address.isEmpty() && !effects.openUrl(QUrl(target, QUrl::TolerantMode)))
        effects.showError(nullptr, QStringLiteral("无法打开“%1”：没有找到可用的邮件程序").arg(target));
}

} // namespace jnh::contacts
