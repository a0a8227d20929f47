#pragma once

#include <QDate>
#include <QDialog>

class QLabel;

namespace jnh::contacts {

// "三节律": the three cycles of someone born on `born` as curves from 15 days before `today` to 30
// after, today and the critical days (where a curve crosses zero) marked, and the values of the day
// under the pointer read out below. Not modal; it frees itself when closed. The curves come from the
// chart's own library, opened the first time; throws with a message when it cannot be.
class BiorhythmChart : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDaysBefore = 15;
    static constexpr int kDaysAfter = 30;

    BiorhythmChart(QWidget& mainWindow, const QString& name, const QDate& born, const QDate& today);

    // What the readout says for a day.
    QString readout(const QDate& day) const;

private:
    QDate born_;
    QDate today_;
    QLabel* Label_sjlsz;
};

} // namespace jnh::contacts
