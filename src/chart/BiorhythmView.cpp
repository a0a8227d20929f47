/*
 * Draws biorhythm curves in a Qt Charts view and tells a callback which day the pointer is over.
 * The exported maker turns the two day counts into one span, first to last, and gives it both to
 * the view, which filters pointer days by it, and to the function that builds the chart. Days and
 * pointer positions meet on one scale, milliseconds since the epoch, with a day's point at local
 * noon. The view can read a day only once its chart has series and axes, so the maker sets the
 * finished chart before it returns.
 */
#include "chart/BiorhythmView.h"

#include "contacts/Biorhythm.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>

namespace {

using jnh::contacts::BiorhythmCycle;

// Noon of the day, as the chart's time axis counts: a day's point sits in the middle of its day.
qreal atNoon(const QDate& day)
{
    return qreal(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch());
}

// A nominal day of 24 hours, used only to place the zero crossings; the curves' own points come
// from the calendar through atNoon.
constexpr qreal kDayMsecs = 24.0 * 3600.0 * 1000.0;

// The index is a position in kBiorhythmCycles and must be 0 to 2: nothing checks it, so a fourth
// cycle would need a fourth colour here.
QColor colourOf(int cycle)
{
    static const QColor colours[] = {QColor(0xd0, 0x30, 0x30), QColor(0x20, 0x90, 0x40), QColor(0x20, 0x50, 0xc0)};
    return colours[cycle];
}

class BiorhythmView : public QChartView {
public:
    BiorhythmView(QWidget* parent, const QDate& first, const QDate& last, std::function<void(const QDate&)> pointedAt)
        : QChartView(parent), first_(first), last_(last), pointedAt_(std::move(pointedAt))
    {
        setObjectName(QStringLiteral("Chart_sjl"));
        setAccessibleName(QStringLiteral("三节律曲线"));
        viewport()->setAccessibleName(QStringLiteral("三节律曲线"));
        setRenderHint(QPainter::Antialiasing);
        // Without tracking, moves would arrive only while a button is held down.
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        QChartView::mouseMoveEvent(event);
        const QPointF value = chart()->mapToValue(chart()->mapFromScene(mapToScene(event->position().toPoint())));
        // A day's point is at its noon: the pointer anywhere in the day reads that day.
        const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(value.x())).date();
        // Positions beside the plot map to days outside the span, which are dropped here; an empty
        // callback would throw if it were called.
        if (day >= first_ && day <= last_ && pointedAt_)
            pointedAt_(day);
    }

private:
    QDate first_;
    QDate last_;
    std::function<void(const QDate&)> pointedAt_;
};

QChart* chartOf(const QString& name, const QDate& born, const QDate& today, const QDate& first, const QDate& last)
{
    auto* chart = new QChart;
    const QString whose = name.trimmed().isEmpty() ? QString() : name.trimmed() + QStringLiteral("的");
    chart->setTitle(QStringLiteral("%1三节律（出生 %2）").arg(whose, born.toString(Qt::ISODate)));
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* critical = new QScatterSeries;
    critical->setName(QStringLiteral("临界日"));
    critical->setMarkerSize(9);
    critical->setColor(Qt::black);
    for (int c = 0; c < int(jnh::contacts::kBiorhythmCycles.size()); ++c) {
        const BiorhythmCycle& cycle = jnh::contacts::kBiorhythmCycles[std::size_t(c)];
        auto* curve = new QLineSeries;
        curve->setName(QStringLiteral("%1（%2天）").arg(QString::fromUtf16(cycle.name)).arg(cycle.length));
        curve->setPen(QPen(colourOf(c), 2));
        for (QDate day = first; day <= last; day = day.addDays(1))
            curve->append(atNoon(day), 100.0 * jnh::contacts::biorhythmValue(born, day, cycle.length));
        chart->addSeries(curve);
        // A curve crosses zero every half cycle from birth: on a day, or between two for an odd length.
        const qint64 lived = born.daysTo(first);
        // Rounds 2 * lived / length up to the first crossing not before the span: 10 days lived in
        // a 23-day cycle give (20 + 22) / 23 = 1, the crossing 11.5 days after birth. With a birth
        // after the span's start, counting begins at 0, the birth itself.
        const qint64 firstHalf = lived >= 0 ? (2 * lived + cycle.length - 1) / cycle.length : 0;
        for (qint64 half = firstHalf;; ++half) {
            const qreal at = atNoon(born) + qreal(half) * qreal(cycle.length) / 2.0 * kDayMsecs;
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
    todayLine->append(atNoon(today), -100);
    todayLine->append(atNoon(today), 100);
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
    // A series can be attached only to an axis its chart already has, so this follows both addAxis
    // calls and the last addSeries.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(days);
        series->attachAxis(values);
    }
    return chart;
}

} // namespace

// C linkage keeps the exported name equal to kBiorhythmViewMakerSymbol. The parameters must match
// BiorhythmViewMaker, since a lookup by name checks no types.
extern "C" Q_DECL_EXPORT QWidget* jnhMakeBiorhythmView(QWidget* parent, const QString& name, const QDate& born,
                                                       const QDate& today, int daysBefore, int daysAfter,
                                                       std::function<void(const QDate&)> pointedAt)
{
    const QDate first = today.addDays(-daysBefore);
    const QDate last = today.addDays(daysAfter);
    auto* view = new BiorhythmView(parent, first, last, std::move(pointedAt));
    view->setChart(chartOf(name, born, today, first, last));
    return view;
}
