#pragma once

#include <QDialog>
#include <QFutureWatcher>

class QLabel;
class QProgressBar;
class QPushButton;

namespace jnh::ui {

// Follows work running on another thread: a window-modal box over `window` (shown once the work
// has taken a moment) with the work's progress and "取消", which asks the work to stop. The window
// keeps painting and its timers keep running; the box never runs an event loop of its own. It
// closes and deletes itself when the work ends.
class WorkProgress : public QDialog {
    Q_OBJECT

public:
    // `cancellable`: false for work that must run to its end; the box then has no "取消".
    WorkProgress(QWidget& window, const QString& label, QFutureWatcherBase& work, bool cancellable = true);

    // Escape and the title bar's close ask the work to stop, as "取消" does; the box goes when it has.
    void reject() override;

private:
    void askToStop();

    QFutureWatcherBase& work_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

} // namespace jnh::ui
