/*
 * Builds in memory what a new data file starts with: a user, the settings and each book's groups.
 * MainData::openWith passes the result to createDataFile when the file does not exist, then opens
 * that file like any other. So these settings are the first ones its cursors read.
 */
#include "session/FirstStart.h"

#include "access/PasswordDigest.h"
#include "books/BookSpec.h"
#include "store/engine/Schema.h"

namespace jnh::app {

namespace {
// The window-text system colour, as the font colour column stores system colours.
constexpr int kWindowTextColour = int(0x80000008u);
} // namespace

store::NewDataFileContent firstStartContent()
{
    store::NewDataFileContent content;
    content.userName = QStringLiteral("用户");
    content.passwordDigest = access::passwordDigest(QString());

    QVariantMap& s = content.settings;
    s.insert(QStringLiteral("left"), 241);
    s.insert(QStringLiteral("top"), 94);
    s.insert(QStringLiteral("width"), 965);
    s.insert(QStringLiteral("height"), 736);
    s.insert(QStringLiteral("活动窗口"), 0);
    s.insert(QStringLiteral("通讯录活动窗口"), 0);
    s.insert(QStringLiteral("自动换行"), true);
    s.insert(QStringLiteral("最前面"), false);
    s.insert(QStringLiteral("Charset"), 134);
    // Kept as a signed 32-bit number: 0x80000008 goes in as -2147483640.
    s.insert(QStringLiteral("Color"), kWindowTextColour);
    s.insert(QStringLiteral("Height"), -12);
    s.insert(QStringLiteral("Name"), QStringLiteral("宋体"));
    s.insert(QStringLiteral("Pitch"), QStringLiteral("fpDefault"));
    s.insert(QStringLiteral("Size"), 9);
    for (const char16_t* style : {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeout"})
        s.insert(QString::fromUtf16(style), QString());

    for (const books::BookSpec& book : books::bookSpecs()) {
        // Counted from zero in the list pushed below, where kAllGroups is entry 0, so 1 is the
        // first starter group.
        s.insert(book.caption + QStringLiteral("分组"), 1);
        s.insert(book.caption + QStringLiteral("搜索字段"), QStringLiteral("综合"));
        s.insert(book.caption + QStringLiteral("搜索内容"), QString());
        s.insert(book.caption + QStringLiteral("索引"), book.initialSort);
        // Also from zero, to match the recNo() - 1 that a FirstPage carries.
        s.insert(book.caption + QStringLiteral("指针"), 0);
        content.groups.push_back({book.groupTable, QStringList{store::kAllGroups} + book.starterGroups});
    }
    return content;
}

} // namespace jnh::app
