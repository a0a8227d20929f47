/*
 * Translates between a Qt font and the columns of a settings record, which keep Windows-style
 * values: a negative pixel height, a colour number with red lowest, and styles as names. columns()
 * writes what restore() reads. A QFont has its size either in points or in pixels, so both methods
 * have to handle the two forms.
 */
#include "window/TextFont.h"

#include <QVariant>

#include <cmath>

namespace jnh::app {

namespace {

// Heights are counted in pixels at the 96 dots per inch the stored values were made for.
int heightForPoints(int points)
{
    // For example, 8 points are 10.67 pixels, stored as -11, and 12 points are stored as -16.
    return -int(std::lround(points * 96.0 / 72.0));
}

const QString kBold = QStringLiteral("fsBold");
const QString kItalic = QStringLiteral("fsItalic");
const QString kUnderline = QStringLiteral("fsUnderline");
const QString kStrikeout = QStringLiteral("fsStrikeout");

} // namespace

TextFont TextFont::designFont()
{
    TextFont design;
    design.font = QFont(QStringLiteral("MS Sans Serif"));
    // Written out, 11 pixels become Height -11 and Size 8, since 8.25 points round down.
    design.font.setPixelSize(11);
    design.charset = 1; // the default character set
    return design;
}

std::vector<TextFont::Column> TextFont::columns() const
{
    // Red is the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    const qint32 colourValue = windowTextColour ? kWindowTextColour
                                                : qint32(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
    // pointSize() is -1 for a font sized in pixels, so the points are then worked out from the
    // pixels.
    const int points = font.pointSize() > 0 ? font.pointSize() : int(std::lround(font.pixelSize() * 72.0 / 96.0));
    // A pixel size is written as it is; going through the rounded points could change it.
    const int height = font.pointSize() > 0 ? heightForPoints(points) : -font.pixelSize();
    return {
        {QStringLiteral("Charset"), charset},
        {QStringLiteral("Color"), colourValue},
        {QStringLiteral("Height"), height},
        {QStringLiteral("Name"), font.family()},
        {QStringLiteral("Size"), points},
        {QStringLiteral("Pitch"), pitch},
        {kBold, font.bold() ? kBold : QString()},
        {kItalic, font.italic() ? kItalic : QString()},
        {kUnderline, font.underline() ? kUnderline : QString()},
        {kStrikeout, font.strikeOut() ? kStrikeout : QString()},
    };
}

void TextFont::restore(const std::function<QVariant(const QString&)>& column)
{
    charset = column(QStringLiteral("Charset")).toInt();
    const qint64 stored = column(QStringLiteral("Color")).toLongLong();
    // System colours have the top bit set and so read as negative; the last explicit colour is
    // then left alone.
    windowTextColour = stored < 0;
    if (!windowTextColour)
        colour = QColor(int(stored & 0xff), int((stored >> 8) & 0xff), int((stored >> 16) & 0xff));
    const int height = column(QStringLiteral("Height")).toInt();
    // Either sign is taken as a pixel size; 0 leaves the present size.
    if (height < 0)
        font.setPixelSize(-height);
    else if (height > 0)
        font.setPixelSize(height);
    const QString name = column(QStringLiteral("Name")).toString();
    if (!name.isEmpty())
        font.setFamily(name);
    const QString storedPitch = column(QStringLiteral("Pitch")).toString();
    if (storedPitch == u"fpFixed" || storedPitch == u"fpVariable" || storedPitch == u"fpDefault") {
        pitch = storedPitch;
        font.setFixedPitch(storedPitch == u"fpFixed");
    }
    // Has to follow the height, because setPointSize() replaces a pixel size. Height -11 with Size
    // 8 ends as 8 points, which columns() writes as -11 again.
    const int size = column(QStringLiteral("Size")).toInt();
    if (size > 0)
        font.setPointSize(size);
    if (column(kBold).toString() == kBold)
        font.setBold(true);
    if (column(kItalic).toString() == kItalic)
        font.setItalic(true);
    if (column(kUnderline).toString() == kUnderline)
        font.setUnderline(true);
    if (column(kStrikeout).toString() == kStrikeout)
        font.setStrikeOut(true);
}

void TextFont::choose(const QFont& chosen, const std::optional<QColor>& chosenColour)
{
    font = chosen;
    // The chosen font tells fixed pitch or not, so fpVariable does not outlast a new choice. The
    // charset stays as stored.
    pitch = chosen.fixedPitch() ? QStringLiteral("fpFixed") : QStringLiteral("fpDefault");
    // Without a colour, both the old colour and the system-colour flag stay.
    if (chosenColour) {
        colour = *chosenColour;
        windowTextColour = false;
    }
}

} // namespace jnh::app
