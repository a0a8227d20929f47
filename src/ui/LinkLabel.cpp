/*
 * Turns a plain label into a link by filtering its events instead of subclassing it. attach sets
 * the tooltip and cursor and creates the filter object, which the label owns as its parent. Moving
 * and leaving restyle the label through show, and a left release emits clicked.
 */
#include "ui/LinkLabel.h"

#include <QEvent>
#include <QMouseEvent>

namespace jnh::ui {

LinkLabel::LinkLabel(QLabel* label, std::optional<QColor> hover) : QObject(label), label_(label), hover_(hover)
{
    label_->installEventFilter(this);
    // Without tracking, Qt sends MouseMove only while a button is held, and plain hovering would
    // not highlight the label.
    label_->setMouseTracking(true);
}

LinkLabel* LinkLabel::attach(QLabel* label, const QString& hint, bool handCursor, std::optional<QColor> hover)
{
    label->setToolTip(hint);
    if (handCursor)
        label->setCursor(Qt::PointingHandCursor);
    return new LinkLabel(label, hover);
}

void LinkLabel::show(const QColor& colour, bool underline)
{
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, colour);
    label_->setPalette(palette);
    QFont font = label_->font();
    font.setUnderline(underline);
    label_->setFont(font);
}

bool LinkLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != label_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (hover_)
            show(*hover_, true);
        break;
    case QEvent::Leave:
        if (hover_)
            show(Qt::black, false);
        break;
    case QEvent::MouseButtonPress:
        // The press belongs to the link: it must not reach what lies behind the label.
        return true;
    case QEvent::MouseButtonRelease:
        // The position is in the label's own coordinates, so a press dragged off the label and
        // released outside does not count.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
            && label_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            Q_EMIT clicked();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace jnh::ui
