#pragma once

#include "ui/Effects.h"

#include <QString>
#include <QUrl>

namespace jnh::contacts {

// The address to open for a web address as the user keeps it: none for an empty one, the address
// itself when it begins with "http" or "ftp" (exactly, letter case counts), else "http://" in front.
QString webAddressToOpen(const QString& address);

// Hands a web address to the desktop through the seam (wzh_dakai); an empty one opens nothing, and a
// desktop with no browser is said in Chinese.
void openWebAddress(ui::Effects& effects, const QString& address);

// Opens "mailto:" followed by the value as it is; an empty value opens nothing, and a desktop with no
// mail program is said.
void openMail(ui::Effects& effects, const QString& address);

} // namespace jnh::contacts
