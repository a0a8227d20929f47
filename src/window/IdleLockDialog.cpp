/*
 * Builds a small form around one spin box and hands its value to the caller's callback on "确定";
 * "取消" closes it without calling back, so nothing is stored here.
 */
#include "window/IdleLockDialog.h"

#include "ui/Controls.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace jnh::app {

IdleLockDialog::IdleLockDialog(QWidget& mainWindow, int minutes, std::function<void(int minutes)> apply)
    : QDialog(&mainWindow)
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_zdlk"), QStringLiteral("自动离开"), QSize(300, 110),
                              mainWindow);
    auto* note = new QLabel(QStringLiteral("设了密码时，多长时间没有操作就自动离开（锁住窗口）。0 表示不自动离开。"),
                            this);
    note->setWordWrap(true);
    SpinEdit_zdlk = new QSpinBox(this);
    SpinEdit_zdlk->setObjectName(QStringLiteral("SpinEdit_zdlk"));
    SpinEdit_zdlk->setAccessibleName(QStringLiteral("多长时间没有操作就自动离开"));
    // The range comes before the value: a spin box stops at 99 by default, so a stored 120 would
    // be cut to 99.
    SpinEdit_zdlk->setRange(0, 999);
    SpinEdit_zdlk->setSuffix(QStringLiteral(" 分钟"));
    // Shown in place of "0 分钟", since Qt uses this text at the range's minimum.
    SpinEdit_zdlk->setSpecialValueText(QStringLiteral("不自动离开"));
    SpinEdit_zdlk->setValue(minutes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(SpinEdit_zdlk);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The callback moves into the lambda because the constructor's parameter is gone by the time a
    // button is clicked.
    connect(buttons, &QDialogButtonBox::accepted, this, [this, apply = std::move(apply)] {
        apply(SpinEdit_zdlk->value());
        accept();
    });
}

} // namespace jnh::app
