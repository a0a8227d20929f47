#include "books/ContactPagesLayout.h"

#include <gtest/gtest.h>

using namespace jnh::books;

namespace {

struct Expected {
    const char* name;
    bool label; // the field's label, else the field
    QRect rect;
};

// Pages of 600 x 400 with every label 24 pixels wide; the rectangles worked out by hand from the
// design's rules (c1 = 128, c2 = 208, c3 = 165, c4 = 186 for these sizes).
TEST(ContactPagesLayoutTest, EveryRowFollowsTheRules)
{
    const ContactPlaces places = contactPagesGeometry(600, 400, [](const QString&) { return 24; });
    const std::vector<Expected> cases = {
        // 个人, row 1: name, then three equal columns ending 8 pixels from the right
        {"DBMemo_gr_xm", true, QRect(5, 5, 24, 12)},
        {"DBMemo_gr_xm", false, QRect(33, 1, 78, 21)},
        {"DBComboBox_gr_xb", true, QRect(116, 5, 24, 12)},
        {"DBComboBox_gr_xb", false, QRect(143, 0, 128, 22)},
        {"DBComboBox_gr_xx", false, QRect(303, 0, 128, 22)},
        {"DBComboBox_gr_hf", false, QRect(464, 0, 128, 22)},
        {"DBComboBox_gr_hf", true, QRect(437, 5, 24, 12)},
        // row 2 and row 3 share two columns
        {"DBMemo_gr_shr", false, QRect(33, 27, 78, 21)},
        {"DBMemo_gr_shj", false, QRect(143, 27, 208, 21)},
        {"DBMemo_gr_tx", false, QRect(384, 27, 208, 21)},
        {"DBMemo_gr_tx", true, QRect(357, 31, 24, 12)},
        {"DBComboBox_gr_xl", false, QRect(33, 52, 78, 22)},
        {"DBMemo_gr_zhy", true, QRect(116, 57, 24, 12)},
        {"DBMemo_gr_zhy", false, QRect(143, 53, 208, 21)},
        {"DBMemo_gr_yx", false, QRect(384, 53, 208, 21)},
        // row 4: home page and mail in thirds, the space between them takes the rest
        {"DBMemo_gr_site", false, QRect(32, 79, 165, 21)},
        {"DBMemo_gr_kj", true, QRect(202, 83, 24, 12)},
        {"DBMemo_gr_kj", false, QRect(229, 79, 166, 21)},
        {"DBMemo_gr_dy", false, QRect(427, 79, 165, 21)},
        {"DBMemo_gr_dy", true, QRect(400, 83, 24, 12)},
        {"DBMemo_gr_qt", false, QRect(0, 104, 593, 294)},
        // 家庭
        {"DBMemo_jt_dh", false, QRect(35, 1, 92, 21)},
        {"DBMemo_jt_dzh", true, QRect(132, 5, 24, 12)},
        {"DBMemo_jt_dzh", false, QRect(159, 1, 351, 21)},
        {"DBMemo_jt_yb", true, QRect(515, 5, 24, 12)},
        {"DBMemo_jt_yb", false, QRect(542, 1, 50, 21)},
        {"DBMemo_jt_qt", false, QRect(0, 27, 593, 346)},
        // 公司
        {"DBMemo_gs_mch", false, QRect(32, 1, 405, 21)},
        {"DBMemo_gs_dh", true, QRect(442, 5, 24, 12)},
        {"DBMemo_gs_dh", false, QRect(469, 1, 123, 21)},
        {"DBMemo_gs_zhy", false, QRect(32, 27, 186, 21)},
        {"DBMemo_gs_dy", false, QRect(251, 27, 186, 21)},
        {"DBMemo_gs_dy", true, QRect(224, 31, 24, 12)},
        {"DBMemo_gs_chzh", false, QRect(469, 27, 123, 21)},
        {"DBMemo_gs_dzh", false, QRect(32, 53, 405, 21)},
        {"DBMemo_gs_yb", true, QRect(442, 57, 24, 12)},
        {"DBMemo_gs_yb", false, QRect(469, 53, 123, 21)},
        {"DBMemo_gs_qt", false, QRect(0, 79, 593, 294)},
    };
    for (const Expected& c : cases) {
        const auto& map = c.label ? places.labels : places.fields;
        const auto found = map.find(QString::fromLatin1(c.name));
        ASSERT_NE(found, map.end()) << c.name;
        EXPECT_EQ(found->second, c.rect) << c.name << (c.label ? " label" : "");
    }
    EXPECT_EQ(places.fields.size(), std::size_t(26));
    EXPECT_EQ(places.labels.size(), std::size_t(23));
}

TEST(ContactPagesLayoutTest, TooNarrowPagesGiveEmptyWidthsNeverNegativeOnes)
{
    const ContactPlaces places = contactPagesGeometry(150, 80, [](const QString&) { return 24; });
    for (const auto& [name, rect] : places.fields) {
        EXPECT_GE(rect.width(), 0) << name.toStdString();
        EXPECT_GE(rect.height(), 0) << name.toStdString();
    }
    // c1 = (150 - 111 - 8) / 3 - 32 = -22: the box is empty, the column still measured from it.
    EXPECT_EQ(places.fields.at(QStringLiteral("DBComboBox_gr_xb")).width(), 0);
    EXPECT_EQ(places.fields.at(QStringLiteral("DBComboBox_gr_hf")).x(), 164);
}

} // namespace
