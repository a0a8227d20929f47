#include "window/BookTabs.h"

#include <QTabBar>

namespace jnh::app {

BookTabs::BookTabs(QWidget* parent) : QTabWidget(parent)
{
    // The style sheet sizes each tab by its caption and padding, and draws the caption inside it.
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px %1px; }").arg(kTabPadding));
}

} // namespace jnh::app
