#pragma once

#include <QRect>

#include <array>

namespace jnh::app {

// Where the page control and the top row go for a given client size. The eight buttons are listed
// left to right: 分组, 字体, 压缩, 用户, 密码, 离开, 关于, 退出.
struct TopRowGeometry {
    QRect page;
    bool checkBoxesVisible = false;
    QRect wordWrapBox;  // 自动换行
    QRect stayOnTopBox; // 最前面
    std::array<QRect, 8> buttons;
};

inline constexpr int kWordWrapBoxWidth = 69;
inline constexpr int kStayOnTopBoxWidth = 58;

TopRowGeometry topRowGeometry(int clientWidth, int clientHeight);

} // namespace jnh::app
