/*
 * Shows a progress box for a running future and passes the user's wish to stop on to it. The
 * watcher's signals drive the bar, the label and the closing, while a single-shot timer delays the
 * showing. Cancelling is only a request: the box stays until the watcher reports the end, then
 * closes and deletes itself.
 */
#include "ui/WorkProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace jnh::ui {

namespace {

constexpr int kShowAfterMs = 300;

} // namespace

WorkProgress::WorkProgress(QWidget& window, const QString& label, QFutureWatcherBase& work, bool cancellable)
    : QDialog(&window), work_(work), label_(new QLabel(label, this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("WorkProgress"));
    setWindowTitle(window.windowTitle());
    setWindowModality(Qt::WindowModal);
    cancel_->setObjectName(QStringLiteral("Button_qx"));
    // Push buttons in a QDialog are auto-default, so without this Enter could cancel the work.
    cancel_->setAutoDefault(false);
    cancel_->setVisible(cancellable);
    bar_->setRange(0, 0); // busy until the work says how much there is
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);

    connect(&work, &QFutureWatcherBase::progressRangeChanged, bar_, &QProgressBar::setRange);
    connect(&work, &QFutureWatcherBase::progressValueChanged, bar_, &QProgressBar::setValue);
    connect(&work, &QFutureWatcherBase::progressTextChanged, label_, &QLabel::setText);
    connect(cancel_, &QPushButton::clicked, this, &WorkProgress::askToStop);
    connect(&work, &QFutureWatcherBase::finished, this, [this] {
        QDialog::reject();
        deleteLater();
    });
    auto* showLater = new QTimer(this);
    showLater->setSingleShot(true);
    // Work that ended within the delay shows no box, even if its finished signal has not been
    // handled yet.
    connect(showLater, &QTimer::timeout, this, [this, &work] {
        if (!work.isFinished())
            open();
    });
    showLater->start(kShowAfterMs);
}

void WorkProgress::reject()
{
    if (work_.isFinished())
        QDialog::reject();
    else if (cancel_->isVisibleTo(this))
        askToStop();
}

void WorkProgress::askToStop()
{
    cancel_->setEnabled(false);
    label_->setText(QStringLiteral("正在取消…"));
    work_.cancel();
}

} // namespace jnh::ui
