#pragma once

#include <QColor>
#include <QLabel>
#include <QObject>

#include <optional>

namespace jnh::ui {

// Makes a label clickable: a tooltip, the hand cursor where asked, and where a hover colour is given
// the highlight of a link: that colour and underline while the mouse moves over it, black without
// underline when it leaves (the font's other attributes kept). Reports left clicks. It goes with its
// label. A label with a buddy offers the same to the keyboard: F4 or Ctrl+Enter in its field, which
// lists it among its accessible actions, and the tip shown names those keys.
class LinkLabel : public QObject {
    Q_OBJECT

public:
    static inline const QColor kBlue{0, 0, 255};
    static inline const QColor kGreen{0, 128, 0};

    static LinkLabel* attach(QLabel* label, const QString& hint, bool handCursor, std::optional<QColor> hover);
    // The tool's name as its field offers it; empty for a label without a field.
    const QString& fieldTool() const { return hint_; }

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LinkLabel(QLabel* label, std::optional<QColor> hover);
    void show(const QColor& colour, bool underline);

    QLabel* label_;
    std::optional<QColor> hover_;
    QString hint_; // the tool's name, where the label's field offers it
};

} // namespace jnh::ui
