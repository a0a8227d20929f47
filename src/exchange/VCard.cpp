/*
 * Reads vCard files into contact records and writes records back as vCard 3.0. For each card the
 * reader first collects all its lines, then places them: labels become types, typed values go
 * before untyped ones, and what finds no free column is kept as a "名称：值" line. A card with a
 * malformed line, without an end or with nothing to store is refused with its line number, while
 * the rest of the file is still read. The writer picks property types that the reader sends back
 * to the same columns, and both sides share one table of extension names, so a change to either
 * side has to be matched in the other.
 */
#include "exchange/VCard.h"

#include "exchange/ContentLines.h"
#include "exchange/ExchangeError.h"
#include "exchange/TextDecoding.h"

#include <QDate>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace jnh::exchange {

namespace {

// One space or Latin letter is enough to make this false, so callers remove spaces first where
// those are allowed. Empty text is not Chinese either.
bool isChinese(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

// "19900517", "1990-05-17", "--0517", "--05-17", with or without a time: the stored form.
QString birthdayFrom(const QString& value)
{
    // The time is cut off at the "T": "1990-05-17T00:00:00" leaves "1990-05-17".
    const QString day = value.section(QLatin1Char('T'), 0, 0).trimmed();
    static const QRegularExpression full(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    if (const auto m = full.match(day); m.hasMatch())
        return QStringLiteral("%1-%2-%3").arg(m.captured(1), m.captured(2), m.captured(3));
    if (const auto m = noYear.match(day); m.hasMatch())
        return QStringLiteral("--%1-%2").arg(m.captured(1), m.captured(2));
    // Text in no known form is kept as the person wrote it rather than lost.
    return value.trimmed();
}

// A 生日 text that vCard's BDAY can carry as it is.
bool isVCardBirthday(const QString& text)
{
    // The hyphens are required here, as birthdayFrom puts them in when it recognises a day.
    static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}|--\\d{2}-\\d{2})$"));
    return form.match(text).hasMatch();
}

// Each part is trimmed and blank ones are dropped, so missing address or name parts leave no
// double spaces.
QString joinNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(QLatin1Char(' '));
}

// The common Chinese family names: a compound one is looked for before its first character alone.
const QStringList& compoundFamilyNames()
{
    static const QStringList names =
        QStringLiteral(
            "欧阳 司马 上官 诸葛 东方 皇甫 尉迟 公孙 慕容 长孙 宇文 司徒 夏侯 轩辕 令狐 端木 独孤 南宫 西门 澹台 公冶 "
            "宗政 濮阳 太史 申屠 闻人 赫连 钟离 呼延 万俟 单于 拓跋 百里 东郭 第五 左丘 公羊 司空 梁丘 乐正")
            .split(QLatin1Char(' '));
    return names;
}

const QString& singleFamilyNames()
{
    // One string searched by a single character, so each character in it is a family name of its
    // own.
    static const QString names = QStringLiteral(
        "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖萧田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔"
        "钟谭陆汪范金石廖贾夏韦付傅方白邹孟熊秦邱江尹薛闫阎段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤常温康施文牛樊"
        "葛邢安齐易乔伍庞颜倪庄聂章鲁岳翟殷詹申欧耿关兰焦俞左柳甘祝包宁尚符舒阮柯纪梅童凌毕单季裴霍涂成苗谷盛曲翁冉骆蓝"
        "路游辛靳管柴蒙鲍华喻祁蒲房滕屈饶解牟艾尤阳时穆农司卓古吉缪简车项连芦麦褚娄窦戚岑景党宫费卜冷晏席卫米柏宗瞿桂全"
        "佟应臧闵苟邬边卞姬师和仇栾隋商刁沙荣巫寇桑郎甄丛仲虞敖巩明佘池查麻苑迟邝官封谈匡鞠惠荆乐冀郁胥南班储原栗燕楚鄢"
        "劳谌奚皮粟冼蔺楼盘满闻位厉伊仝区郜海阚花权强帅屠豆朴盖练廉禹井祖漆巴丰支卿国狄平计索宣晋相初门云容敬来扈晁芮都"
        "普阙浦戈伏鹿薄邸雍辜羊阿乌母裘亓修邰赫杭况那宿鲜印逯隆茹诸战慕危玉银亢嵇公哈湛宾戎勾茅利於呼居揭干但尉冶斯元束"
        "檀衣信展阴昝智幸奉植衡富尧闭由");
    return names;
}

const QRegularExpression& appleLabel()
{
    // The capture is the word between the markers; text without the markers does not match and is
    // the user's own label.
    static const QRegularExpression apple(QStringLiteral("^_\\$!<(.*)>!\\$_$"));
    return apple;
}

// Apple's standard labels ("_$!<Mobile>!$_") in Chinese; any other label is the user's own words.
QString labelText(const QString& label)
{
    static const QHash<QString, QString> standard = {
        {QStringLiteral("MOBILE"), QStringLiteral("手机")},
        {QStringLiteral("IPHONE"), QStringLiteral("手机")},
        {QStringLiteral("HOME"), QStringLiteral("家庭")},
        {QStringLiteral("WORK"), QStringLiteral("工作")},
        {QStringLiteral("MAIN"), QStringLiteral("总机")},
        {QStringLiteral("OTHER"), QStringLiteral("其他")},
        {QStringLiteral("HOMEFAX"), QStringLiteral("家庭传真")},
        {QStringLiteral("WORKFAX"), QStringLiteral("公司传真")},
        {QStringLiteral("PAGER"), QStringLiteral("寻呼机")},
        {QStringLiteral("ASSISTANT"), QStringLiteral("助理")},
        {QStringLiteral("HOMEPAGE"), QStringLiteral("主页")},
        {QStringLiteral("ANNIVERSARY"), QStringLiteral("纪念日")},
        {QStringLiteral("SPOUSE"), QStringLiteral("配偶")},
        {QStringLiteral("CHILD"), QStringLiteral("子女")},
        {QStringLiteral("MOTHER"), QStringLiteral("母亲")},
        {QStringLiteral("FATHER"), QStringLiteral("父亲")},
        {QStringLiteral("PARENT"), QStringLiteral("父母")},
        {QStringLiteral("SIBLING"), QStringLiteral("兄弟姐妹")},
        {QStringLiteral("FRIEND"), QStringLiteral("朋友")},
        {QStringLiteral("MANAGER"), QStringLiteral("上司")},
        {QStringLiteral("PARTNER"), QStringLiteral("伴侣")},
        {QStringLiteral("SCHOOL"), QStringLiteral("学校")},
    };
    // A marked word that is not in the table is returned without its markers: "_$!<Foo>!$_"
    // becomes "Foo".
    if (const auto m = appleLabel().match(label.trimmed()); m.hasMatch())
        return standard.value(m.captured(1).toUpper(), m.captured(1));
    return label.trimmed();
}

// The usual Chinese name of a property that has no column (or whose column is taken).
QString propertyText(const ContentLine& line)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("NICKNAME"), QStringLiteral("昵称")},
        {QStringLiteral("TITLE"), QStringLiteral("职务")},
        {QStringLiteral("ROLE"), QStringLiteral("角色")},
        {QStringLiteral("ORG"), QStringLiteral("单位")},
        {QStringLiteral("NOTE"), QStringLiteral("附注")},
        {QStringLiteral("BDAY"), QStringLiteral("生日")},
        {QStringLiteral("ANNIVERSARY"), QStringLiteral("纪念日")},
        {QStringLiteral("X-ANNIVERSARY"), QStringLiteral("纪念日")},
        {QStringLiteral("CATEGORIES"), QStringLiteral("分类")},
        {QStringLiteral("LABEL"), QStringLiteral("地址标签")},
        {QStringLiteral("GEO"), QStringLiteral("位置")},
        {QStringLiteral("TZ"), QStringLiteral("时区")},
        {QStringLiteral("LANG"), QStringLiteral("语言")},
        {QStringLiteral("GENDER"), QStringLiteral("性别")},
        {QStringLiteral("IMPP"), QStringLiteral("即时通讯")},
        {QStringLiteral("X-QQ"), QStringLiteral("腾讯")},
        {QStringLiteral("RELATED"), QStringLiteral("关系人")},
        {QStringLiteral("X-ABRELATEDNAMES"), QStringLiteral("关系人")},
        {QStringLiteral("SORT-STRING"), QStringLiteral("排序名")},
        {QStringLiteral("X-PHONETIC-FIRST-NAME"), QStringLiteral("名的读音")},
        {QStringLiteral("X-PHONETIC-LAST-NAME"), QStringLiteral("姓的读音")},
        {QStringLiteral("EMAIL"), QStringLiteral("电邮")},
        {QStringLiteral("URL"), QStringLiteral("主页")},
        {QStringLiteral("ADR"), QStringLiteral("地址")},
    };
    // A number can have several types, and the first match in this order names it: one that is
    // both CELL and FAX is called 传真. Place and type words such as HOME and WORK do not change the
    // name; keep() expresses those by the column it chooses.
    if (line.name == QLatin1String("TEL")) {
        const auto is = [&line](const char* type) { return line.hasType(QLatin1String(type)); };
        if (is("FAX"))
            return QStringLiteral("传真");
        if (is("PAGER"))
            return QStringLiteral("寻呼机");
        if (is("X-ASSISTANT") || is("ASSISTANT"))
            return QStringLiteral("助理电话");
        if (is("CELL"))
            return QStringLiteral("手机");
        if (is("CAR"))
            return QStringLiteral("车载电话");
        if (is("VIDEO"))
            return QStringLiteral("视频电话");
        if (is("TEXT"))
            return QStringLiteral("短信");
        if (is("MAIN"))
            return QStringLiteral("总机");
        return QStringLiteral("电话");
    }
    // A property that is not in the table goes by its own name, so its value can still be kept
    // under something readable.
    return names.value(line.name, line.name);
}

// Properties that are no value of the person's: the card's own bookkeeping.
bool isBookkeeping(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("VERSION"), QStringLiteral("PRODID"),       QStringLiteral("REV"),
        QStringLiteral("UID"),     QStringLiteral("CLIENTPIDMAP"), QStringLiteral("X-ABUID"),
        QStringLiteral("KIND"),    QStringLiteral("X-ABLABEL"),    QStringLiteral("SOURCE"),
        QStringLiteral("NAME"),    QStringLiteral("PROFILE"),
    };
    return names.contains(name);
}

bool isMedia(const QString& name)
{
    return name == QLatin1String("PHOTO") || name == QLatin1String("LOGO") || name == QLatin1String("SOUND")
        || name == QLatin1String("KEY");
}

// A card read whole before anything is placed: a typed value wins its column over an untyped one met
// earlier, and Apple's labels may follow the values they name.
class CardReader {
public:
    // The feeds list belongs to the caller and must outlive the reader; a null pointer means that
    // nobody wants to know where the lines went.
    explicit CardReader(const VCardReading& how = {}) : groupColumn_(how.groupColumn), feeds_(how.feeds) {}

    // Call this for each line of the card, then finish() once. Labels are set aside by group here,
    // because the value they name may come before or after them.
    void read(ContentLine&& line)
    {
        if (line.name == QLatin1String("X-ABLABEL")) {
            // A label without a group names no value and is dropped.
            if (!line.group.isEmpty()) {
                const QString label = unescapeValue(line.decodedValue());
                // The last label of a group counts, and standardLabels_ is kept in step with it,
                // so that a standard label replaced by the user's own words is no longer taken for
                // standard.
                labels_[line.group] = labelText(label);
                if (appleLabel().match(label.trimmed()).hasMatch())
                    standardLabels_.insert(line.group);
                else
                    standardLabels_.remove(line.group);
            }
            return;
        }
        lines_.push_back(std::move(line));
    }

    // Works in a fixed order: labels to types, values to columns, leftovers appended to their
    // columns, the name last. The record is moved out at the end, so the reader is used up
    // afterwards.
    Record finish(ReadNotes& notes)
    {
        // The types of Apple's standard labels count as types; any other label names its value.
        for (ContentLine& line : lines_) {
            if (line.group.isEmpty() || !labels_.contains(line.group))
                continue;
            // The comparison is with the Chinese text, so a label typed by the user as 手机 works
            // just like Apple's Mobile.
            const QString label = labels_.value(line.group);
            if (label == QStringLiteral("手机"))
                line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("CELL")});
            else if (label == QStringLiteral("家庭"))
                line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("HOME")});
            else if (label == QStringLiteral("工作"))
                line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("WORK")});
            else if (label == QStringLiteral("公司传真"))
                line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("WORK")}),
                    line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("FAX")});
            else if (label == QStringLiteral("家庭传真"))
                line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("HOME")}),
                    line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("FAX")});
            else if (label == QStringLiteral("总机") && line.name == QLatin1String("TEL"))
                line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("MAIN")});
            else if (label == QStringLiteral("寻呼机") && line.name == QLatin1String("TEL"))
                line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("PAGER")});
            else if (label == QStringLiteral("助理") && line.name == QLatin1String("TEL"))
                line.parameters.append({QStringLiteral("TYPE"), QStringLiteral("X-ASSISTANT")});
            else
                custom_.insert(&line - lines_.data(), label);
        }
        // A labelled value is a typed one: it takes its column when the column is free.
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass takes labelled and typed values, the second the rest. With "TEL:1"
            // followed by "TEL;TYPE=CELL:2", number 2 gets 手机 although it comes later, and number
            // 1 then goes to 电话.
            for (std::size_t i = 0; i < lines_.size(); ++i) {
                const bool labelled = custom_.contains(qsizetype(i));
                if ((labelled || isTyped(lines_[i])) != (pass == 0))
                    continue;
                // feed() and keep() read the line's index from here, so it has to be set before
                // anything is placed.
                current_ = i;
                if (labelled)
                    placeLabelled(lines_[i], custom_.value(qsizetype(i)));
                else
                    place(lines_[i]);
            }
        }
        // In the card's own order.
        std::stable_sort(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) { return a.line < b.line; });
        // Leftovers join their columns only now, after all values are placed. Added earlier, a
        // leftover in 其它 would make that column look taken, and a NOTE further on would itself
        // become a leftover. As it is, the note comes first and the "名称：值" lines follow, each on a
        // line of its own.
        for (const Kept& kept : kept_) {
            QString& text = record_[kept.column];
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += kept.text;
        }
        // These feeds carry the fragment, which tells them apart from the feeds of values that
        // filled a column.
        if (feeds_) {
            for (const Kept& kept : kept_)
                feeds_->push_back({lines_[kept.line].lineNumber, kept.column, kept.text});
        }
        notes.keptInOther += int(kept_.size());
        notes.droppedMedia += droppedMedia_;
        // FN wins over the name put together from N. With neither, the record gets no 姓名 at all,
        // so a card without any content stays empty and can be refused.
        const QString name = !fullName_.isEmpty() ? fullName_ : nameFromParts_;
        if (!name.isEmpty())
            record_[kName] = name;
        return std::move(record_);
    }

private:
    static bool isTyped(const ContentLine& line)
    {
        // VOICE, PREF, INTERNET and X400 do not help to choose a column. A value that has only
        // these counts as untyped and waits for the second pass.
        return std::any_of(line.parameters.begin(), line.parameters.end(), [](const auto& parameter) {
            const QString& type = parameter.second;
            return parameter.first == QLatin1String("TYPE") && type != QLatin1String("VOICE")
                && type != QLatin1String("PREF") && type != QLatin1String("INTERNET") && type != QLatin1String("X400");
        });
    }

    static bool has(const ContentLine& line, const char* type) { return line.hasType(QLatin1String(type)); }

    // Puts a value into its column when that is free, else keeps it in 其它.
    void place(const ContentLine& line)
    {
        const QString& name = line.name;
        // Both forms are needed: the structured properties must be split while their separators
        // are still escaped, and single values want the plain text.
        const QString decoded = line.decodedValue();
        const QString text = unescapeValue(decoded).trimmed();
        if (isBookkeeping(name))
            return;
        if (isMedia(name)) {
            ++droppedMedia_;
            return;
        }
        if (name == QLatin1String("FN")) {
            // The first FN that is not empty stays; later ones change nothing.
            if (fullName_.isEmpty())
                fullName_ = text;
            feed(kName);
            return;
        }
        // With a group column, the first category that is not blank becomes the group and later
        // CATEGORIES lines are ignored. Without one, the line falls through to the end and is kept
        // as 分类.
        if (name == QLatin1String("CATEGORIES") && !groupColumn_.isEmpty()) {
            if (record_.contains(groupColumn_))
                return; // a further category: no value of the record's
            for (const QString& part : listParts(decoded)) {
                if (!part.trimmed().isEmpty()) {
                    record_[groupColumn_] = part.trimmed();
                    feed(groupColumn_);
                    break;
                }
            }
            return;
        }
        if (name == QLatin1String("N")) {
            feed(kName);
            // Only the first two parts, family and given name, are used. "王;小明" becomes "王小明",
            // while "Smith;John" becomes "John Smith".
            const QStringList parts = structuredParts(decoded);
            const QString family = parts.value(0).trimmed();
            const QString given = parts.value(1).trimmed();
            // A Chinese name is the family name and then the given name, with no space.
            if (nameFromParts_.isEmpty())
                nameFromParts_ = isChinese(family + given) ? family + given : joinNonEmpty({given, family});
            return;
        }
        if (name == QLatin1String("TEL")) {
            // The number may be written as a URI; "tel:" is taken off so that only the number
            // itself is stored.
            QString number = text;
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.sliced(4);
            const bool home = has(line, "HOME");
            const bool work = has(line, "WORK");
            // An empty column means that the book has no place for this kind of number, and
            // placeOrKeep then keeps it as a named line.
            QString column;
            // The order decides for numbers with several types. FAX is tested before WORK, or an
            // office fax would land in 公司电话, and CELL before WORK, so a work mobile goes to 手机. A
            // home fax has no column and ends up in 家庭其它 as "传真：…". A number with none of these
            // types takes 手机 if it is free, else 电话.
            if (has(line, "FAX"))
                column = home ? QString() : QStringLiteral("传真");
            else if (has(line, "PAGER") || has(line, "X-ASSISTANT") || has(line, "ASSISTANT") || has(line, "CAR")
                     || has(line, "VIDEO") || has(line, "TEXT") || has(line, "MAIN") || has(line, "ISDN"))
                column = QString();
            else if (has(line, "CELL"))
                column = QStringLiteral("手机");
            else if (work)
                column = QStringLiteral("公司电话");
            else if (home)
                column = QStringLiteral("电话");
            else
                column = !record_.contains(QStringLiteral("手机")) ? QStringLiteral("手机") : QStringLiteral("电话");
            placeOrKeep(line, column, number);
        } else if (name == QLatin1String("EMAIL")) {
            placeOrKeep(line, has(line, "WORK") ? QStringLiteral("公司电邮") : QStringLiteral("电邮"), text);
        } else if (name == QLatin1String("URL")) {
            placeOrKeep(line, has(line, "WORK") ? QStringLiteral("公司主页") : QStringLiteral("主页"), text);
        } else if (name == QLatin1String("ADR")) {
            // Parts are joined from the largest to the smallest, as Chinese addresses are written:
            // ";;中山路1号;上海;;200001;中国" becomes "中国 上海 中山路1号" with the code 200001.
            const QStringList p = structuredParts(decoded);
            // pobox; extended; street; locality; region; code; country
            const QString address = joinNonEmpty(
                {p.value(6), p.value(4), p.value(3), p.value(2), p.value(1), p.value(0)});
            const QString code = p.value(5).trimmed();
            const bool work = has(line, "WORK");
            const QString addressColumn = work ? QStringLiteral("公司地址") : QStringLiteral("地址");
            const QString codeColumn = work ? QStringLiteral("公司邮编") : QStringLiteral("邮编");
            // Address and code are placed as a pair or not at all. Tested one by one, the code of
            // a second address could end up beside a first address that had none.
            if (!record_.contains(addressColumn) && !record_.contains(codeColumn)) {
                setIfAny(addressColumn, address);
                setIfAny(codeColumn, code);
                feed(addressColumn);
                feed(codeColumn);
            } else {
                keep(line, propertyText(line), joinNonEmpty({address, code}));
            }
        } else if (name == QLatin1String("ORG")) {
            // The organisation's units follow its name, separated by blanks, because the book has
            // one column for them all.
            placeOrKeep(line, QStringLiteral("公司"), joinNonEmpty(structuredParts(decoded)));
        } else if (name == QLatin1String("BDAY")) {
            placeOrKeep(line, QStringLiteral("生日"), birthdayFrom(unescapeValue(decoded)));
        } else if (name == QLatin1String("NOTE")) {
            const QString note = withNewlines(unescapeValue(decoded));
            placeOrKeep(line, QStringLiteral("其它"), note);
        } else if (name == QLatin1String("X-QQ")) {
            placeOrKeep(line, QStringLiteral("腾讯"), text);
        } else if (name == QLatin1String("IMPP") && text.startsWith(QLatin1String("qq:"), Qt::CaseInsensitive)) {
            placeOrKeep(line, QStringLiteral("腾讯"), text.sliced(3));
        } else if (name == QLatin1String("GENDER")) {
            // Only the first part is the sex; free text may follow it. M and F have a word in the
            // book, N, U and an empty value say nothing and are dropped, and anything else is kept
            // as a named line.
            const QString sex = structuredParts(decoded).value(0).trimmed().toUpper();
            const QString chinese = sex == QLatin1String("M") ? QStringLiteral("男")
                : sex == QLatin1String("F")                   ? QStringLiteral("女")
                                                              : QString();
            if (!chinese.isEmpty())
                placeOrKeep(line, QStringLiteral("性别"), chinese);
            else if (!sex.isEmpty() && sex != QLatin1String("N") && sex != QLatin1String("U"))
                keep(line, propertyText(line), joinNonEmpty(structuredParts(decoded)));
        } else if (const QString column = extensionColumn(name); !column.isEmpty()) {
            // Set without asking whether the column is free, so it replaces a value that a
            // standard property put there earlier, and its blanks are not trimmed.
            record_[column] = withNewlines(unescapeValue(decoded)); // this program's own: as written
            feed(column);
        } else {
            keep(line, propertyText(line), withNewlines(unescapeValue(decoded)).trimmed());
        }
    }

    // Searches the writer's table from property to column; the result is empty for a property that
    // is not in it.
    static QString extensionColumn(const QString& property)
    {
        for (const auto& [column, name] : vCardExtensionNames()) {
            if (name == property)
                return column;
        }
        return {};
    }

    // The one place where "first come, first served" is decided. Empty values are dropped, a free
    // column is filled, a repeat of the stored value is only fed, and any other value is kept as a
    // named line.
    void placeOrKeep(const ContentLine& line, const QString& column, const QString& value)
    {
        if (value.isEmpty())
            return;
        if (!column.isEmpty() && !record_.contains(column)) {
            record_[column] = value;
            feed(column);
        } else if (!column.isEmpty() && record_.value(column) == value) {
            feed(column); // the same value twice is one value
        } else {
            keep(line, propertyText(line), value);
        }
    }

    void feed(const QString& column)
    {
        if (feeds_)
            feeds_->push_back({lines_[current_].lineNumber, column, {}});
    }

    // A value under a label of its own: into its column where that is free, the label (unless it is
    // one of Apple's standard ones) kept as "电邮标签：个人"; else kept under the label, "个人：值".
    void placeLabelled(const ContentLine& line, const QString& label)
    {
        // place() does not report what it did, so the sizes before and after tell whether the
        // value was kept aside or opened a new column.
        const std::size_t keptBefore = kept_.size();
        const qsizetype placedBefore = record_.size();
        place(line);
        if (kept_.size() > keptBefore) {
            QString& text = kept_.back().text;
            text = label + text.mid(text.indexOf(QStringLiteral("：")));
        } else if (record_.size() > placedBefore && !standardLabels_.contains(line.group)) {
            keep(line, propertyText(line) + QStringLiteral("标签"), label);
        }
    }

    // An empty value must not create the column, since a column counts as taken as soon as it
    // exists.
    void setIfAny(const QString& column, const QString& value)
    {
        if (!value.isEmpty())
            record_[column] = value;
    }

    void keep(const ContentLine& line, const QString& label)
    {
        QString value = withNewlines(unescapeValue(line.decodedValue())).trimmed();
        if (line.name == QLatin1String("ADR") || line.name == QLatin1String("N") || line.name == QLatin1String("ORG"))
            value = joinNonEmpty(structuredParts(line.decodedValue()));
        else if (line.name == QLatin1String("TEL") && value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            value = value.sliced(4);
        keep(line, label, value);
    }

    // A "名称：值" line in 家庭其它 or 公司其它 for a value typed HOME or WORK, else in 其它.
    void keep(const ContentLine& line, const QString& label, const QString& value)
    {
        if (value.isEmpty())
            return;
        // HOME is tested first, so a value with both types goes to 家庭其它.
        const QString column = has(line, "HOME") ? QStringLiteral("家庭其它")
            : has(line, "WORK")                  ? QStringLiteral("公司其它")
                                                 : QStringLiteral("其它");
        // Only noted down here; finish() sorts these and writes them into the record.
        kept_.push_back({current_, column, label + QStringLiteral("：") + value});
    }

    inline static const QString kName = QStringLiteral("姓名");
    // Empty when categories are not to be read as a group.
    QString groupColumn_;
    LineFeeds* feeds_;
    // custom_, kept_ and current_ refer to these lines by index, so nothing may be added in front,
    // removed or reordered once finish() has begun.
    std::vector<ContentLine> lines_;
    QHash<QString, QString> labels_;   // group to label
    QSet<QString> standardLabels_;     // groups whose label is one of Apple's own
    QHash<qsizetype, QString> custom_; // line index to the user's own label
    struct Kept {
        std::size_t line; // in the card
        QString column;
        QString text; // "名称：值"
    };
    // In the order of placing, which the two passes make different from the card's; hence the sort
    // in finish().
    std::vector<Kept> kept_;
    std::size_t current_ = 0; // the line being placed
    int droppedMedia_ = 0;
    Record record_;
    QString fullName_;
    QString nameFromParts_;
};

} // namespace

// Splits a full name for the N property. A name that cannot be split comes back whole as the
// family name, with the given name empty.
std::pair<QString, QString> familyAndGivenName(const QString& name)
{
    const QString whole = name.trimmed();
    // A space is below the range that isChinese accepts, so "王 小明" would fail the test if its
    // space were left in.
    const QString letters = QString(whole).remove(QLatin1Char(' '));
    if (isChinese(letters)) {
        // A space typed by the user settles the split, whatever the name tables say.
        if (whole.contains(QLatin1Char(' ')))
            return {whole.section(QLatin1Char(' '), 0, 0), whole.section(QLatin1Char(' '), 1).trimmed()};
        // "欧阳修" gives 欧阳 and 修. Something must remain for the given name, so the two characters
        // "欧阳" alone do not match here and are split below as 欧 and 阳.
        for (const QString& family : compoundFamilyNames()) {
            if (whole.size() > family.size() && whole.startsWith(family))
                return {family, whole.sliced(family.size())};
        }
        if (whole.size() > 1 && singleFamilyNames().contains(whole.front()))
            return {whole.first(1), whole.sliced(1)};
        return {whole, {}};
    }
    // In other names the last word is the family name: "John Ronald Smith" gives Smith and "John
    // Ronald".
    const qsizetype space = whole.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return {whole, {}};
    return {whole.sliced(space + 1), whole.first(space).trimmed()};
}

const std::vector<std::pair<QString, QString>>& vCardExtensionNames()
{
    // These names are part of the file format. If one is changed, cards written before no longer
    // find their column, and the value ends up as a named line instead.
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

namespace {

// `how` is taken by value because its feeds are cleared after the first card, which must not reach
// the caller's copy.
ReadResult readCards(const QByteArray& bytes, const QString& fileName, VCardReading how)
{
    ReadResult result;
    // Holds a reader only between BEGIN:VCARD and END:VCARD; whether it is set is how the loop
    // knows that it is inside a card.
    std::optional<CardReader> card;
    int cardLine = 0;
    bool sawCard = false;
    bool broken = false;
    QString brokenWhy;
    for (ContentLine& line : parseContentLines(bytes, fileName)) {
        const QString value = line.value.trimmed().toUpper();
        if (line.name == QLatin1String("BEGIN") && value == QLatin1String("VCARD")) {
            // A new BEGIN while a card is still open means that the earlier one never ended. It is
            // reported, and emplace then discards what it had collected.
            if (card)
                result.unreadable.push_back({cardLine, QStringLiteral("名片没有结束（缺少 END:VCARD）")});
            card.emplace(how);
            how.feeds = nullptr; // only the first card's
            cardLine = line.lineNumber;
            sawCard = true;
            broken = false;
            continue;
        }
        if (line.name == QLatin1String("END") && value == QLatin1String("VCARD")) {
            // An END without a card has nothing to finish, and calling finish() on the empty
            // optional would be undefined.
            if (!card) {
                result.unreadable.push_back({line.lineNumber, QStringLiteral("END:VCARD 之前没有 BEGIN:VCARD")});
                continue;
            }
            Record record = card->finish(result.notes);
            card.reset();
            // One malformed line refuses the whole card, so that no contact is brought in with a
            // part silently missing.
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
        // An empty name marks a line that is no property. Reading goes on to the card's END, and
        // the message names the first such line only.
        if (line.name.isEmpty()) {
            if (!broken)
                brokenWhy = QStringLiteral("第 %1 行不是“名称:值”的形式").arg(line.lineNumber);
            broken = true;
            continue;
        }
        card->read(std::move(line));
    }
    // The file ended inside a card; no END will come to report it.
    if (card)
        result.unreadable.push_back({cardLine, QStringLiteral("名片没有结束（缺少 END:VCARD）")});
    // Without a single BEGIN:VCARD the file is of another kind, which is an error for the whole
    // file rather than a list of unreadable lines.
    if (!sawCard)
        throw ExchangeError(QStringLiteral("文件“%1”不是 vCard 名片文件：没有 BEGIN:VCARD。").arg(fileName));
    return result;
}

} // namespace

ReadResult readVCards(const QString& text, const QString& fileName)
{
    // Encoded again so that texts and files go through the same parser, which works on bytes.
    return readCards(text.toUtf8(), fileName, {});
}

ReadResult readVCards(const QByteArray& bytes, const QString& fileName)
{
    return readCards(bytes, fileName, {});
}

ReadResult readVCards(const QString& text, const QString& fileName, const VCardReading& how)
{
    return readCards(text.toUtf8(), fileName, how);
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
    // Indexes into `names`, so both lists must keep the same order: Birthday is 14, and names[14]
    // is 生日.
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
    // A rough guess per card that saves repeated copying as the text grows; longer cards still
    // fit, as the string grows by itself.
    out.reserve(qsizetype(contacts.size()) * 1024);
    // Leaves out empty values. The caller does the escaping, because the semicolons between the
    // parts of ADR must stay bare.
    const auto property = [&out](QStringView head, const QString& value) {
        if (!value.isEmpty())
            appendFoldedLine(out, head, value);
    };
    for (const Record& c : contacts) {
        const auto v = [&c](int column) { return c.value(names[std::size_t(column)]); };
        out += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\n");
        // FN and N are written even when the name is empty, since vCard 3.0 requires both.
        appendFoldedLine(out, u"FN", escapeValue(v(Name)));
        const auto [family, given] = familyAndGivenName(v(Name));
        // The parts are escaped before the separators are added: 王小明 becomes "王;小明;;;", and a
        // semicolon within a name cannot be taken for a separator.
        appendFoldedLine(out, u"N",
                         escapeValue(family) + QLatin1Char(';') + escapeValue(given) + QStringLiteral(";;;"));
        // The types from here on mirror the choices in CardReader::place, so that each value
        // returns to its own column: 电话, for example, is written as HOME because a number without
        // a type would be read into 手机.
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
        // Asked beforehand because the separators alone make the text non-empty, and property()
        // would write an address with nothing in it. The text goes into part 2 and the code into
        // part 5, where place() looks for them.
        if (!v(WorkAddress).isEmpty() || !v(WorkCode).isEmpty())
            property(u"ADR;TYPE=WORK",
                     QStringLiteral(";;%1;;;%2;").arg(escapeValue(v(WorkAddress)), escapeValue(v(WorkCode))));
        property(u"ORG", escapeValue(v(Company)));
        // A day such as "1990-05-17" or "--05-17" goes out as BDAY. Any other text, such as a
        // lunar date in words, goes out under its extension name instead.
        const QString birthday = v(Birthday);
        const bool bday = isVCardBirthday(birthday);
        property(u"BDAY", bday ? birthday : QString());
        // Lines kept as "名称：值" are part of this text, so they come back as note text and not as
        // properties of their own.
        property(u"NOTE", escapeValue(v(Other)));
        property(u"X-QQ", escapeValue(v(QQ)));
        for (const auto& [column, name] : vCardExtensionNames()) {
            // Without this, a birthday that BDAY already carries would be written twice.
            if (column == names[Birthday] && bday)
                continue;
            property(name, escapeValue(c.value(column)));
        }
        out += QStringLiteral("END:VCARD\r\n");
    }
    return out;
}

} // namespace jnh::exchange
