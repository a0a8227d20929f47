#include "tools/SiteTools.h"

#include "contacts/Links.h"
#include "store/engine/DbError.h"
#include "tools/Favorites.h"
#include "exchange/FileNames.h"
#include "tools/GridMenu.h"
#include "ui/BehindTheWindow.h"
#include "ui/Guarded.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <vector>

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
    view.endEdit();
    // The flagged sites as they stand; the files are written behind the window.
    struct Shortcut {
        int row;
        QString path;
        QString fileName;
        QString address;
    };
    std::vector<Shortcut> shortcuts;
    const int flag = view.columnIndex(kFlag);
    const int group = view.columnIndex(QStringLiteral("分组"));
    const int name = view.columnIndex(QStringLiteral("网站"));
    const int address = view.columnIndex(QStringLiteral("网址"));
    for (int n = 0; n < view.recordCount(); ++n) {
        if (!view.rowValue(n, flag).toBool())
            continue;
        const QString folder = favorites + QLatin1Char('/') + QString::number(view.rowValue(n, group).toInt());
        const QString fileName = view.rowValue(n, name).toString() + QStringLiteral(".url");
        shortcuts.push_back({n, folder + QLatin1Char('/') + fileName, fileName, view.rowValue(n, address).toString()});
    }
    // The first row whose file could not be written, and why; none when all were.
    struct Refused {
        int row = -1;
        QString why;
    };
    const int back = view.recNo() - 1;
    // It runs to its end: no "取消".
    ui::runBehindTheWindow<Refused, void>(
        *this, *book_.page().window(), effects_, &book_.page(), QStringLiteral("正在导出收藏夹…"),
        [shortcuts = std::move(shortcuts)](QPromise<void>& promise) {
            promise.setProgressRange(0, int(shortcuts.size()));
            for (std::size_t i = 0; i < shortcuts.size(); ++i) {
                const Shortcut& shortcut = shortcuts[i];
                promise.setProgressValue(int(i));
                // Nothing is written outside the Favorites folder: a name that is no plain file name stops here.
                if (!exchange::isPlainFileName(shortcut.fileName))
                    return Refused{
                        shortcut.row,
                        QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(shortcut.path))};
                try {
                    QDir().mkdir(QFileInfo(shortcut.path).absolutePath()); // a failure shows as the write's
                    writeShortcut(shortcut.path, shortcut.address);
                } catch (const store::DbError& error) {
                    return Refused{shortcut.row, error.message()};
                }
            }
            return Refused{};
        },
        [this, back](std::optional<Refused> refused) {
            store::TableCursor& shown = sites();
            if (refused && refused->row >= 0) {
                // Only a row that failed becomes current.
                shown.first();
                shown.moveBy(refused->row);
                throw store::DbError(refused->why);
            }
            book_.groupChoice();
            shown.first();
            shown.moveBy(back);
        });
}

} // namespace jnh::tools
