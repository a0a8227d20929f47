#pragma once

#include <QTabWidget>

namespace jnh::app {

// The page control of the four books, its tabs as wide as the design's: the caption and 6 pixels of
// padding on each side. The style's own tabs are wider, and the top row beside them would cover the
// last one.
class BookTabs : public QTabWidget {
    Q_OBJECT

public:
    explicit BookTabs(QWidget* parent = nullptr);
};

inline constexpr int kTabPadding = 6;

} // namespace jnh::app
