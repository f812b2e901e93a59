#include "gifts/gifts_panel.h"

#include "editor/flow_layout.h"
#include "editor/widgets.h"
#include "recipe/json.h"
#include "recipe/paths.h"
#include "recipe/store.h"
#include "recipe/text_limit.h"
#include "render/portrait_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

const QList<GiftItem> ITEMS = {
    {u"star"_s, u"星星"_s, u"N"_s},     {u"ribbon"_s, u"蝴蝶结"_s, u"N"_s},
    {u"flower"_s, u"花朵"_s, u"R"_s},   {u"heart"_s, u"爱心"_s, u"S"_s},
    {u"hat"_s, u"礼帽"_s, u"SS"_s},
};

const QList<Recipe> NEXT = {
    {u"N"_s, u"flower"_s},
    {u"R"_s, u"heart"_s},
    {u"S"_s, u"hat"_s},
};

const QStringList DROP = {u"star"_s, u"ribbon"_s, u"flower"_s,
                          u"star"_s, u"ribbon"_s, u"heart"_s};

const GiftItem* find_item(const QString& key)
{
    for (const GiftItem& item : ITEMS)
        if (item.key == key)
            return &item;
    return nullptr;
}

QString next_item(const QString& rarity)
{
    for (const Recipe& r : NEXT)
        if (r.rarity == rarity)
            return r.result;
    return QString();
}

namespace {

const QString GIFTS_PAGE = u"礼物"_s;
const QString PROFILES_PAGE = u"角色档案"_s;
const QString ALL = u"全部"_s;
const QStringList FILTERS = {ALL, u"N"_s, u"R"_s, u"S"_s, u"SS"_s};
const QString ACCESSORY = u"accessory"_s;

// Counts and times are whole numbers; anything else reads as 0. Bounded so
// that adding one never overflows.
qint64 whole(const QJsonValue& value)
{
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return 0;
    return qint64(std::clamp(std::trunc(d), -9007199254740992.0, 9007199254740992.0));
}

// A text cut to `limit` characters; any other value as it is.
QJsonValue cut_text(const QJsonValue& value, qsizetype limit)
{
    return value.isString() ? QJsonValue(first_characters(value.toString(), limit)) : value;
}

// Profiles as their fields hold them: every text at most FIELD_CHARACTERS.
QJsonObject profiles_within_limits(QJsonObject profiles)
{
    for (auto profile = profiles.begin(); profile != profiles.end(); ++profile) {
        if (!profile->isObject())
            continue;
        QJsonObject fields = profile->toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field)
            *field = cut_text(*field, FIELD_CHARACTERS);
        *profile = fields;
    }
    return profiles;
}

// Ties with every nickname at most NICK_CHARACTERS.
QJsonObject ties_within_limits(QJsonObject ties)
{
    const QString nick = u"nick"_s;
    for (auto source = ties.begin(); source != ties.end(); ++source) {
        if (!source->isObject())
            continue;
        QJsonObject targets = source->toObject();
        for (auto target = targets.begin(); target != targets.end(); ++target) {
            QJsonObject tie = target->toObject();
            if (!target->isObject() || !tie.contains(nick))
                continue;
            tie.insert(nick, cut_text(tie.value(nick), NICK_CHARACTERS));
            *target = tie;
        }
        *source = targets;
    }
    return ties;
}

// The only two places the gifts touch a look's contents.
QString worn_item(const Look& look)
{
    return look_text(look, ACCESSORY, QString());
}

Look wearing(Look look, const QString& key)
{
    look.insert(ACCESSORY, key);
    return look;
}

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

const QString BUTTON_STYLE = uR"(
QPushButton { background: #f5f5ec; border: 1px solid #d8ddd3; border-radius: 6px;
              padding: 5px 10px; color: #34544b; }
QPushButton:hover, QPushButton:pressed, QPushButton:focus, QPushButton:disabled {
              background: #ddeae3; }
QPushButton:disabled { color: #93a69e; }
QPushButton[current="true"]:disabled { color: #34544b; }
)"_s;

const QString CARD_STYLE = uR"(
QFrame#giftCard { background: #fbfcf7; border: 1px solid #dfe6dd; border-radius: 9px; }
)"_s;

const QString CHECK_STYLE = u"QCheckBox { color: #3e514b; spacing: 6px; }"_s;

} // namespace

GiftsPanel::GiftsPanel(QWidget* parent) : LookPanel(parent)
{
    setObjectName(u"gifts"_s);
    storage_path = data_path(u"oc-gifts-profiles.json"_s);
    book_path = data_path(u"activities.json"_s);
    clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 4, 0, 0);
    frame_->setSpacing(8);
    ticker_ = new QTimer(this);
    // Several times a second, so the count never lags a shown second.
    ticker_->setInterval(200);
    connect(ticker_, &QTimer::timeout, this, &GiftsPanel::update_countdown);
}

GiftsPanel::~GiftsPanel() = default;

void GiftsPanel::setup(LookReader reader, LookWriter writer)
{
    get_look = std::move(reader);
    set_look = std::move(writer);
    _load();
    show_page(page);
}

void GiftsPanel::show_page()
{
    show_page(page);
}

void GiftsPanel::_load()
{
    // Anything but a readable JSON object leaves the fresh state, and the
    // file stays as it is until the next save, which keeps a copy first.
    if (!QFileInfo::exists(storage_path))
        return;
    const ReadResult read = read_file_limited(storage_path, MAX_STORE);
    const std::optional<QJsonValue> parsed = read.ok ? parse_json(read.bytes) : std::nullopt;
    if (!parsed || !parsed->isObject()) {
        unreadable_store_ = true;
        return;
    }
    const QJsonObject stored = parsed->toObject();
    // Members of the wrong kind read as empty; counts that are not numbers
    // are dropped, and a negative count is none.
    const QJsonObject counts = stored.value(u"stock"_s).toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value().isDouble())
            stock.insert(it.key(), std::max<qint64>(0, whole(it.value())));
    ready_at = whole(stored.value(u"ready"_s));
    total = std::max<qint64>(0, whole(stored.value(u"total"_s)));
    profiles = profiles_within_limits(stored.value(u"profiles"_s).toObject());
    ties = ties_within_limits(stored.value(u"ties"_s).toObject());
}

bool GiftsPanel::_store()
{
    QJsonObject counts;
    for (auto it = stock.begin(); it != stock.end(); ++it)
        counts.insert(it.key(), double(it.value()));
    const QJsonObject out{
        {u"profiles"_s, profiles}, {u"ready"_s, double(ready_at)}, {u"stock"_s, counts},
        {u"ties"_s, ties},         {u"total"_s, double(total)},
    };
    return safe_store_keeping_unreadable(storage_path, json_text(out), unreadable_store_);
}

qint64 GiftsPanel::seconds_left(qint64 now) const
{
    const qint64 wait = ready_at - now;
    return wait > 0 && wait <= COOLDOWN ? wait : 0;
}

bool GiftsPanel::claim(qint64 now)
{
    if (seconds_left(now) > 0)
        return false;
    const QString key = DROP[int(total % DROP.size())];
    const QMap<QString, qint64> kept_stock = stock;
    const qint64 kept_ready = ready_at;
    ++total;
    ready_at = now + COOLDOWN;
    stock[key] += 1;
    if (!_store()) {
        --total;
        ready_at = kept_ready;
        stock = kept_stock;
        return false;
    }
    message = u"收到%1 ×1"_s.arg(find_item(key)->name);
    return true;
}

int GiftsPanel::available(const QString& item, bool include_worn, bool include_single) const
{
    if (!include_worn && get_look && worn_item(get_look()) == item)
        return 0;
    qint64 count = stock.value(item, 0);
    if (!include_single)
        --count;
    return int(std::clamp<qint64>(count, 0, INT_MAX));
}

bool GiftsPanel::craft(const QStringList& pair, bool include_worn, bool include_single)
{
    if (pair.size() != 2)
        return false;
    const GiftItem* first = find_item(pair[0]);
    const GiftItem* second = find_item(pair[1]);
    if (!first || !second || first->rarity != second->rarity)
        return false;
    const QString result = next_item(first->rarity);
    if (result.isEmpty())
        return false;
    for (const QString& key : pair)
        if (pair.count(key) > available(key, include_worn, include_single))
            return false;
    const QMap<QString, qint64> kept = stock;
    for (const QString& key : pair)
        stock[key] -= 1;
    stock[result] += 1;
    if (!_store()) {
        stock = kept;
        return false;
    }
    message = u"合成成功：%1 ×1"_s.arg(find_item(result)->name);
    return true;
}

bool GiftsPanel::equip(const QString& key)
{
    const GiftItem* item = find_item(key);
    if (!item || stock.value(key, 0) < 1 || !get_look || !set_look)
        return false;
    if (!set_look(wearing(get_look(), key)))
        return false;
    message = u"已试戴"_s + item->name;
    return true;
}

void GiftsPanel::update_countdown()
{
    if (!claim_button)
        return;
    const qint64 seconds = seconds_left(clock());
    claim_button->setEnabled(seconds == 0);
    claim_button->setText(seconds > 0 ? u"下份礼物 · %1 秒"_s.arg(seconds) : u"领取礼物"_s);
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
    const int offset = title == page && scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    page = title;
    claim_button = nullptr;

    // The pressed control may be among the old children: they leave the
    // panel now and are freed once its signal has returned. Focus moves to
    // the panel first, so it does not land on (and highlight) a new button.
    // A focused button gets it back on the new page, found by its text and
    // by its rank among buttons of that text ("选为材料" is on every card).
    QString focused_button;
    int focused_rank = 0;
    if (isAncestorOf(QApplication::focusWidget())) {
        if (auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
            focused_button = focused->text();
            for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
                if (b == focused)
                    break;
                focused_rank += b->text() == focused_button;
            }
        }
        setFocus(Qt::OtherFocusReason);
    }
    for (PortraitView* view : views_) {
        view->hide();
        view->setParent(this);
    }
    views_used_ = 0;
    while (QLayoutItem* item = frame_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }

    FlowLayout* tabs = _row(frame_);
    tabs_ = tabs;
    for (const QString& tab : {GIFTS_PAGE, PROFILES_PAGE}) {
        QPushButton* b = _button(tabs, tab, [this, tab] {
            message.clear();
            show_page(tab);
        });
        mark_current(b, tab == page);
    }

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
    if (page == GIFTS_PAGE)
        _gifts(body);
    else
        _profile(body);
    // Last, but right under what was pressed rather than at the window's
    // foot.
    _label(body, message);
    body->addStretch(1);
    scroll->setWidget(holder);
    frame_->addWidget(scroll, 1);
    scroll_ = scroll;
    _centre();

    update_countdown();

    if (!focused_button.isEmpty()) {
        int rank = 0;
        for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
            if (b->text() != focused_button)
                continue;
            if (rank++ == focused_rank) {
                if (b->isEnabled())
                    b->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }

    if (offset > 0) {
        frame_->activate();
        scroll->verticalScrollBar()->setValue(offset);
    }
}

void GiftsPanel::resizeEvent(QResizeEvent* event)
{
    LookPanel::resizeEvent(event);
    _centre();
}

void GiftsPanel::_centre()
{
    // Both span the panel, so both centre in the panel and stay aligned.
    if (tabs_)
        centre_in_page(tabs_, width());
    if (scroll_ && scroll_->widget())
        centre_in_page(scroll_->widget()->layout(), width(), 10);
}

QPushButton* GiftsPanel::_button(QLayout* parent, const QString& title,
                                 std::function<void()> action)
{
    auto* b = new QPushButton(title);
    use_interface_size(b, 15);
    b->setStyleSheet(BUTTON_STYLE);
    b->setCursor(Qt::PointingHandCursor);
    // A click leaves no focus behind, so only the current tab, filter or
    // sheet wears the pressed fill.
    b->setFocusPolicy(Qt::TabFocus);
    connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
    parent->addWidget(b);
    return b;
}

void GiftsPanel::mark_current(QPushButton* button, bool current)
{
    button->setEnabled(!current);
    button->setProperty("current", current);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QLabel* GiftsPanel::_label(QLayout* parent, const QString& text, bool heading)
{
    auto* l = new QLabel(text);
    use_interface_size(l, heading ? 20 : 14);
    l->setStyleSheet(u"color: #3e514b;"_s);
    l->setWordWrap(true);
    if (auto* line = qobject_cast<QHBoxLayout*>(parent))
        line->addWidget(l, 1);
    else
        parent->addWidget(l);
    return l;
}

FlowLayout* GiftsPanel::_row(QBoxLayout* parent)
{
    return row(parent);
}

PortraitView* GiftsPanel::_portrait(QLayout* parent, const Look& look, QSize size)
{
    if (views_used_ == views_.size()) {
        auto* fresh = new PortraitView(this);
        fresh->setAttribute(Qt::WA_TransparentForMouseEvents);
        views_ << fresh;
    }
    PortraitView* view = views_[views_used_++];
    view->look = look;
    view->background = true;
    view->setFixedSize(size);
    parent->addWidget(view);
    view->show();
    view->update();
    return view;
}

void GiftsPanel::_gifts(QBoxLayout* body)
{
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    body->addLayout(top);
    _portrait(top, get_look(), QSize(264, 218));
    auto* side = new QVBoxLayout;
    top->addLayout(side, 1);
    _label(side, u"礼物收藏"_s, true);
    QPushButton* claim_now = _button(side, u"领取礼物"_s, [this] {
        if (!claim(clock()))
            message = u"礼物暂不可领取。"_s;
        show_page(page);
    });
    set_picture(claim_now, u"box"_s, 24);
    side->setAlignment(claim_now, Qt::AlignLeft);
    claim_button = claim_now;
    side->addStretch(1);

    FlowLayout* filters = _row(body);
    for (const QString& r : FILTERS) {
        QPushButton* b = _button(filters, r, [this, r] {
            rarity = r;
            show_page(page);
        });
        mark_current(b, r == rarity);
    }

    _cards(body);

    body->addSpacing(6);
    _label(body, u"礼物合成"_s, true);
    _label(body, u"两件同级礼物可合成一件高一级礼物。点击藏品名称试戴。"_s);

    FlowLayout* switches = _row(body);
    const auto check = [this, switches](const QString& text, bool on, bool GiftsPanel::*flag) {
        auto* box = new QCheckBox(text);
        use_interface_size(box, 14);
        box->setStyleSheet(CHECK_STYLE);
        box->setChecked(on);
        box->setCursor(Qt::PointingHandCursor);
        connect(box, &QCheckBox::clicked, this, [this, flag](bool value) {
            this->*flag = value;
            materials.clear();
            show_page(page);
        });
        switches->addWidget(box);
    };
    check(u"包含已穿戴"_s, worn, &GiftsPanel::worn);
    check(u"包含仅有一个"_s, singles, &GiftsPanel::singles);

    QStringList names;
    for (const QString& key : materials)
        if (const GiftItem* item = find_item(key))
            names << item->name;
    _label(body, u"材料："_s + (names.isEmpty() ? u"待选择"_s : names.join(u" ＋ "_s)));

    FlowLayout* actions = _row(body);
    _button(actions, u"一键选择"_s, [this] {
        _pick_pair();
        show_page(page);
    });
    QPushButton* craft_now = _button(actions, u"合成"_s, [this] {
        if (!craft(materials, worn, singles))
            message = u"合成失败，请确认材料数量。"_s;
        materials.clear();
        show_page(page);
    });
    craft_now->setEnabled(materials.size() == 2);
}

void GiftsPanel::_cards(QBoxLayout* body)
{
    FlowLayout* cards = _row(body);
    int made = 0;
    for (const GiftItem& item : ITEMS) {
        const qint64 count = stock.value(item.key, 0);
        if (count <= 0 || (rarity != ALL && item.rarity != rarity))
            continue;
        auto* card = new QFrame;
        card->setObjectName(u"giftCard"_s);
        card->setStyleSheet(CARD_STYLE);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(6);
        const QString key = item.key;
        QPushButton* name =
            _button(column, u"%1 · %2 ×%3"_s.arg(item.name, item.rarity).arg(count), [this, key] {
                equip(key);
                materials.clear();
                show_page(page);
            });
        set_picture(name, key, 26);
        name->setToolTip(u"点击试戴"_s + item.name);
        QPushButton* pick = _button(column, u"选为材料"_s, [this, key] {
            _choose(key);
            show_page(page);
        });
        const GiftItem* chosen = materials.size() == 1 ? find_item(materials[0]) : nullptr;
        pick->setEnabled(!next_item(item.rarity).isEmpty() &&
                         available(key, worn, singles) > materials.count(key) &&
                         !(chosen && chosen->rarity != item.rarity));
        cards->addWidget(card);
        ++made;
    }
    if (made == 0) {
        cards->parentWidget()->hide();
        _label(body, u"当前筛选下还没有礼物。"_s);
    }
}

void GiftsPanel::_choose(const QString& key)
{
    if (materials.size() >= 2)
        materials.clear();
    materials << key;
}

void GiftsPanel::_pick_pair()
{
    materials.clear();
    for (const Recipe& r : NEXT) {
        QStringList gathered;
        for (const GiftItem& item : ITEMS) {
            if (item.rarity != r.rarity)
                continue;
            const int usable = std::min(available(item.key, worn, singles), 2);
            for (int i = 0; i < usable; ++i)
                gathered << item.key;
        }
        if (gathered.size() >= 2) {
            materials = gathered.mid(0, 2);
            return;
        }
    }
    message = u"缺少两件可用的同级材料。"_s;
}
