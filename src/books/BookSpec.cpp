/*
 * Holds what differs between the four books as one table of data, built on the first call of
 * bookSpecs() and shared from then on. The small helpers above the table turn UTF-16 literals into
 * field descriptions, word lists and search terms. Much of this text is a key used elsewhere:
 * columns name those of the tables, and BookPage looks some object names up literally, so a rename
 * here must be carried through there.
 */
#include "books/BookSpec.h"

#include "store/engine/Schema.h"

namespace jnh::books {

namespace {

QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Splits at every single space: a doubled space would give an empty word, and no word can contain
// a space.
QStringList words(const char16_t* text)
{
    return s(text).split(QLatin1Char(' '));
}

// The first column is the book's name or title, which a search may also spell in pinyin.
QList<store::Filter::Term> containsTerms(const char16_t* columns)
{
    QList<store::Filter::Term> terms;
    // isEmpty() is evaluated before the push, so it is true for the first word only: "标题 内容" gives
    // 标题 spelled and 内容 not.
    for (const QString& column : words(columns))
        terms.push_back({.column = column, .spelled = terms.isEmpty()});
    return terms;
}

// Leaves kind at OneLine and selectAllOnDoubleClick at true, the defaults of FieldSpec.
FieldSpec field(const char16_t* name, const char16_t* column, int page, const char16_t* label, const char16_t* caption)
{
    return {.objectName = s(name), .column = s(column), .labelName = s(label), .caption = s(caption), .page = page};
}

// Takes no page, so a list lands on page 0. The entries "男 女" make three choices, the blank one
// first.
FieldSpec list(const char16_t* name, const char16_t* column, const char16_t* label, const char16_t* caption,
               const char16_t* entries)
{
    // The first entry, an ideographic space, stands for a value not given.
    return {.objectName = s(name),
            .column = s(column),
            .kind = FieldSpec::Kind::FixedList,
            .labelName = s(label),
            .caption = s(caption),
            .entries = QStringList{QString(QChar(0x3000))} + words(entries),
            .selectAllOnDoubleClick = false};
}

// Sets no label name, so BookPage makes no label for it; the MultiLine kind is what puts it among
// largeTextFields().
FieldSpec memo(const char16_t* name, const char16_t* column, int page = 0)
{
    return {.objectName = s(name), .column = s(column), .kind = FieldSpec::Kind::MultiLine, .page = page};
}

std::vector<FieldSpec> contactFields()
{
    // Captions repeat between pages, columns do not: 电话 on page 1 is bound to column 电话, on page 2
    // to 公司电话. Each object name must be unique, as BookPage keys its maps by it.
    std::vector<FieldSpec> fields = {
        field(u"DBMemo_gr_xm", u"姓名", 0, u"Label_gr_xm", u"姓名"),
        list(u"DBComboBox_gr_xb", u"性别", u"Label_gr_xb", u"性别", u"男 女"),
        list(u"DBComboBox_gr_xx", u"血型", u"Label_gr_xx", u"血型", u"A B O AB RH"),
        list(u"DBComboBox_gr_hf", u"婚否", u"Label_gr_hf", u"婚否", u"未婚 已婚 离异 丧偶"),
        field(u"DBMemo_gr_shr", u"生日", 0, u"Label_gr_shr", u"生日"),
        field(u"DBMemo_gr_shj", u"手机", 0, u"Label_gr_shj", u"手机"),
        field(u"DBMemo_gr_tx", u"腾讯", 0, u"Label_gr_tx", u"腾讯"),
        list(u"DBComboBox_gr_xl", u"学历", u"Label_gr_xl", u"学历", u"小学 初中 高中 高职 中专 大专 本科 硕士 博士"),
        field(u"DBMemo_gr_zhy", u"专业", 0, u"Label_gr_zhy", u"专业"),
        field(u"DBMemo_gr_yx", u"学校", 0, u"Label_gr_yx", u"学校"),
        field(u"DBMemo_gr_site", u"主页", 0, u"Label_gr_site", u"主页"),
        field(u"DBMemo_gr_kj", u"空间", 0, u"Label_gr_kj", u"空间"),
        field(u"DBMemo_gr_dy", u"电邮", 0, u"Label_gr_dy", u"电邮"),
        memo(u"DBMemo_gr_qt", u"其它", 0),
        field(u"DBMemo_jt_dh", u"电话", 1, u"Label_jt_dh", u"电话"),
        field(u"DBMemo_jt_dzh", u"地址", 1, u"Label_jt_dzh", u"地址"),
        field(u"DBMemo_jt_yb", u"邮编", 1, u"Label_jt_yb", u"邮编"),
        memo(u"DBMemo_jt_qt", u"家庭其它", 1),
        field(u"DBMemo_gs_mch", u"公司", 2, u"Label_gs_mch", u"名称"),
        field(u"DBMemo_gs_dh", u"公司电话", 2, u"Label_gs_dh", u"电话"),
        field(u"DBMemo_gs_zhy", u"公司主页", 2, u"Label_gs_zhy", u"主页"),
        field(u"DBMemo_gs_dy", u"公司电邮", 2, u"Label_gs_dy", u"邮箱"),
        field(u"DBMemo_gs_chzh", u"传真", 2, u"Label_gs_chzh", u"传真"),
        field(u"DBMemo_gs_dzh", u"公司地址", 2, u"Label_gs_dzh", u"地址"),
        field(u"DBMemo_gs_yb", u"公司邮编", 2, u"Label_gs_yb", u"邮编"),
        memo(u"DBMemo_gs_qt", u"公司其它", 2),
    };
    // 空间 answers a click instead of a double-click.
    for (FieldSpec& f : fields) {
        if (f.objectName == u"DBMemo_gr_kj")
            f.selectAllOnDoubleClick = false;
    }
    return fields;
}

// The contact book needs its own list because containsTerms cannot mark a term as equals. 综合 is
// left out, being a choice of search and not a column.
QList<store::Filter::Term> contactTerms()
{
    QList<store::Filter::Term> terms;
    for (const QString& column :
         words(u"姓名 备注 性别 婚否 血型 生日 手机 学历 专业 学校 腾讯 电邮 主页 空间 其它 "
               u"电话 地址 邮编 家庭其它 公司 公司电邮 公司主页 公司电话 传真 公司地址 公司邮编 公司其它")) {
        // These columns hold short fixed values, where a part of one can be another: a contains
        // match for A would also find blood type AB.
        const bool equals = column == u"性别" || column == u"婚否" || column == u"血型";
        // Chosen by name here, not by position, so the words can be reordered. isSpelled reads the
        // same mark for a search on one column.
        terms.push_back({.column = column, .equals = equals, .spelled = column == u"姓名"});
    }
    return terms;
}

// The widest values of a date column and of an 11-digit mobile number, in most faces.
const QString kWidestDate = QStringLiteral("8888-88-88");
const QString kWidestMobileNumber = QStringLiteral("88888888888");

} // namespace

// Each caption is the same constant as the book's record table, so changing that constant changes
// the names of its settings columns too.
QString settingsColumn(const BookSpec& book, const char16_t* suffix)
{
    return book.caption + QString::fromUtf16(suffix);
}

// The order of the entries must stay that of BookIndex, since each position is a book's index.
// Designated initialisers have to follow the declaration order of BookSpec, and members left out
// take their defaults: dayCountEntry is set for the memo book alone, and the last two books give
// no atLeast samples.
const std::array<BookSpec, kBookCount>& bookSpecs()
{
    using namespace store;
    using V = AddDefault::Value;
    // Built at the first call from constants that are themselves set up at program start, so a
    // call from another file's static initialiser could come too early. In addDefaults a name such
    // as 标题 appears twice: first as the column, then as the text a new record gets there.
    static const std::array<BookSpec, kBookCount> specs = {{
        {
            .stem = s(u"bwl"),
            .tabName = s(u"TabSheet_bwl"),
            .caption = tables::kMemo,
            .recordTable = tables::kMemo,
            .groupTable = tables::kMemoGroups,
            .initialSort = s(u"日期"),
            .starterGroups = words(u"工作 生活 学习"),
            .gridColumns = words(u"日期 标题"),
            .nameColumn = QStringLiteral("标题"),
            .searchFields = words(u"标题 内容 综合"),
            .combinedTerms = containsTerms(u"标题 内容"),
            .addDefaults = {{s(u"日期"), V::Today}, {s(u"分组"), V::ChosenGroup}, {s(u"标题"), V::Text, s(u"标题")}},
            .addSelectsColumn = 1,
            .fields = {memo(u"DBMemo_bwl_nr", u"内容")},
            .searchComboWidth = 60,
            .toolWidths = {64, 47, 46, 30},
            .gridWidths = {{63, kAbsorbing}, 35, {kWidestDate, {}}},
            .detail = DetailLayout::OneMemo,
            .dayCountEntry = true,
        },
        {
            .stem = s(u"txl"),
            .tabName = s(u"TabSheet_txl"),
            .caption = tables::kContact,
            .recordTable = tables::kContact,
            .groupTable = tables::kContactGroups,
            .initialSort = s(u"姓名"),
            .starterGroups = words(u"家人 朋友 同事 同学"),
            .gridColumns = words(u"姓名 备注 手机"),
            .nameColumn = QStringLiteral("姓名"),
            .searchFields = words(
                u"姓名 备注 手机 电话 性别 血型 婚否 生日 专业 学历 学校 腾讯 电邮 主页 其它 地址 邮编 "
                u"家庭其它 公司 公司电话 传真 公司地址 公司邮编 公司主页 公司电邮 公司其它 综合"),
            .combinedTerms = contactTerms(),
            .addDefaults = {{s(u"分组"), V::ChosenGroup}, {s(u"姓名"), V::Text, s(u"姓名")}},
            .addSelectsColumn = 0,
            .fields = contactFields(),
            .searchComboWidth = 72,
            .toolWidths = {92, 47, 46, 40},
            .gridWidths = {{49, kAbsorbing, 72}, 35, {{}, {}, kWidestMobileNumber}},
            .detail = DetailLayout::ContactPages,
        },
        {
            .stem = s(u"khbd"),
            .tabName = s(u"TabSheet_khbd"),
            .caption = tables::kKnowledge,
            .recordTable = tables::kKnowledge,
            .groupTable = tables::kKnowledgeGroups,
            .initialSort = s(u"标题"),
            .starterGroups = words(u"电脑 生活 其他"),
            .gridColumns = words(u"标题"),
            .nameColumn = QStringLiteral("标题"),
            .searchFields = words(u"标题 内容 综合"),
            .combinedTerms = containsTerms(u"标题 内容"),
            .addDefaults = {{s(u"分组"), V::ChosenGroup}, {s(u"标题"), V::Text, s(u"标题")}},
            .addSelectsColumn = 1,
            .fields = {memo(u"DBMemo_khbd_nr", u"内容")},
            .searchComboWidth = 48,
            .toolWidths = {92, 72, 46, 40},
            .gridWidths = {{kAbsorbing}, 33},
            .detail = DetailLayout::OneMemo,
        },
        {
            .stem = s(u"sites"),
            .tabName = s(u"TabSheet_wzhshc"),
            .caption = tables::kSite,
            .recordTable = tables::kSite,
            .groupTable = tables::kSiteGroups,
            .initialSort = s(u"网站"),
            .starterGroups = words(u"常用 工具 学习"),
            .gridColumns = words(u"网站"),
            .nameColumn = QStringLiteral("网站"),
            .searchFields = words(u"网站 网址 备注 综合"),
            .combinedTerms = containsTerms(u"网站 网址 备注"),
            .addDefaults = {{s(u"分组"), V::ChosenGroup},
                            {s(u"是否生成收藏夹"), V::True},
                            {s(u"网站"), V::Text, s(u"网站")}},
            .addSelectsColumn = 0,
            .fields = {field(u"DBMemo_sites_wzh", u"网址", 0, u"Label_sites_wzh", u"网址"),
                       memo(u"DBMemo_sites_nr", u"备注")},
            .searchComboWidth = 48,
            .toolWidths = {92, 72, 46, 40},
            .gridWidths = {{kAbsorbing}, 33},
            .detail = DetailLayout::AddressAndMemo,
        },
    }};
    // BookPage and BookCursors keep references to single entries, which stay valid because the
    // array is static. Take the result by reference: entries of a local copy would die with the
    // copy.
    return specs;
}

} // namespace jnh::books
