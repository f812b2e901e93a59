#include "activities/activities.h"

#include "activities/figure_surface.h"
#include "activities/panel_widgets.h"
#include "editor/flow_layout.h"
#include "editor/widgets.h"
#include "recipe/paths.h"
#include "recipe/store.h"
#include "recipe/text_limit.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Far more than any gallery the panel could show, and still read at once.
constexpr qint64 MAX_STORE = 256 * 1024 * 1024;

const QSize THUMBNAIL(66, 55);


} // namespace

const QStringList ActivitiesPanel::TABS = {u"作品册"_s, u"伙伴碰面"_s, u"场景合影"_s, u"合成棋盘"_s};

ActivitiesPanel::ActivitiesPanel(QWidget* parent)
    : LookPanel(parent), painter_(new FigurePainter(this))
{
    setObjectName(u"activities"_s);
    storage_path = data_path(u"activities.json"_s);
    new_id = [] { return QRandomGenerator::system()->generate64(); };
    random = [] { return QRandomGenerator::global()->generateDouble(); };
    board = QList<int>(START.begin(), START.end());
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the controls inside; the area shows nothing to focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setObjectName(u"activities_body"_s);
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 10, 0);
    body_->setSpacing(10);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll_);
}

ActivitiesPanel::~ActivitiesPanel() = default;

void ActivitiesPanel::resizeEvent(QResizeEvent* event)
{
    LookPanel::resizeEvent(event);
    // The scroll area spans the panel, so its body centres in the panel.
    centre_in_page(body_, width(), 10);
}

void ActivitiesPanel::setup(LookReader reader, LookWriter writer)
{
    get_look = std::move(reader);
    set_look = std::move(writer);
    _load_data();
    _page(0);
}

void ActivitiesPanel::_load_data()
{
    if (!QFile::exists(storage_path))
        return;
    const ReadResult read = read_file_limited(storage_path, MAX_STORE);
    const std::optional<ActivitiesData> stored =
        read.ok ? read_activities(read.bytes) : std::nullopt;
    if (!stored) {
        message = u"作品册文件无法读取。"_s;
        unreadable_store_ = true;
        return;
    }
    book = stored->book;
    meetings = stored->meetings;
    relations = stored->relations;
    best = stored->best;
}

bool ActivitiesPanel::_save_data()
{
    // The save about to replace a store that could not be read would be the
    // end of whatever it held; a copy beside it keeps that recoverable.
    const ActivitiesData stored{book, meetings, relations, best};
    return safe_store_keeping_unreadable(storage_path, activities_json(stored), unreadable_store_);
}

void ActivitiesPanel::_page(int index)
{
    active = index;
    dragging = -1;
    area = nullptr;
    status = nullptr;
    thumbnail_labels_.clear();
    while (QLayoutItem* item = body_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A button may be the one whose press asked for this rebuild.
            w->deleteLater();
        }
        delete item;
    }

    FlowLayout* tabs = _row();
    for (int i = 0; i < TABS.size(); ++i) {
        QPushButton* b = _button(tabs, TABS[i], [this, i] {
            message.clear();
            _page(i);
        });
        static_cast<PanelButton*>(b)->tab = true;
        b->setEnabled(i != active);
    }

    switch (active) {
    case 0: _gallery(); break;
    case 1: _room(); break;
    case 2: _stage(); break;
    case 3: _board_ui(); break;
    default: break;
    }

    status = _label(body_, message);
    status->setObjectName(u"status"_s);
    // A line kept for it even while empty, so that the first message does
    // not push the page (and resize the figures above it).
    status->setMinimumHeight(status->fontMetrics().lineSpacing());
    if (!area)
        body_->addStretch(1);
}

int ActivitiesPanel::figures_pending() const
{
    return painter_->pending();
}

void ActivitiesPanel::_say(const QString& text)
{
    message = text;
    if (status)
        status->setText(text);
}

QWidget* ActivitiesPanel::_portrait(const Look& look, std::shared_ptr<QImage> kept)
{
    auto* figure = new PortraitFigure(look, std::move(kept), painter_);
    figure->update();
    return figure;
}

QImage ActivitiesPanel::_icon(const QString& key)
{
    auto it = icons_.constFind(key);
    if (it != icons_.constEnd())
        return *it;
    QSvgRenderer svg(asset_path(u"assets/gifts/"_s + key + u".svg"_s));
    QImage image;
    if (svg.isValid()) {
        QSize size = svg.defaultSize();
        size.scale(256, 256, Qt::KeepAspectRatio);
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        svg.render(&p);
    }
    icons_.insert(key, image);
    return image;
}

QPushButton* ActivitiesPanel::_button(QLayout* parent, const QString& title,
                                      std::function<void()> action)
{
    auto* b = new PanelButton(title);
    if (action)
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    parent->addWidget(b);
    return b;
}

FlowLayout* ActivitiesPanel::_row()
{
    auto* holder = new QWidget;
    auto* flow = new FlowLayout(holder, 8);
    body_->addWidget(holder);
    return flow;
}

QLabel* ActivitiesPanel::_label(QLayout* parent, const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x544d59));
    l->setPalette(p);
    parent->addWidget(l);
    return l;
}

void ActivitiesPanel::style_field(QWidget* field)
{
    // Only a few of these per page, so a sheet of their own costs nothing.
    field->setStyleSheet(QStringLiteral(
        "QLineEdit, QComboBox { background: #fffdf9; border: 1px solid #ded3cb; border-radius: 8px;"
        " padding: 4px 8px; color: #4d4352; min-height: 24px; font-size: 16px; }"
        " QLineEdit:focus, QComboBox:focus { border-color: #e2aec3; }"
        " QComboBox::drop-down { border: none; width: 22px; }"));
}

void ActivitiesPanel::_gallery()
{
    FlowLayout* top = _row();
    auto* name = new QLineEdit;
    name->setPlaceholderText(u"作品名称"_s);
    name->setAccessibleName(u"作品名称"_s);
    name->setValidator(new CharacterLimit(NAME_CHARACTERS, name));
    name->setMinimumWidth(130);
    style_field(name);
    top->addWidget(name);
    auto save = [this, name] { _save_look(name->text()); };
    _button(top, u"保存当前造型"_s, save);
    connect(name, &QLineEdit::returnPressed, this, save);

    if (book.isEmpty())
        _label(body_, u"保存造型后，可以在这里重新编辑、邀请伙伴或加入合影。"_s);

    QPalette thumb_palette = palette();
    thumb_palette.setColor(QPalette::Window, QColor(0xf7ece6));
    for (const GalleryEntry& entry : book) {
        auto* card = new Card;
        card->setObjectName(u"entry"_s);
        auto* flow = new QHBoxLayout(card);
        flow->setSpacing(8);
        flow->setContentsMargins(10, 6, 10, 6);
        auto* thumb = new QLabel;
        thumb->setObjectName(u"thumbnail"_s);
        thumb->setAutoFillBackground(true);
        thumb->setPalette(thumb_palette);
        thumb->setFixedSize(THUMBNAIL);
        if (thumbnails_.contains(entry.id)) {
            thumb->setPixmap(thumbnails_.value(entry.id));
        } else {
            thumbnail_labels_.insert(entry.id, thumb);
            ask_thumbnail(entry);
        }
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        flow->addWidget(thumb);
        QLabel* title = _label(flow, entry.name);
        title->setObjectName(u"entry_name"_s);
        QFont bold = title->font();
        bold.setPixelSize(17);
        bold.setBold(true);
        title->setFont(bold);
        title->setMinimumWidth(110);
        title->setMaximumWidth(260);
        const QString id = entry.id;
        _button(flow, u"编辑"_s, [this, id] {
            for (const GalleryEntry& e : book)
                if (e.id == id) {
                    const QString shown = e.name;
                    // A hand-edited entry the editor may not hold stays here.
                    if (set_look(Look(e.look)))
                        _say(u"已载入 "_s + shown);
                    else
                        _say(u"“"_s + shown + u"”无法通过校验，不能载入编辑器"_s);
                    return;
                }
        });
        _button(flow, u"碰面"_s, [this, id] {
            partner = id;
            room_points = ROOM_START;
            touching = false;
            message.clear();
            _page(1);
        });
        _button(flow, u"入镜"_s, [this, id] {
            for (const GalleryEntry& e : book)
                if (e.id == id) {
                    _add_cast(e.look);
                    break;
                }
            message.clear();
            _page(2);
        });
        _button(flow, u"移除"_s, [this, id] { _remove_look(id); });
        flow->addStretch(1);
        body_->addWidget(card);
    }
}

void ActivitiesPanel::ask_thumbnail(const GalleryEntry& entry)
{
    if (thumbnails_asked_.contains(entry.id))
        return;
    thumbnails_asked_.insert(entry.id);
    const QString id = entry.id;
    painter_->render(entry.look, THUMBNAIL, devicePixelRatioF(), this, [this, id](const QImage& image) {
        thumbnails_asked_.remove(id);
        const QPixmap pixmap = QPixmap::fromImage(image);
        thumbnails_.insert(id, pixmap);
        if (QLabel* label = thumbnail_labels_.take(id))
            label->setPixmap(pixmap);
    });
}

void ActivitiesPanel::_save_look(const QString& typed)
{
    QString id;
    do
        id = QString::number(new_id());
    while (std::any_of(book.cbegin(), book.cend(), [&](const GalleryEntry& e) { return e.id == id; }));
    QString name = first_characters(typed, NAME_CHARACTERS).trimmed();
    if (name.isEmpty())
        name = u"造型 "_s + QString::number(book.size() + 1);
    book.prepend({id, name, get_look()});
    if (!_save_data()) {
        book.removeFirst();
        _say(u"作品册保存失败。"_s);
        return;
    }
    message = u"已保存 "_s + name;
    _page(0);
}

void ActivitiesPanel::_remove_look(const QString& id)
{
    const QList<GalleryEntry> kept = book;
    book.removeIf([&](const GalleryEntry& e) { return e.id == id; });
    if (!_save_data()) {
        book = kept;
        _say(u"未能移除作品。"_s);
        return;
    }
    thumbnails_.remove(id);
    message = u"已移除作品。"_s;
    _page(0);
}
