#include "exchange/VCard.h"

#include "exchange/ContentLines.h"
#include "exchange/ExchangeError.h"
#include "exchange/TextDecoding.h"

#include <QDate>

#include <array>
#include <QRegularExpression>

namespace jnh::exchange {

namespace {

bool isChinese(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

// "19900517", "1990-05-17", "--0517", "--05-17", with or without a time: the stored form.
QString birthdayFrom(const QString& value)
{
    const QString day = value.section(QLatin1Char('T'), 0, 0).trimmed();
    static const QRegularExpression full(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    if (const auto m = full.match(day); m.hasMatch())
        return QStringLiteral("%1-%2-%3").arg(m.captured(1), m.captured(2), m.captured(3));
    if (const auto m = noYear.match(day); m.hasMatch())
        return QStringLiteral("--%1-%2").arg(m.captured(1), m.captured(2));
    return value.trimmed();
}

// A 生日 text that vCard's BDAY can carry as it is.
bool isVCardBirthday(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}|--\\d{2}-\\d{2})$"));
    return form.match(text).hasMatch();
}

QString joinNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(QLatin1Char(' '));
}

class CardReader {
public:
    void read(const ContentLine& line)
    {
        const QString& name = line.name;
        const QString decoded = line.decodedValue();
        if (name == QLatin1String("FN")) {
            fullName_ = unescapeValue(decoded).trimmed();
        } else if (name == QLatin1String("N")) {
            const QStringList parts = structuredParts(decoded);
            const QString family = parts.value(0).trimmed();
            const QString given = parts.value(1).trimmed();
            // A Chinese name is the family name and then the given name, with no space.
            nameFromParts_ = isChinese(family + given) ? family + given : joinNonEmpty({given, family});
        } else if (name == QLatin1String("TEL")) {
            QString number = unescapeValue(decoded).trimmed();
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.sliced(4);
            const QString column = line.hasType(QStringLiteral("FAX")) ? QStringLiteral("传真")
                : line.hasType(QStringLiteral("CELL"))                 ? QStringLiteral("手机")
                : line.hasType(QStringLiteral("WORK"))                 ? QStringLiteral("公司电话")
                : line.hasType(QStringLiteral("HOME"))                 ? QStringLiteral("电话")
                : !record_.contains(QStringLiteral("手机"))            ? QStringLiteral("手机")
                                                                       : QStringLiteral("电话");
            setOnce(column, number);
        } else if (name == QLatin1String("EMAIL")) {
            setOnce(line.hasType(QStringLiteral("WORK")) ? QStringLiteral("公司电邮") : QStringLiteral("电邮"),
                    unescapeValue(decoded).trimmed());
        } else if (name == QLatin1String("URL")) {
            setOnce(line.hasType(QStringLiteral("WORK")) ? QStringLiteral("公司主页") : QStringLiteral("主页"),
                    unescapeValue(decoded).trimmed());
        } else if (name == QLatin1String("ADR")) {
            const QStringList p = structuredParts(decoded);
            // pobox; extended; street; locality; region; code; country
            const QString address = joinNonEmpty({p.value(6), p.value(4), p.value(3), p.value(2), p.value(1)});
            const bool work = line.hasType(QStringLiteral("WORK"));
            setOnce(work ? QStringLiteral("公司地址") : QStringLiteral("地址"), address);
            setOnce(work ? QStringLiteral("公司邮编") : QStringLiteral("邮编"), p.value(5).trimmed());
        } else if (name == QLatin1String("ORG")) {
            setOnce(QStringLiteral("公司"), joinNonEmpty(structuredParts(decoded)));
        } else if (name == QLatin1String("BDAY")) {
            setOnce(QStringLiteral("生日"), birthdayFrom(unescapeValue(decoded)));
        } else if (name == QLatin1String("NOTE")) {
            setOnce(QStringLiteral("其它"), withNewlines(unescapeValue(decoded)));
        } else if (name == QLatin1String("X-QQ")) {
            setOnce(QStringLiteral("腾讯"), unescapeValue(decoded).trimmed());
        } else if (name == QLatin1String("IMPP")) {
            const QString address = unescapeValue(decoded).trimmed();
            if (address.startsWith(QLatin1String("qq:"), Qt::CaseInsensitive))
                setOnce(QStringLiteral("腾讯"), address.sliced(3));
        } else if (name == QLatin1String("GENDER")) {
            const QString sex = structuredParts(decoded).value(0).trimmed().toUpper();
            setOnce(QStringLiteral("性别"),
                    sex == QLatin1String("M")       ? QStringLiteral("男")
                        : sex == QLatin1String("F") ? QStringLiteral("女")
                                                    : QString());
        } else {
            for (const auto& [column, property] : vCardExtensionNames()) {
                if (name == property)
                    record_[column] = withNewlines(unescapeValue(decoded));
            }
        }
    }

    Record finish()
    {
        const QString name = !fullName_.isEmpty() ? fullName_ : nameFromParts_;
        if (!name.isEmpty())
            record_[QStringLiteral("姓名")] = name;
        return std::move(record_);
    }

private:
    void setOnce(const QString& column, const QString& value)
    {
        if (!value.isEmpty() && !record_.contains(column))
            record_[column] = value;
    }

    Record record_;
    QString fullName_;
    QString nameFromParts_;
};

} // namespace

const std::vector<std::pair<QString, QString>>& vCardExtensionNames()
{
    static const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("备注"), QStringLiteral("X-JNH-REMARK")},
        {QStringLiteral("性别"), QStringLiteral("X-JNH-GENDER")},
        {QStringLiteral("血型"), QStringLiteral("X-JNH-BLOOD-TYPE")},
        {QStringLiteral("婚否"), QStringLiteral("X-JNH-MARRIED")},
        {QStringLiteral("生日"), QStringLiteral("X-JNH-BIRTHDAY")}, // a 生日 text BDAY cannot carry
        {QStringLiteral("学历"), QStringLiteral("X-JNH-EDUCATION")},
        {QStringLiteral("专业"), QStringLiteral("X-JNH-MAJOR")},
        {QStringLiteral("学校"), QStringLiteral("X-JNH-SCHOOL")},
        {QStringLiteral("空间"), QStringLiteral("X-JNH-SPACE")},
        {QStringLiteral("家庭其它"), QStringLiteral("X-JNH-HOME-NOTE")},
        {QStringLiteral("公司其它"), QStringLiteral("X-JNH-WORK-NOTE")},
    };
    return names;
}

ReadResult readVCards(const QString& text, const QString& fileName)
{
    ReadResult result;
    std::optional<CardReader> card;
    int cardLine = 0;
    bool sawCard = false;
    bool broken = false;
    QString brokenWhy;
    for (const ContentLine& line : parseContentLines(text)) {
        const QString value = line.value.trimmed().toUpper();
        if (line.name == QLatin1String("BEGIN") && value == QLatin1String("VCARD")) {
            if (card)
                result.unreadable.push_back({cardLine, QStringLiteral("名片没有结束（缺少 END:VCARD）")});
            card.emplace();
            cardLine = line.lineNumber;
            sawCard = true;
            broken = false;
            continue;
        }
        if (line.name == QLatin1String("END") && value == QLatin1String("VCARD")) {
            if (!card) {
                result.unreadable.push_back({line.lineNumber, QStringLiteral("END:VCARD 之前没有 BEGIN:VCARD")});
                continue;
            }
            Record record = card->finish();
            card.reset();
            if (broken)
                result.unreadable.push_back({cardLine, brokenWhy});
            else if (record.isEmpty())
                result.unreadable.push_back({cardLine, QStringLiteral("名片里没有姓名、电话或其他能保存的内容")});
            else
                result.entries.push_back({std::move(record), cardLine, {}});
            continue;
        }
        if (!card) {
            result.unreadable.push_back({line.lineNumber, QStringLiteral("这一行不在任何名片里")});
            continue;
        }
        if (line.name.isEmpty()) {
            if (!broken)
                brokenWhy = QStringLiteral("第 %1 行不是“名称:值”的形式").arg(line.lineNumber);
            broken = true;
            continue;
        }
        card->read(line);
    }
    if (card)
        result.unreadable.push_back({cardLine, QStringLiteral("名片没有结束（缺少 END:VCARD）")});
    if (!sawCard)
        throw ExchangeError(QStringLiteral("文件“%1”不是 vCard 名片文件：没有 BEGIN:VCARD。").arg(fileName));
    return result;
}

QString writeVCards(const std::vector<Record>& contacts)
{
    // The column names made once: a large book has a hundred thousand records.
    static const std::array<QString, 21> names = {
        QStringLiteral("姓名"),
        QStringLiteral("手机"),
        QStringLiteral("电话"),
        QStringLiteral("公司电话"),
        QStringLiteral("传真"),
        QStringLiteral("电邮"),
        QStringLiteral("公司电邮"),
        QStringLiteral("主页"),
        QStringLiteral("公司主页"),
        QStringLiteral("地址"),
        QStringLiteral("邮编"),
        QStringLiteral("公司地址"),
        QStringLiteral("公司邮编"),
        QStringLiteral("公司"),
        QStringLiteral("生日"),
        QStringLiteral("其它"),
        QStringLiteral("腾讯"),
        QString(),
        QString(),
        QString(),
        QString(),
    };
    enum {
        Name,
        Mobile,
        Phone,
        WorkPhone,
        Fax,
        Mail,
        WorkMail,
        Home,
        WorkHome,
        Address,
        Code,
        WorkAddress,
        WorkCode,
        Company,
        Birthday,
        Other,
        QQ
    };
    QString out;
    out.reserve(qsizetype(contacts.size()) * 1024);
    const auto property = [&out](QStringView head, const QString& value) {
        if (!value.isEmpty())
            appendFoldedLine(out, head, value);
    };
    for (const Record& c : contacts) {
        const auto v = [&c](int column) { return c.value(names[std::size_t(column)]); };
        out += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\n");
        appendFoldedLine(out, u"FN", escapeValue(v(Name)));
        appendFoldedLine(out, u"N", escapeValue(v(Name)) + QStringLiteral(";;;;"));
        property(u"TEL;TYPE=CELL", escapeValue(v(Mobile)));
        property(u"TEL;TYPE=HOME", escapeValue(v(Phone)));
        property(u"TEL;TYPE=WORK", escapeValue(v(WorkPhone)));
        property(u"TEL;TYPE=WORK,FAX", escapeValue(v(Fax)));
        property(u"EMAIL;TYPE=INTERNET,HOME", escapeValue(v(Mail)));
        property(u"EMAIL;TYPE=INTERNET,WORK", escapeValue(v(WorkMail)));
        property(u"URL;TYPE=HOME", escapeValue(v(Home)));
        property(u"URL;TYPE=WORK", escapeValue(v(WorkHome)));
        // The address whole in the street part: it is one text in the book.
        if (!v(Address).isEmpty() || !v(Code).isEmpty())
            property(u"ADR;TYPE=HOME", QStringLiteral(";;%1;;;%2;").arg(escapeValue(v(Address)), escapeValue(v(Code))));
        if (!v(WorkAddress).isEmpty() || !v(WorkCode).isEmpty())
            property(u"ADR;TYPE=WORK",
                     QStringLiteral(";;%1;;;%2;").arg(escapeValue(v(WorkAddress)), escapeValue(v(WorkCode))));
        property(u"ORG", escapeValue(v(Company)));
        const QString birthday = v(Birthday);
        const bool bday = isVCardBirthday(birthday);
        property(u"BDAY", bday ? birthday : QString());
        property(u"NOTE", escapeValue(v(Other)));
        property(u"X-QQ", escapeValue(v(QQ)));
        for (const auto& [column, name] : vCardExtensionNames()) {
            if (column == names[Birthday] && bday)
                continue;
            property(name, escapeValue(c.value(column)));
        }
        out += QStringLiteral("END:VCARD\r\n");
    }
    return out;
}

} // namespace jnh::exchange
