/*
 * Loads the curve-drawing widget from a separate library at run time and sets it in a dialog above
 * a one-line readout. The constructor gets the maker function first, then builds the label and the
 * view. After that the view drives the text: it reports a day through the callback, and readout
 * turns that day into the line shown.
 */
#include "contacts/BiorhythmChart.h"

#include "chart/BiorhythmView.h"
#include "contacts/Biorhythm.h"
#include "ui/Controls.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QVBoxLayout>

#include <stdexcept>

namespace jnh::contacts {

namespace {

// The chart's library, opened once and kept for the program's life.
BiorhythmViewMaker viewMaker()
{
    static QLibrary library;
    static BiorhythmViewMaker maker = nullptr;
    // Only a successful lookup is remembered. After a failure maker stays null, so the next chart
    // tries to load the library again.
    if (maker)
        return maker;
    library.setFileName(QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral(JNH_CHART_DIR_FROM_BIN "/jnh_biorhythm_view")));
    maker = reinterpret_cast<BiorhythmViewMaker>(library.resolve(kBiorhythmViewMakerSymbol));
    if (!maker)
        throw std::runtime_error(QStringLiteral("无法打开三节律图表的组件（%1），请重新安装锦囊盒。")
                                     .arg(library.errorString())
                                     .toStdString());
    return maker;
}

} // namespace

BiorhythmChart::BiorhythmChart(QWidget& mainWindow, const QString& name, const QDate& born, const QDate& today)
    : QDialog(&mainWindow), born_(born), today_(today)
{
    // Comes before any widget is made, so a library that cannot be opened throws before the dialog
    // is set up.
    const BiorhythmViewMaker makeView = viewMaker();
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_sjl"), QStringLiteral("三节律"), QSize(680, 460), mainWindow);
    Label_sjlsz = new QLabel(this);
    Label_sjlsz->setObjectName(QStringLiteral("Label_sjlsz"));
    // The callback writes to Label_sjlsz, so the label has to exist before the view can report a
    // day.
    QWidget* view = makeView(this, name, born_, today_, kDaysBefore, kDaysAfter,
                             [this](const QDate& day) { Label_sjlsz->setText(readout(day)); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 1);
    layout->addWidget(Label_sjlsz);
    Label_sjlsz->setText(readout(today_));
}

QString BiorhythmChart::readout(const QDate& day) const
{
    QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
    if (day == today_)
        text += QStringLiteral("（今天）");
    for (const BiorhythmCycle& cycle : kBiorhythmCycles) {
        // For a day 30 days after birth the 23-day cycle leaves 7, and the sine of 7/23 of a turn
        // is about 0.94, shown as "余数07 94%".
        const int remainder = biorhythmRemainder(born_, day, cycle.length);
        text += QStringLiteral("　%1 余数%2 %3%")
                    .arg(QString::fromUtf16(cycle.name))
                    .arg(remainder, 2, 10, QLatin1Char('0'))
                    .arg(qRound(100.0 * biorhythmValue(born_, day, cycle.length)));
    }
    return text;
}

} // namespace jnh::contacts
