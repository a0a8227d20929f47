#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace jnh::app {

// The font of the large text fields with everything the settings record keeps of it. What one run
// stores, the next restores unchanged.
struct TextFont {
    QFont font;
    QColor colour; // used unless the colour is the system's window-text colour
    bool windowTextColour = true;
    int charset = 134; // Windows character set number; kept as stored
    QString pitch = QStringLiteral("fpDefault");

    // Settings column -> value, in the order they are written.
    struct Column {
        QString name;
        QVariant value;
    };
    std::vector<Column> columns() const;

    // Applies stored columns on top of this font: charset, colour, height, name, pitch, then size
    // (which decides the final height), then the styles whose column holds exactly its own name.
    // A style is never removed; an unknown pitch text leaves the pitch as it is.
    void restore(const std::function<QVariant(const QString&)>& column);

    // The font the user chose in the font dialog, with the colour chosen beside it.
    void choose(const QFont& chosen, const std::optional<QColor>& chosenColour);

    static TextFont designFont();
};

// The window-text system colour, as the colour column stores system colours.
inline constexpr qint32 kWindowTextColour = qint32(0x80000008u);

} // namespace jnh::app
