/*
 * Makes the book tabs exactly as wide as their text plus fixed padding, keeping the style's
 * height.
 */
#include "app/BookTabs.h"

namespace jnh::app {

namespace {

class DesignTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(fontMetrics().horizontalAdvance(tabText(index)) + 2 * kTabPadding);
        return size;
    }
};

} // namespace

BookTabs::BookTabs(QWidget* parent) : QTabWidget(parent)
{
    // Must happen before tabs are added.
    setTabBar(new DesignTabBar(this));
}

} // namespace jnh::app
