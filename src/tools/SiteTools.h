#pragma once

#include "books/Book.h"

#include <QObject>

class QAction;

namespace jnh::tools {

// The site book's tools: its pop-up menu on the 网站 column (open the site, switch its Favorites
// flag, export the flagged sites of the view as Internet shortcuts) and the label 网址 that opens it.
class SiteTools : public QObject {
    Q_OBJECT

public:
    SiteTools(books::Book& book, ui::Effects& effects);

    void openSite();            // 打开网站
    void switchFavoritesFlag(); // 是否生成收藏夹
    void exportFavorites();     // 添加到收藏夹

private:
    store::TableCursor& sites() const;

    books::Book& book_;
    ui::Effects& effects_;
    QAction* flagItem_;
};

} // namespace jnh::tools
