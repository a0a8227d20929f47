#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <map>

namespace jnh::books {

// Where the contact pages' fields and their labels go, both keyed by the field's object name.
struct ContactPlaces {
    std::map<QString, QRect> fields;
    std::map<QString, QRect> labels;
};

// Places every field and label of the three contact pages for pages of the given client size, by
// the pixel rules of the design; a label is as wide as its text (`labelWidth` of the field's name).
ContactPlaces contactPagesGeometry(int pageWidth, int pageHeight, const std::function<int(const QString&)>& labelWidth);

} // namespace jnh::books
