#include "tools/SiteTools.h"

#include "contacts/Links.h"
#include "store/engine/DbError.h"
#include "tools/Favorites.h"
#include "exchange/FileNames.h"
#include "tools/GridMenu.h"
#include "ui/Guarded.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace jnh::tools {

namespace {

const QString kFlag = QStringLiteral("是否生成收藏夹");

} // namespace

SiteTools::SiteTools(books::Book& book, ui::Effects& effects) : QObject(&book), book_(book), effects_(effects)
{
    QMenu* menu = attachColumnMenu(book_.page().grid, 0, QStringLiteral("PopupMenu_wzhshc"));
    const auto item = [&](const char* name, const char16_t* caption, void (SiteTools::*handler)()) {
        QAction* action = addMenuItem(menu, QString::fromLatin1(name), QString::fromUtf16(caption));
        ui::connectGuarded(action, &QAction::triggered, this, effects_, &book_.page(),
                           [this, handler] { (this->*handler)(); });
        return action;
    };
    item("wzhshc_dakai", u"打开网站", &SiteTools::openSite);
    flagItem_ = item("menuitem_shcj", u"是否生成收藏夹", &SiteTools::switchFavoritesFlag);
    flagItem_->setCheckable(true);
    item("wzhshc_tjshcj", u"添加到收藏夹", &SiteTools::exportFavorites);
    // The check mark shows the current site's flag whenever the menu opens.
    connect(menu, &QMenu::aboutToShow, this,
            [this] { flagItem_->setChecked(sites().isActive() && sites().boolean(kFlag)); });

    QLabel* label = book_.page().label(QStringLiteral("Label_sites_wzh"));
    ui::LinkLabel* link = ui::LinkLabel::attach(label, QStringLiteral("访问网站"), true, ui::LinkLabel::kBlue);
    ui::connectGuarded(link, &ui::LinkLabel::clicked, this, effects_, &book_.page(), [this] { openSite(); });
}

store::TableCursor& SiteTools::sites() const
{
    return book_.page().grid->cursor();
}

void SiteTools::openSite()
{
    // The record's address, not the box's text.
    contacts::openWebAddress(effects_, sites().text(QStringLiteral("网址")));
}

void SiteTools::switchFavoritesFlag()
{
    if (sites().recordCount() == 0)
        return;
    // The check mark was set from the record when the menu opened; choosing the item has switched it.
    const bool flagged = flagItem_->isChecked();
    sites().edit();
    sites().setValue(kFlag, flagged);
    sites().post();
}

void SiteTools::exportFavorites()
{
    const QString home = effects_.favoritesBase();
    if (home.isEmpty() || !QFileInfo(home).isDir())
        throw store::DbError(
            QStringLiteral("找不到用户的主文件夹“%1”，收藏夹没有导出。").arg(QDir::toNativeSeparators(home)));
    const QString favorites = home + QStringLiteral("/Favorites");
    if (!QDir().mkpath(favorites))
        throw store::DbError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(favorites)));

    store::TableCursor& view = sites();
    const int back = view.recNo() - 1;
    view.endEdit();
    const int count = view.recordCount();
    QProgressDialog progress(QStringLiteral("正在导出收藏夹…"), QString(), 0, count, &book_.page());
    progress.setObjectName(QStringLiteral("FavoritesProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500); // shows only for a long export
    const int flag = view.columnIndex(kFlag);
    const int group = view.columnIndex(QStringLiteral("分组"));
    const int name = view.columnIndex(QStringLiteral("网站"));
    const int address = view.columnIndex(QStringLiteral("网址"));
    // The rows are read where they stand; only a row that fails becomes current.
    for (int n = 0; n < count; ++n) {
        progress.setValue(n);
        if (!view.rowValue(n, flag).toBool())
            continue;
        const QString folder = favorites + QLatin1Char('/') + QString::number(view.rowValue(n, group).toInt());
        const QString fileName = view.rowValue(n, name).toString() + QStringLiteral(".url");
        const QString path = folder + QLatin1Char('/') + fileName;
        try {
            // Nothing is written outside the Favorites folder: a name that is no plain file name stops here.
            if (!exchange::isPlainFileName(fileName))
                throw store::DbError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
            QDir().mkdir(folder); // a failure shows as the write's
            writeShortcut(path, view.rowValue(n, address).toString());
        } catch (...) {
            view.first();
            view.moveBy(n);
            throw;
        }
    }
    progress.setValue(count);
    book_.groupChoice();
    view.first();
    view.moveBy(back);
}

} // namespace jnh::tools
