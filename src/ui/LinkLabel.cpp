#include "ui/LinkLabel.h"

#include "ui/Accessibility.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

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
    auto* link = new LinkLabel(label, hover);
    // The label's field offers the same tool to the keyboard and to a screen reader.
    if (QWidget* field = label->buddy()) {
        link->hint_ = hint;
        label->setAccessibleDescription(QStringLiteral("在%1框里按 %2：%3").arg(label->text(), kFieldToolKeys, hint));
        addFieldTool(field, hint, [link, field] {
            // A label that does nothing now says why, as its tip does.
            if (link->label_->isEnabled())
                Q_EMIT link->clicked();
            else
                QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), link->label_->toolTip(), field);
        });
    } else {
        // A link of its own is a tab stop, pressed by Enter or the space bar.
        label->setFocusPolicy(Qt::StrongFocus);
        addFieldTool(label, hint, [link] { Q_EMIT link->clicked(); });
    }
    return link;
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
    case QEvent::ToolTip:
        // The tip shown names the keys of the label's field; the label's own tip stays the tool's.
        if (!hint_.isEmpty() && label_->isEnabled()) {
            QToolTip::showText(
                static_cast<QHelpEvent*>(event)->globalPos(),
                QStringLiteral("%1\n在%2框里按 %3").arg(label_->toolTip(), label_->text(), kFieldToolKeys), label_);
            return true;
        }
        break;
    case QEvent::MouseMove:
    case QEvent::FocusIn: // a link reached by Tab lights up as under the mouse
        if (hover_)
            show(*hover_, true);
        break;
    case QEvent::Leave:
    case QEvent::FocusOut:
        if (hover_)
            show(Qt::black, false);
        break;
    case QEvent::MouseButtonPress:
        // The press belongs to the link: it must not reach what lies behind the label.
        return true;
    case QEvent::MouseButtonRelease:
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
