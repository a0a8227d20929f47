// The main window's rewrites of the data file, compacted or under a new key: everything saved, then
// the session rewrites the file and opens it again, and the view comes back on it.
#include "window/MainWindow.h"

#include "store/engine/Database.h"
#include "ui/SizeText.h"

#include <QFileInfo>
#include <QPushButton>

namespace jnh::app {

void MainWindow::compact()
{
    store::requireWritable(*data_.database());
    saveAll(); // a refused save stops here, with nothing else changed
    const qint64 before = QFileInfo(session_.path()).size();
    session_.compact();
    effects_.showTip(
        findChild<QPushButton*>(QStringLiteral("Button_ys")),
        QStringLiteral("压缩完成：%1 → %2").arg(ui::sizeText(before), ui::sizeText(QFileInfo(session_.path()).size())));
}

void MainWindow::changePassword(const QString& password)
{
    // The same rewrite as the compaction, under the new key.
    store::requireWritable(*data_.database());
    saveAll();
    session_.changePassword(password);
}

} // namespace jnh::app
