#pragma once

#include <QColor>
#include <QLabel>
#include <QObject>

#include <optional>

namespace jnh::ui {

// Makes a label clickable: a tooltip, the hand cursor where asked, and where a hover colour is given
// the highlight of a link: that colour and underline while the mouse moves over it, black without
// underline when it leaves (the font's other attributes kept). Reports left clicks. It goes with its
// label.
class LinkLabel : public QObject {
    Q_OBJECT

public:
    static inline const QColor kBlue{0, 0, 255};
    static inline const QColor kGreen{0, 128, 0};

    static LinkLabel* attach(QLabel* label, const QString& hint, bool handCursor, std::optional<QColor> hover);

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LinkLabel(QLabel* label, std::optional<QColor> hover);
    void show(const QColor& colour, bool underline);

    QLabel* label_;
    std::optional<QColor> hover_;
};

} // namespace jnh::ui
