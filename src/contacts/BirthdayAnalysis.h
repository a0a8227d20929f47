#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>

namespace jnh::contacts {

// A birthday text that cannot be read, with the standard message naming the text that failed
// ("'5-' is not a valid integer value", "'1981-02-29' is not a valid date").
class BirthdayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The birthday the text gives, read as the analysis reads it; BirthdayError, with the analysis's
// message, when it gives none.
QDate readBirthday(const QString& birthdayText);
// The birthday the text gives, read as the analysis reads it; nothing when it gives none.
std::optional<QDate> birthdayDate(QStringView birthdayText);
// The same as numbers, for readers of a whole book (no calendar arithmetic).
struct BirthdayFields {
    int year;
    int month;
    int day;
};
std::optional<BirthdayFields> birthdayFields(QStringView birthdayText);
// The lunar date of birth and the next lunar birthday, as the 生日 box's tooltip shows them
// ("农历 庚午年四月廿三，下一个农历生日 2027-05-28（星期五）"); empty when the text is no date.
QString lunarBirthdayTip(const QString& birthdayText, const QDate& today);

// The birthday analysis of a contact: animal, star sign, ages, days lived and the three biorhythm
// cycles, six lines each ending in CR LF. The year, month and day are read at bytes 1-4, 6-7 and
// 9-10 of the text's GB18030 form. Nothing for an empty text; BirthdayError for one that is no date.
std::optional<QString> birthdayAnalysis(const QString& birthdayText, const QString& name, const QDate& today);

} // namespace jnh::contacts
