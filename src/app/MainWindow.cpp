/*
 * Builds the main window in code, opens the data file, and saves pending edits before the window
 * closes. The constructor creates the widgets but reads no data; that waits for FormCreate, whose
 * exceptions go to its caller. Positions come from topRowGeometry each time the window is resized,
 * so the pages and the top row must exist before the first resize event.
 */
#include "app/MainWindow.h"

#include "app/DataFilePath.h"
#include "app/MainWindowLayout.h"
#include "books/BookSpec.h"
#include "ui/Guarded.h"

#include <jnh/BuildSettings.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace jnh::app {

namespace {

// Plain UTF-16 pointers keep the table constexpr; buildTopRow turns them into QString.
struct TopButton {
    const char16_t* name;
    const char16_t* caption;
    const char16_t* hint;
};

// The order here sets the buttons' index in topButtons_, their tab order and the rectangle each
// gets in FormResize.
constexpr std::array<TopButton, 8> kTopButtons = {{
    {u"Button_fz", u"分组", u"设置分组"},
    {u"Button_zt", u"字体", u"设置字体"},
    {u"Button_ys", u"压缩", u"压缩数据文件"},
    {u"Button_yh", u"用户", u"修改用户名"},
    {u"Button_mm", u"密码", u"修改密码"},
    {u"Button_lk", u"离开", u"马上回来"},
    {u"Button_gy", u"关于", u"关于锦囊盒"},
    {u"Button_tch", u"退出", u"退出系统"},
}};
// Index of Button_tch in the table above, counted from 0; it has to change if the entries are
// reordered.
constexpr std::size_t kQuitButton = 7;

// Client size of the design window (outer 965 x 736 with the frame taken off).
constexpr QSize kDesignClientSize(957, 702);
constexpr QPoint kDesignPosition(241, 94);

} // namespace

TForm_jnh::TForm_jnh(ui::Effects& effects, QString executablePath, QWidget* parent)
    : QWidget(parent), effects_(effects), executablePath_(std::move(executablePath))
{
    setObjectName(QStringLiteral("Form_jnh"));
    setWindowTitle(QStringLiteral("锦囊盒"));
    buildPages();
    buildTopRow();
    // For a top-level window move places the outer frame while resize sets the area inside it,
    // hence a size without the frame.
    move(kDesignPosition);
    resize(kDesignClientSize);
}

TForm_jnh::~TForm_jnh() = default;

void TForm_jnh::buildPages()
{
    Page = new QTabWidget(this);
    Page->setObjectName(QStringLiteral("Page"));
    // Neither the tab widget nor its bar takes the keyboard focus, by click or by the Tab key.
    Page->setFocusPolicy(Qt::NoFocus);
    Page->tabBar()->setFocusPolicy(Qt::NoFocus);
    // MainData builds its books from the same list, so a tab's index is also its book's index.
    for (const books::BookSpec& book : books::bookSpecs()) {
        // Needs no parent here, as addTab makes the tab widget its owner.
        auto* sheet = new QWidget;
        sheet->setObjectName(book.tabName);
        Page->addTab(sheet, book.caption);
    }
}

void TForm_jnh::buildTopRow()
{
    CheckBox_zdhh = new QCheckBox(QStringLiteral("自动换行"), this);
    CheckBox_zdhh->setObjectName(QStringLiteral("CheckBox_zdhh"));
    CheckBox_qm = new QCheckBox(QStringLiteral("最前面"), this);
    CheckBox_qm->setObjectName(QStringLiteral("CheckBox_qm"));
    CheckBox_qm->setToolTip(QStringLiteral("使窗口保持在最前面"));

    QWidget* previous = CheckBox_qm;
    setTabOrder(CheckBox_zdhh, CheckBox_qm);
    for (std::size_t i = 0; i < kTopButtons.size(); ++i) {
        auto* button = new QPushButton(QString::fromUtf16(kTopButtons[i].caption), this);
        button->setObjectName(QString::fromUtf16(kTopButtons[i].name));
        button->setToolTip(QString::fromUtf16(kTopButtons[i].hint));
        button->setAutoDefault(false);
        // Each button is linked to the one before it, so the Tab key goes from the two check boxes
        // through the buttons in table order.
        setTabOrder(previous, button);
        previous = button;
        topButtons_[i] = button;
    }
    // Goes through closeEvent, so this button saves pending edits just as closing by the frame
    // does.
    connect(topButtons_[kQuitButton], &QPushButton::clicked, this, [this] { close(); });
}

void TForm_jnh::FormCreate()
{
    dataFilePath_ = app::dataFilePath(executablePath_);
    data_.open(dataFilePath_, QByteArray(build::kDatabaseKey));
}

void TForm_jnh::postPendingEdits()
{
    for (int i = 0; i < books::kBookCount; ++i) {
        // Books are posted one by one; if a post throws, those before it stay posted and those
        // after it are not tried.
        store::TableCursor& records = data_.book(i).records;
        if (records.isEditing())
            records.post();
    }
}

void TForm_jnh::closeEvent(QCloseEvent* event)
{
    // A save that fails keeps the window open with its data, so nothing typed is lost.
    const bool saved = !data_.isOpen() || ui::guarded(effects_, this, [this] { postPendingEdits(); });
    // With no data open the save is skipped and counts as done, so a window whose file never
    // opened can still be closed.
    if (saved)
        event->accept();
    else
        event->ignore();
}

void TForm_jnh::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm_jnh::FormResize()
{
    const TopRowGeometry g = topRowGeometry(width(), height());
    Page->setGeometry(g.page);
    CheckBox_zdhh->setVisible(g.checkBoxesVisible);
    CheckBox_qm->setVisible(g.checkBoxesVisible);
    CheckBox_zdhh->setGeometry(g.wordWrapBox);
    CheckBox_qm->setGeometry(g.stayOnTopBox);
    for (std::size_t i = 0; i < topButtons_.size(); ++i) {
        topButtons_[i]->setGeometry(g.buttons[i]);
        // The top row shares its parent with Page, so where they overlap it must be raised to be
        // seen and clicked.
        topButtons_[i]->raise();
    }
    CheckBox_zdhh->raise();
    CheckBox_qm->raise();
}

} // namespace jnh::app
