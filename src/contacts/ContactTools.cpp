#include "contacts/ContactTools.h"

#include "contacts/BiorhythmChart.h"
#include "contacts/BirthdayAnalysis.h"
#include "contacts/CardTexts.h"
#include "contacts/Links.h"
#include "ui/DBControls.h"
#include "ui/Guarded.h"
#include "ui/LinkLabel.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>

namespace jnh::contacts {

using ui::LinkLabel;

ContactTools::ContactTools(books::BookPage& page, store::TableCursor& records, ui::Effects& effects)
    : QObject(&page), page_(page), records_(records), effects_(effects)
{
    otherMemo_ = page_.textField(QStringLiteral("DBMemo_gr_qt"));
    QWidget* personal = otherMemo_->parentWidget();

    // Never stored: the memo is bound to no column.
    Memo_gr_shr = new QPlainTextEdit(personal);
    Memo_gr_shr->setObjectName(QStringLiteral("Memo_gr_shr"));
    Memo_gr_shr->setAccessibleName(QStringLiteral("分析结果"));
    Memo_gr_shr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_gr_shr->setGeometry(otherMemo_->geometry());
    Memo_gr_shr->hide();
    page_.addLargeTextField(Memo_gr_shr);
    QWidget::setTabOrder(otherMemo_->previousInFocusChain(), Memo_gr_shr);
    QWidget::setTabOrder(Memo_gr_shr, otherMemo_);
    otherMemo_->installEventFilter(this);
    memoViewport_ = Memo_gr_shr->viewport();
    memoViewport_->installEventFilter(this);
    connect(page_.contactPages, &QTabWidget::currentChanged, Memo_gr_shr, &QWidget::hide);

    const auto green = std::optional<QColor>(LinkLabel::kGreen);
    const auto blue = std::optional<QColor>(LinkLabel::kBlue);
    onClick("Label_gr_xm", QStringLiteral("生成常用信息"), true, green,
            [this] { showAnalysis(commonInformationText([this](const QString& c) { return value(c); })); });
    onClick("Label_gr_shr", QStringLiteral("查看三节律"), true, green, [this] { analyseBirthday(); });
    // The cycles as curves: a right-click on the label, or the analysis memo's menu.
    QLabel* birthdayLabel = page_.label(QStringLiteral("Label_gr_shr"));
    birthdayLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectGuarded(birthdayLabel, &QWidget::customContextMenuRequested, this, effects_, &page_,
                       [this] { showBiorhythmChart(); });
    Memo_gr_shr->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo_gr_shr, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = Memo_gr_shr->createStandardContextMenu(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        QAction* chart = menu->addAction(QStringLiteral("三节律曲线…"));
        chart->setObjectName(QStringLiteral("menu_sjlqx"));
        ui::connectGuarded(chart, &QAction::triggered, this, effects_, &page_, [this] { showBiorhythmChart(); });
        menu->popup(Memo_gr_shr->viewport()->mapToGlobal(at));
    });
    onClick("Label_gs_mch", QStringLiteral("复制公司信息"), false, std::nullopt, [this] {
        copyCard(companyCard([this](const QString& c) { return value(c); }), QStringLiteral("Label_gs_mch"));
    });
    onClick("Label_jt_dh", QStringLiteral("复制家庭信息"), false, std::nullopt, [this] {
        copyCard(familyCard([this](const QString& c) { return value(c); }), QStringLiteral("Label_jt_dh"));
    });
    onClick("Label_gr_site", QStringLiteral("访问个人主页"), true, blue,
            [this] { openWebAddress(effects_, value(QStringLiteral("主页"))); });
    // The 空间 label opens the 空间 address as the 主页 label opens its own.
    onClick("Label_gr_kj", QStringLiteral("访问个人空间"), true, blue,
            [this] { openWebAddress(effects_, value(QStringLiteral("空间"))); });
    onClick("Label_gr_dy", QStringLiteral("给个人邮箱发邮件"), true, blue,
            [this] { openMail(effects_, value(QStringLiteral("电邮"))); });
    onClick("Label_gs_zhy", QStringLiteral("访问公司主页"), true, blue,
            [this] { openWebAddress(effects_, value(QStringLiteral("公司主页"))); });
    onClick("Label_gs_dy", QStringLiteral("给公司邮箱发邮件"), true, blue,
            [this] { openMail(effects_, value(QStringLiteral("公司电邮"))); });

    // The 生日 box tells the lunar date of birth and the next lunar birthday, as typed.
    ui::DBMemo* birthday = page_.textField(QStringLiteral("DBMemo_gr_shr"));
    const auto showLunarTip = [this, birthday] {
        birthday->setToolTip(lunarBirthdayTip(birthday->toPlainText(), effects_.today()));
    };
    connect(birthday, &QPlainTextEdit::textChanged, this, showLunarTip);
    showLunarTip();

    // Every click into the 空间 box opens its address.
    ui::DBMemo* space = page_.textField(QStringLiteral("DBMemo_gr_kj"));
    ui::connectGuarded(&space->link(), &ui::FieldLink::clicked, this, effects_, &page_,
                       [this] { openWebAddress(effects_, value(QStringLiteral("空间"))); });
}

template <class F>
void ContactTools::onClick(const char* label, const QString& hint, bool hand, std::optional<QColor> hover, F&& work)
{
    QLabel* control = page_.label(QString::fromLatin1(label));
    LinkLabel* link = LinkLabel::attach(control, hint, hand, hover);
    ui::connectGuarded(link, &LinkLabel::clicked, this, effects_, &page_, std::forward<F>(work));
}

QString ContactTools::value(const QString& column) const
{
    // The record's value, not the box's text: what is typed reaches the record when the box is left.
    return records_.isActive() ? records_.text(column) : QString();
}

void ContactTools::showAnalysis(const QString& text)
{
    Memo_gr_shr->setPlainText(text);
    Memo_gr_shr->show();
    Memo_gr_shr->raise();
    Memo_gr_shr->setFocus();
}

void ContactTools::copyCard(const QString& card, const QString& clickedLabel)
{
    Memo_gr_shr->setPlainText(card);
    Memo_gr_shr->selectAll();
    // The card as built, CR LF breaks included.
    QGuiApplication::clipboard()->setText(card);
    effects_.showTip(page_.label(clickedLabel), QStringLiteral("已复制到剪贴板"));
}

void ContactTools::analyseBirthday()
{
    // The box's text: a birthday typed and not yet saved is analysed.
    // A text that is no date shows in the error box, the memo as it was.
    const ui::DBMemo* birthday = page_.textField(QStringLiteral("DBMemo_gr_shr"));
    if (const std::optional<QString> text = birthdayAnalysis(birthday->toPlainText(), value(QStringLiteral("姓名")),
                                                             effects_.today()))
        showAnalysis(*text);
}

void ContactTools::showBiorhythmChart()
{
    // The box's text, as the analysis reads it, with the analysis's message for one that is no date.
    const QString text = page_.textField(QStringLiteral("DBMemo_gr_shr"))->toPlainText();
    if (text.isEmpty()) {
        effects_.showInformation(&page_, QStringLiteral("请先填写生日（如 1990-05-17）。"));
        return;
    }
    const QDate born = readBirthday(text);
    auto* chart = new BiorhythmChart(*page_.window(), value(QStringLiteral("姓名")), born, effects_.today());
    chart->show();
}

bool ContactTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == otherMemo_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        Memo_gr_shr->setGeometry(otherMemo_->geometry()); // exactly over the 其它 memo, always
    if (watched == memoViewport_ && event->type() == QEvent::MouseButtonDblClick) {
        Memo_gr_shr->hide();
        otherMemo_->setFocus();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace jnh::contacts
