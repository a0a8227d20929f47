#pragma once

#include <QDialog>

#include <functional>

class QSpinBox;

namespace jnh::app {

// "自动离开": the minutes without input after which a window under a password locks itself (0: never),
// from the "离开" button's pop-up menu. `apply` hears the minutes chosen with "确定".
class IdleLockDialog : public QDialog {
    Q_OBJECT

public:
    IdleLockDialog(QWidget& mainWindow, int minutes, std::function<void(int minutes)> apply);

    QSpinBox* SpinEdit_zdlk;
};

} // namespace jnh::app
