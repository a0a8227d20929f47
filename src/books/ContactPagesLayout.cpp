/*
 * Computes pixel rectangles for the fields and labels of three contact pages from a page's width p
 * and height q. contactPagesGeometry() works row by row: where a row has a stretching field, its
 * neighbours are placed first and it takes the space between them. Rectangles go through a Placer,
 * which stores them in the returned ContactPlaces and lets later lines measure from them, so the
 * order of the calls matters.
 */
#include "books/ContactPagesLayout.h"

#include <algorithm>

namespace jnh::books {

namespace {

// Places rectangles one after another, later ones measured from earlier ones.
class Placer {
public:
    Placer(ContactPlaces& places, const std::function<int(const QString&)>& labelWidth)
        : places_(places), labelWidth_(labelWidth)
    {
    }

    const QRect& field(const char* name, int left, int top, int width, int height)
    {
        // The reference stays valid while more places are added, because std::map does not move
        // its entries.
        return places_.fields[key(name)] = rect(left, top, width, height);
    }
    const QRect& label(const char* name, int left, int top)
    {
        return places_.labels[key(name)] = rect(left, top, labelWidth(name), 12);
    }
    // Throws std::out_of_range for a name not yet placed, so a rectangle must be placed before
    // another is measured from it.
    const QRect& f(const char* name) const { return places_.fields.at(key(name)); }
    const QRect& l(const char* name) const { return places_.labels.at(key(name)); }
    int labelWidth(const char* name) const { return labelWidth_(key(name)); }

private:
    static QString key(const char* name) { return QString::fromLatin1(name); }
    static QRect rect(int left, int top, int width, int height)
    {
        // On a page too small for the fixed parts a computed size goes negative and becomes 0
        // here, as a height of q - 106 does for q = 80.
        return QRect(left, top, std::max(width, 0), std::max(height, 0));
    }

    ContactPlaces& places_;
    const std::function<int(const QString&)>& labelWidth_;
};

int right(const QRect& r)
{
    // The first pixel past the rectangle. QRect::right() gives one less: for x 33 and width 78 it
    // returns 110, this returns 111.
    return r.x() + r.width();
}

} // namespace

ContactPlaces contactPagesGeometry(int p, int q, const std::function<int(const QString&)>& labelWidth)
{
    ContactPlaces places;
    Placer at(places, labelWidth);

    // 个人, row 1
    at.label("DBMemo_gr_xm", 5, 5);
    at.field("DBMemo_gr_xm", 33, 1, 78, 21);
    // The space after the first field, less a right margin of 8, is split into three columns of
    // gap 5, label, gap 3 and field. For p = 500 and labels 24 wide: (500 - 111 - 8) / 3 = 127,
    // and 127 - 24 - 5 - 3 leaves 95 for the field.
    const int c1 = (p - right(at.f("DBMemo_gr_xm")) - 8) / 3 - at.labelWidth("DBMemo_gr_xm") - 5 - 3;
    at.label("DBComboBox_gr_xb", right(at.f("DBMemo_gr_xm")) + 5, 5);
    at.field("DBComboBox_gr_xb", right(at.l("DBComboBox_gr_xb")) + 3, 0, c1, 22);
    at.label("DBComboBox_gr_xx", right(at.f("DBComboBox_gr_xb")) + 5, 5);
    at.field("DBComboBox_gr_xx", right(at.l("DBComboBox_gr_xx")) + 3, 0, c1, 22);
    // Measured from the right edge, so the remainder of the division widens the gap before this
    // label and the margin stays 8.
    at.field("DBComboBox_gr_hf", p - c1 - 8, 0, c1, 22);
    at.label("DBComboBox_gr_hf", at.f("DBComboBox_gr_hf").x() - at.labelWidth("DBComboBox_gr_hf") - 3, 5);
    // row 2
    at.label("DBMemo_gr_shr", 5, 31);
    at.field("DBMemo_gr_shr", 33, 27, 78, 21);
    const int c2 = (p - right(at.f("DBMemo_gr_shr")) - 8) / 2 - at.labelWidth("DBMemo_gr_shr") - 5 - 3;
    at.label("DBMemo_gr_shj", right(at.f("DBMemo_gr_shr")) + 5, 31);
    at.field("DBMemo_gr_shj", right(at.l("DBMemo_gr_shj")) + 3, 27, c2, 21);
    at.field("DBMemo_gr_tx", p - c2 - 8, 27, c2, 21);
    at.label("DBMemo_gr_tx", at.f("DBMemo_gr_tx").x() - at.labelWidth("DBMemo_gr_tx") - 3, 31);
    // row 3 follows the columns of row 2
    at.label("DBComboBox_gr_xl", 5, 57);
    at.field("DBComboBox_gr_xl", 33, 52, 78, 22);
    at.label("DBMemo_gr_zhy", at.l("DBMemo_gr_shj").x(), 57);
    at.field("DBMemo_gr_zhy", at.f("DBMemo_gr_shj").x(), 53, c2, 21);
    at.label("DBMemo_gr_yx", at.l("DBMemo_gr_tx").x(), 57);
    at.field("DBMemo_gr_yx", at.f("DBMemo_gr_tx").x(), 53, c2, 21);
    // row 4
    at.label("DBMemo_gr_site", 5, 83);
    const int c3 = (p - 8) / 3 - at.labelWidth("DBMemo_gr_zhy") - 5 - 3;
    at.field("DBMemo_gr_site", right(at.l("DBMemo_gr_site")) + 3, 79, c3, 21);
    at.label("DBMemo_gr_kj", right(at.f("DBMemo_gr_site")) + 5, 83);
    at.field("DBMemo_gr_dy", p - c3 - 8, 79, c3, 21);
    at.label("DBMemo_gr_dy", at.f("DBMemo_gr_dy").x() - at.labelWidth("DBMemo_gr_dy") - 3, 83);
    const int spaceLeft = right(at.l("DBMemo_gr_kj")) + 3;
    at.field("DBMemo_gr_kj", spaceLeft, 79, at.l("DBMemo_gr_dy").x() - 5 - spaceLeft, 21);
    // Fills the page below row 4 and has no entry in labels.
    at.field("DBMemo_gr_qt", 0, 104, p - 7, q - 106);

    // 家庭
    at.label("DBMemo_jt_dh", 5, 5);
    at.field("DBMemo_jt_dh", 35, 1, 92, 21);
    at.label("DBMemo_jt_dzh", right(at.f("DBMemo_jt_dh")) + 5, 5);
    at.field("DBMemo_jt_yb", p - 50 - 8, 1, 50, 21);
    at.label("DBMemo_jt_yb", at.f("DBMemo_jt_yb").x() - 3 - at.labelWidth("DBMemo_jt_yb"), 5);
    const int addressLeft = right(at.l("DBMemo_jt_dzh")) + 3;
    at.field("DBMemo_jt_dzh", addressLeft, 1, at.l("DBMemo_jt_yb").x() - 5 - addressLeft, 21);
    at.field("DBMemo_jt_qt", 0, 27, p - 7, q - 54);

    // 公司
    at.label("DBMemo_gs_mch", 5, 5);
    at.field("DBMemo_gs_dh", p - 123 - 8, 1, 123, 21);
    at.label("DBMemo_gs_dh", at.f("DBMemo_gs_dh").x() - 3 - at.labelWidth("DBMemo_gs_dh"), 5);
    const int nameLeft = right(at.l("DBMemo_gs_mch")) + 3;
    at.field("DBMemo_gs_mch", nameLeft, 1, at.l("DBMemo_gs_dh").x() - right(at.l("DBMemo_gs_mch")) - 8, 21);
    // Halves the span that ends 5 pixels before the DBMemo_gs_dh label, then takes off both gaps
    // and a label. For p = 500 and labels 24 wide that label starts at 342: 168.5 - 32 = 136.5,
    // cut to 136.
    const int c4 = int((at.l("DBMemo_gs_dh").x() - 5) / 2.0 - 5 - at.labelWidth("DBMemo_gs_zhy") - 3);
    at.label("DBMemo_gs_zhy", 5, 31);
    at.field("DBMemo_gs_zhy", right(at.l("DBMemo_gs_zhy")) + 3, 27, c4, 21);
    at.field("DBMemo_gs_dy", right(at.f("DBMemo_gs_mch")) - c4, 27, c4, 21);
    at.label("DBMemo_gs_dy", at.f("DBMemo_gs_dy").x() - 3 - at.labelWidth("DBMemo_gs_dy"), 31);
    at.label("DBMemo_gs_chzh", at.l("DBMemo_gs_dh").x(), 31);
    at.field("DBMemo_gs_chzh", at.f("DBMemo_gs_dh").x(), 27, at.f("DBMemo_gs_dh").width(), 21);
    at.label("DBMemo_gs_dzh", 5, 57);
    at.field("DBMemo_gs_dzh", at.f("DBMemo_gs_mch").x(), 53, at.f("DBMemo_gs_mch").width(), 21);
    at.label("DBMemo_gs_yb", at.l("DBMemo_gs_dh").x(), 57);
    at.field("DBMemo_gs_yb", at.f("DBMemo_gs_dh").x(), 53, at.f("DBMemo_gs_dh").width(), 21);
    at.field("DBMemo_gs_qt", 0, 79, p - 7, q - 106);
    return places;
}

} // namespace jnh::books
