/*
 * Builds plain-text cards from tables of steps. Each public function only supplies its table;
 * build walks it in order, asks the caller's lookup for each column and joins the pieces that have
 * a value. Layout therefore lives wholly in the tables, and the order of the rows is the order of
 * the text.
 */
#include "contacts/CardTexts.h"

#include <initializer_list>

namespace jnh::contacts {

namespace {

// One step of a builder: when `column` holds a value, `before` + value + `after` is added.
struct Step {
    // The text before and after goes in only together with the value, so separators, labels and
    // line breaks vanish with an empty column.
    const char16_t* column;
    const char16_t* before;
    const char16_t* after;
};

// Every text starts empty: a card for one contact never carries another's lines, also when its
// 姓名 is empty.
QString build(const ContactValue& value, std::initializer_list<Step> steps)
{
    QString text;
    for (const Step& step : steps) {
        const QString v = value(QString::fromUtf16(step.column));
        // Only the empty text counts as missing; a value of blanks alone still brings its label
        // and line break.
        if (!v.isEmpty())
            text += QString::fromUtf16(step.before) + v + QString::fromUtf16(step.after);
    }
    return text;
}

} // namespace

QString commonInformationText(const ContactValue& value)
{
    // A column may appear in several rows and is looked up again for each. The comma belongs to
    // the value that follows it, so a missing 地址 leaves no double comma: 张三, 138 and 100000 give
    // "张三,138,100000" and a line break. The next 姓名 row begins with its own break, which makes the
    // blank line between the blocks.
    return build(value,
                 {
                     {u"姓名", u"", u""},
                     {u"手机", u",", u""},
                     {u"地址", u",", u""},
                     {u"邮编", u",", u"\r\n"},
                     {u"姓名", u"\r\n姓名:", u"\r\n"},
                     {u"手机", u"手机:", u"\r\n"},
                     {u"地址", u"地址:", u"\r\n"},
                     {u"邮编", u"邮编:", u"\r\n"},
                     {u"姓名", u"\r\n", u""},
                     {u"手机", u",", u""},
                     {u"公司地址", u",", u""},
                     {u"公司邮编", u",", u"\r\n"},
                     {u"公司", u"\r\n公司名称:", u"\r\n"},
                     {u"姓名", u"联系人:", u""},
                     {u"手机", u" 手机:", u"\r\n"},
                     {u"公司电话", u"电话:", u""},
                     {u"传真", u" 传真:", u"\r\n"},
                     {u"公司地址", u"地址:", u""},
                     {u"公司邮编", u" 邮编:", u"\r\n"},
                     {u"主页", u"主页:", u""},
                     {u"公司电邮", u" 邮箱:", u"\r\n"},
                 });
}

QString companyCard(const ContactValue& value)
{
    // Every row carries both its label and its line break, so a column can be left out without
    // leaving a gap.
    return build(value,
                 {
                     {u"姓名", u"姓名：", u"\r\n"},
                     {u"公司", u"公司：", u"\r\n"},
                     {u"公司电话", u"电话：", u"\r\n"},
                     {u"传真", u"传真：", u"\r\n"},
                     {u"公司电邮", u"邮箱：", u"\r\n"},
                     {u"公司主页", u"主页：", u"\r\n"},
                     {u"公司地址", u"地址：", u"\r\n"},
                     {u"公司邮编", u"邮编：", u"\r\n"},
                 });
}

QString familyCard(const ContactValue& value)
{
    return build(value,
                 {
                     {u"姓名", u"姓名：", u"\r\n"},
                     {u"电话", u"电话：", u"\r\n"},
                     {u"地址", u"地址：", u"\r\n"},
                     {u"邮编", u"邮编：", u"\r\n"},
                 });
}

} // namespace jnh::contacts
