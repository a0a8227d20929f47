#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace jnh::app {

class MainWindow;

// SIGTERM, SIGHUP and SIGINT brought to the event loop: the handler only writes to a pipe, and a
// notifier on its other end tells the window's thread.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

// The end of the desktop session (a logout, systemd's SIGTERM, a hang-up, Ctrl+C at the terminal):
// the window's closing save runs without asking anything, and the program ends with status 0.
void saveAndQuitAtSessionEnd(MainWindow& window);

// Typed text that a failed save could not keep, written beside the data file as
// `<data file>.recovered-<yyyyMMdd-HHmmss>.txt` (owner only); its path, or empty when even that failed.
QString writeRecoveryFile(const QString& dataFilePath, const QString& text);
// Such files beside the data file that no start has told of yet; each is told of once.
QStringList untoldRecoveryFiles(const QString& dataFilePath);
void markRecoveryFilesTold(const QString& dataFilePath, const QStringList& paths);

} // namespace jnh::app
