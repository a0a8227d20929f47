#pragma once

#include <QString>

#include <functional>

namespace jnh::contacts {

// A contact's value of a column, as text; a null or missing value is the empty text.
using ContactValue = std::function<QString(const QString& column)>;

// The texts built from a contact, with CR LF line breaks. Each step adds its line only when its
// column holds a value; the common-information text uses the ASCII colon, the cards the full-width one.
QString commonInformationText(const ContactValue& value);
QString companyCard(const ContactValue& value);
QString familyCard(const ContactValue& value);

} // namespace jnh::contacts
