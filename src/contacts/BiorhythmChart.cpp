#include "contacts/BiorhythmChart.h"

#include "ui/Controls.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace jnh::contacts {

namespace {

// Noon of the day, as the chart's time axis counts: a day's point sits in the middle of its day.
qreal atNoon(const QDate& day)
{
    return qreal(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch());
}

constexpr qreal kDayMsecs = 24.0 * 3600.0 * 1000.0;

} // namespace

const std::array<BiorhythmCycle, 3>& biorhythmCycles()
{
    static const std::array<BiorhythmCycle, 3> cycles = {{
        {u"体力", 23, QColor(0xd0, 0x30, 0x30)},
        {u"情绪", 28, QColor(0x20, 0x90, 0x40)},
        {u"智力", 33, QColor(0x20, 0x50, 0xc0)},
    }};
    return cycles;
}

int biorhythmRemainder(const QDate& born, const QDate& day, int length)
{
    return int(born.daysTo(day) % length); // truncating, as the analysis text counts
}

double biorhythmValue(const QDate& born, const QDate& day, int length)
{
    return std::sin(2.0 * std::numbers::pi * double(biorhythmRemainder(born, day, length)) / double(length));
}

BiorhythmChart::BiorhythmChart(QWidget& mainWindow, const QString& name, const QDate& born, const QDate& today)
    : QDialog(&mainWindow), born_(born), today_(today)
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_sjl"), QStringLiteral("三节律"), QSize(680, 460), mainWindow);
    chartView_ = new QChartView(this);
    chartView_->setObjectName(QStringLiteral("Chart_sjl"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMouseTracking(true);
    chartView_->viewport()->installEventFilter(this);
    Label_sjlsz = new QLabel(this);
    Label_sjlsz->setObjectName(QStringLiteral("Label_sjlsz"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartView_, 1);
    layout->addWidget(Label_sjlsz);
    buildChart(name);
    Label_sjlsz->setText(readout(today_));
}

void BiorhythmChart::buildChart(const QString& name)
{
    auto* chart = new QChart;
    const QString whose = name.trimmed().isEmpty() ? QString() : name.trimmed() + QStringLiteral("的");
    chart->setTitle(QStringLiteral("%1三节律（出生 %2）").arg(whose, born_.toString(Qt::ISODate)));
    chart->legend()->setAlignment(Qt::AlignBottom);
    const QDate first = today_.addDays(-kDaysBefore);
    const QDate last = today_.addDays(kDaysAfter);

    auto* critical = new QScatterSeries;
    critical->setName(QStringLiteral("临界日"));
    critical->setMarkerSize(9);
    critical->setColor(Qt::black);
    for (const BiorhythmCycle& cycle : biorhythmCycles()) {
        auto* curve = new QLineSeries;
        curve->setName(QStringLiteral("%1（%2天）").arg(QString::fromUtf16(cycle.name)).arg(cycle.length));
        curve->setPen(QPen(cycle.colour, 2));
        for (QDate day = first; day <= last; day = day.addDays(1))
            curve->append(atNoon(day), 100.0 * biorhythmValue(born_, day, cycle.length));
        chart->addSeries(curve);
        // A curve crosses zero every half cycle from birth: on a day, or between two for an odd length.
        const qint64 lived = born_.daysTo(first);
        const qint64 firstHalf = lived >= 0 ? (2 * lived + cycle.length - 1) / cycle.length : 0;
        for (qint64 half = firstHalf;; ++half) {
            const qreal at = atNoon(born_) + qreal(half) * qreal(cycle.length) / 2.0 * kDayMsecs;
            if (at > atNoon(last))
                break;
            if (at >= atNoon(first))
                critical->append(at, 0);
        }
    }
    chart->addSeries(critical);

    auto* todayLine = new QLineSeries;
    todayLine->setName(QStringLiteral("今天"));
    todayLine->setPen(QPen(Qt::gray, 1.5, Qt::DashLine));
    todayLine->append(atNoon(today_), -100);
    todayLine->append(atNoon(today_), 100);
    chart->addSeries(todayLine);

    auto* days = new QDateTimeAxis;
    days->setFormat(QStringLiteral("MM-dd"));
    days->setTickCount(10);
    days->setRange(QDateTime::fromMSecsSinceEpoch(qint64(atNoon(first))),
                   QDateTime::fromMSecsSinceEpoch(qint64(atNoon(last))));
    auto* values = new QValueAxis;
    values->setRange(-100, 100);
    values->setTickCount(5);
    values->setLabelFormat(QStringLiteral("%d%%"));
    chart->addAxis(days, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(days);
        series->attachAxis(values);
    }
    chartView_->setChart(chart);
}

QString BiorhythmChart::readout(const QDate& day) const
{
    QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
    if (day == today_)
        text += QStringLiteral("（今天）");
    for (const BiorhythmCycle& cycle : biorhythmCycles()) {
        const int remainder = biorhythmRemainder(born_, day, cycle.length);
        text += QStringLiteral("　%1 余数%2 %3%")
                    .arg(QString::fromUtf16(cycle.name))
                    .arg(remainder, 2, 10, QLatin1Char('0'))
                    .arg(qRound(100.0 * biorhythmValue(born_, day, cycle.length)));
    }
    return text;
}

bool BiorhythmChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chartView_->viewport() && event->type() == QEvent::MouseMove) {
        const QPointF at = chartView_->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint());
        QChart* chart = chartView_->chart();
        const QPointF value = chart->mapToValue(chart->mapFromScene(at));
        // A day's point is at its noon: the pointer anywhere in the day reads that day.
        const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(value.x())).date();
        if (day >= today_.addDays(-kDaysBefore) && day <= today_.addDays(kDaysAfter))
            Label_sjlsz->setText(readout(day));
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace jnh::contacts
