#pragma once

#include <QDate>
#include <QDialog>

#include <array>

class QLabel;
class QChartView;

namespace jnh::contacts {

// One of the three cycles the birthday analysis counts.
struct BiorhythmCycle {
    const char16_t* name;
    int length; // days
    QColor colour;
};
const std::array<BiorhythmCycle, 3>& biorhythmCycles();

// The day's place in a cycle, as the analysis counts it: days lived, truncated by the length.
int biorhythmRemainder(const QDate& born, const QDate& day, int length);
// The cycle's value on the day, from -1 to 1: the sine of its place in the cycle.
double biorhythmValue(const QDate& born, const QDate& day, int length);

// "三节律": the three cycles of someone born on `born` as curves from 15 days before `today` to 30
// after, today and the critical days (where a curve crosses zero) marked, and the values of the day
// under the pointer read out below. Not modal; it frees itself when closed.
class BiorhythmChart : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDaysBefore = 15;
    static constexpr int kDaysAfter = 30;

    BiorhythmChart(QWidget& mainWindow, const QString& name, const QDate& born, const QDate& today);

    QChartView* chartView() const { return chartView_; }
    // What the readout says for a day.
    QString readout(const QDate& day) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChart(const QString& name);

    QDate born_;
    QDate today_;
    QChartView* chartView_;
    QLabel* Label_sjlsz;
};

} // namespace jnh::contacts
