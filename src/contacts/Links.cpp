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
    if (!target.isEmpty())
        effects.openUrl(QUrl(target, QUrl::TolerantMode)); // what the desktop makes of it is not reported
}

void openMail(ui::Effects& effects, const QString& address)
{
    if (!address.isEmpty())
        effects.openUrl(QUrl(QStringLiteral("mailto:") + address, QUrl::TolerantMode));
}

} // namespace jnh::contacts
