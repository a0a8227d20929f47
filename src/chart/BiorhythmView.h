#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

// The biorhythm chart's view, in a library of its own that the program opens only when a chart is
// first shown: Qt Charts and the OpenGL libraries it pulls in stay unloaded at every other start.

// The three cycles of someone born on `born` as curves from `daysBefore` days before `today` to
// `daysAfter` after, today and the critical days (where a curve crosses zero) marked.
// `pointedAt` hears of the day under the pointer. A widget named "Chart_sjl" (a QChartView).
using BiorhythmViewMaker = QWidget* (*)(QWidget* parent, const QString& name, const QDate& born, const QDate& today,
                                        int daysBefore, int daysAfter, std::function<void(const QDate&)> pointedAt);

// The symbol the library exports the maker by.
inline constexpr char kBiorhythmViewMakerSymbol[] = "jnhMakeBiorhythmView";
