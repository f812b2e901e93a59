#include "gifts/gifts_panel.h"

#include "editor/flow_layout.h"
#include "editor/widgets.h"
#include "recipe/paths.h"
#include "recipe/store.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString GIFTS_PAGE = u"礼物"_s;
const QString PROFILES_PAGE = u"角色档案"_s;
const QString ALL = u"全部"_s;
const QStringList FILTERS = {ALL, u"N"_s, u"R"_s, u"S"_s, u"SS"_s};

// A gift picture at most `box` pixels on its longer side, drawn for the
// screen's pixel ratio so it stays sharp.
QPixmap gift_picture(const QString& key, int box)
{
    QSvgRenderer svg(asset_path(u"assets/gifts/"_s + key + u".svg"_s));
    if (!svg.isValid())
        return QPixmap();
    QSizeF natural = svg.viewBoxF().size();
    if (natural.isEmpty())
        natural = svg.defaultSize();
    const QSizeF size = natural.scaled(box, box, Qt::KeepAspectRatio);
    const qreal dpr = qApp->devicePixelRatio();
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(QPointF(0, 0), size * dpr));
    p.end();
    image.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(image);
}

void set_picture(QPushButton* button, const QString& key, int box)
{
    const QPixmap picture = gift_picture(key, box);
    if (picture.isNull())
        return;
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.deviceIndependentSize().toSize());
}

const QString CARD_STYLE = u"QFrame#giftCard { background: %1; border: 1px solid %2; border-radius: 9px; }"_s.arg(
    style::CARD.name(), style::CARD_BORDER.name());

const QString CHECK_STYLE = u"QCheckBox { color: %1; spacing: 6px; }"_s.arg(style::TEXT.name());

} // namespace

GiftsPanel::GiftsPanel(QWidget* parent)
    : LookPanel(parent),
      store_(data_path(u"oc-gifts-profiles.json"_s)),
      profiles_(store_, data_path(u"activities.json"_s)),
      profiles_page_(profiles_, portraits_, [this] { show_page(page_); })
{
    setObjectName(u"gifts"_s);
    clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 4, 0, 0);
    frame_->setSpacing(8);
    ticker_ = new QTimer(this);
    // Several times a second, so the count never lags a shown second.
    ticker_->setInterval(200);
    connect(ticker_, &QTimer::timeout, this, &GiftsPanel::update_countdown);
    // A failed save has undone its change and said so: the page shows that.
    connect(&store_, &GiftsStore::written, this, [this](bool ok) {
        if (!ok)
            show_page(page_);
    });
    connect(&store_, &GiftsStore::written, this, &LookPanel::written);
    connect(&store_, &GiftsStore::kept_aside, this, [this](const QString& copy) {
        const QString text = kept_aside_text(u"档案文件"_s, copy);
        gifts_.set_message(text);
        profiles_.set_message(text);
        show_page(page_);
    });
}

GiftsPanel::~GiftsPanel() = default;

void GiftsPanel::setup(LookReader reader, LookWriter writer)
{
    gifts_.set_editor(reader, std::move(writer));
    profiles_.set_editor(std::move(reader));
    // A large store is read beside the interface: the panel is there at
    // once, and its pages are built once the record is in.
    connect(&store_, &GiftsStore::loaded, this, [this] { show_page(page_); });
    store_.load_beside();
    show_page(page_);
}

void GiftsPanel::show_page()
{
    show_page(page_);
}

const QString& GiftsPanel::message() const
{
    return page_ == GIFTS_PAGE ? gifts_.message() : profiles_.message();
}

void GiftsPanel::clear_messages()
{
    gifts_.set_message(QString());
    profiles_.set_message(QString());
}

void GiftsPanel::update_countdown()
{
    if (!claim_button_)
        return;
    const qint64 seconds = gifts_.seconds_left(clock());
    claim_button_->setEnabled(seconds == 0);
    claim_button_->setText(seconds > 0 ? u"下份礼物 · %1 秒"_s.arg(seconds) : u"领取礼物"_s);
}

void GiftsPanel::showEvent(QShowEvent* event)
{
    LookPanel::showEvent(event);
    update_countdown();
    ticker_->start();
}

void GiftsPanel::hideEvent(QHideEvent* event)
{
    LookPanel::hideEvent(event);
    ticker_->stop();
}

void GiftsPanel::show_page(const QString& title)
{
    // A rebuild of the same page keeps the body where it was scrolled.
    const int offset = title == page_ && scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    page_ = title;
    claim_button_ = nullptr;

    const FocusedButton focused = take_focus();
    clear_frame();

    // Portraits are drawn once, at the size the page is shown at.
    portraits_.set_scale(portrait_scale());
    build_tabs();
    QScrollArea* scroll = build_body();
    centre();

    update_countdown();

    give_focus_back(focused);

    if (offset > 0) {
        frame_->activate();
        scroll->verticalScrollBar()->setValue(offset);
    }
}

// The pressed control may be among the old children: they leave the
// panel now and are freed once its signal has returned. Focus moves to
// the panel first, so it does not land on (and highlight) a new button.
// A focused button gets it back on the new page, found by its text and
// by its rank among buttons of that text ("选为材料" is on every card).
GiftsPanel::FocusedButton GiftsPanel::take_focus()
{
    FocusedButton focused;
    if (isAncestorOf(QApplication::focusWidget())) {
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
            focused.text = button->text();
            for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
                if (b == button)
                    break;
                focused.rank += b->text() == focused.text;
            }
        }
        setFocus(Qt::OtherFocusReason);
    }
    return focused;
}

void GiftsPanel::give_focus_back(const FocusedButton& focused)
{
    if (focused.text.isEmpty())
        return;
    int rank = 0;
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (b->text() != focused.text)
            continue;
        if (rank++ == focused.rank) {
            if (b->isEnabled())
                b->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

void GiftsPanel::clear_frame()
{
    while (QLayoutItem* item = frame_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

void GiftsPanel::build_tabs()
{
    FlowLayout* tabs = row(frame_);
    tabs_ = tabs;
    tabs->parentWidget()->setAccessibleName(u"礼物与档案"_s);
    tab_list(tabs->parentWidget());
    for (const QString& tab : {GIFTS_PAGE, PROFILES_PAGE}) {
        QPushButton* b = page_button(tabs, tab, [this, tab] {
            clear_messages();
            show_page(tab);
        });
        mark_current(b, tab == page_, true);
    }
}

// The scrolling body with the current page (or the word that the store is
// still read) and the feedback line under it.
QScrollArea* GiftsPanel::build_body()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the controls inside; the area shows nothing to focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    thin_scrollbar(scroll->verticalScrollBar());
    auto* holder = new QWidget;
    holder->setObjectName(u"giftsBody"_s);
    holder->setStyleSheet(u"QWidget#giftsBody { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QVBoxLayout(holder);
    body->setContentsMargins(0, 0, 10, 0);
    body->setSpacing(8);
    if (store_.loading()) {
        // Both pages read the store; neither is built before it is in.
        page_label(body, u"正在读取…"_s)->setObjectName(u"loading"_s);
    } else if (page_ == GIFTS_PAGE) {
        gifts_page(body);
    } else {
        // A large gallery is read beside the interface; the page follows it.
        profiles_.read_beside([this] {
            if (page_ == PROFILES_PAGE)
                show_page(page_);
        });
        profiles_page_.build(body, scroll);
    }
    // Last, but right under what was pressed rather than at the window's
    // foot.
    page_label(body, message());
    body->addStretch(1);
    scroll->setWidget(holder);
    frame_->addWidget(scroll, 1);
    scroll_ = scroll;
    return scroll;
}

void GiftsPanel::resizeEvent(QResizeEvent* event)
{
    LookPanel::resizeEvent(event);
    centre();
}

double GiftsPanel::portrait_scale() const
{
    // The portraits grow with a wide panel, up to about twice their size.
    return std::clamp(width() / 1000.0, 1.0, 1.8);
}

void GiftsPanel::centre()
{
    portraits_.set_scale(portrait_scale());
    // Both span the panel, so both centre in the panel and stay aligned.
    if (tabs_)
        centre_in_page(tabs_, width());
    if (scroll_ && scroll_->widget())
        centre_in_page(scroll_->widget()->layout(), width(), 10);
}

void GiftsPanel::gifts_page(QBoxLayout* body)
{
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    body->addLayout(top);
    portraits_.portrait(top, u"current"_s, gifts_.look(), QSize(264, 218));
    auto* side = new QVBoxLayout;
    top->addLayout(side, 1);
    page_label(side, u"礼物收藏"_s, true);
    QPushButton* claim_now = page_button(side, u"领取礼物"_s, [this] {
        if (!gifts_.claim(clock()))
            gifts_.set_message(CLAIM_REFUSED);
        show_page(page_);
    });
    set_picture(claim_now, u"box"_s, 24);
    side->setAlignment(claim_now, Qt::AlignLeft);
    claim_button_ = claim_now;
    side->addStretch(1);

    FlowLayout* filters = row(body);
    for (const QString& r : FILTERS) {
        QPushButton* b = page_button(filters, r, [this, r] {
            gifts_.set_rarity(r);
            show_page(page_);
        });
        mark_current(b, r == gifts_.rarity());
    }

    cards(body);

    body->addSpacing(6);
    page_label(body, u"礼物合成"_s, true);
    page_label(body, u"两件同级礼物可合成一件高一级礼物。点击藏品名称试戴。"_s);

    FlowLayout* switches = row(body);
    const auto check = [this, switches](const QString& text, bool on, void (GiftsModel::*set)(bool)) {
        auto* box = new QCheckBox(text);
        use_interface_size(box, style::BODY_PX);
        box->setStyleSheet(CHECK_STYLE);
        box->setChecked(on);
        box->setCursor(Qt::PointingHandCursor);
        connect(box, &QCheckBox::clicked, this, [this, set](bool value) {
            (gifts_.*set)(value);
            show_page(page_);
        });
        switches->addWidget(box);
    };
    check(u"包含已穿戴"_s, gifts_.worn(), &GiftsModel::set_worn);
    check(u"包含仅有一个"_s, gifts_.singles(), &GiftsModel::set_singles);

    QStringList names;
    for (const QString& key : gifts_.materials())
        if (const GiftItem* item = find_item(key))
            names << item->name;
    page_label(body, u"材料："_s + (names.isEmpty() ? u"待选择"_s : names.join(u" ＋ "_s)));

    FlowLayout* actions = row(body);
    page_button(actions, u"一键选择"_s, [this] {
        gifts_.pick_pair();
        show_page(page_);
    });
    QPushButton* craft_now = page_button(actions, u"合成"_s, [this] {
        gifts_.craft_materials();
        show_page(page_);
    });
    craft_now->setEnabled(gifts_.materials().size() == 2);
}

void GiftsPanel::cards(QBoxLayout* body)
{
    FlowLayout* cards = row(body);
    int made = 0;
    for (const GiftItem& item : ITEMS) {
        const qint64 count = gifts_.stock().value(item.key, 0);
        if (count <= 0 || (gifts_.rarity() != ALL && item.rarity != gifts_.rarity()))
            continue;
        auto* card = new QFrame;
        card->setObjectName(u"giftCard"_s);
        card->setStyleSheet(CARD_STYLE);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(6);
        const QString key = item.key;
        QPushButton* name =
            page_button(column, u"%1 · %2 ×%3"_s.arg(item.name, item.rarity).arg(count), [this, key] {
                gifts_.equip(key);
                gifts_.clear_materials();
                show_page(page_);
            });
        set_picture(name, key, 26);
        name->setToolTip(u"点击试戴"_s + item.name);
        QPushButton* pick = page_button(column, u"选为材料"_s, [this, key] {
            gifts_.choose(key);
            show_page(page_);
        });
        pick->setEnabled(gifts_.can_choose(key));
        cards->addWidget(card);
        ++made;
    }
    if (made == 0) {
        cards->parentWidget()->hide();
        page_label(body, u"当前筛选下还没有礼物。"_s);
    }
}
