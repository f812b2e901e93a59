/*
 * Builds the panel's group photo stage and turns it into a PNG 900 pixels wide. The state is the
 * list cast, the index selected and the name backdrop; the buttons that edit these then call
 * _page(2), since enabled states and the size slider are set only while _stage builds. Widgets on
 * the surface are matched to cast by index, which both the ring and the export rely on. An export
 * goes through _export_stage, export_step and finish_export: copy the layout, collect the figures'
 * pictures, paint, then write on a separate thread.
 */
#include "activities/activities.h"

#include "activities/figure_surface.h"
#include "activities/group_photo.h"
#include "activities/panel_widgets.h"
#include "editor/flow_layout.h"
#include "recipe/paths.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// In pixels. The height follows the stage's proportions, so a stage of 600 by 300 gives 900 by
// 450.
constexpr int EXPORT_WIDTH = 900;

QString sticker_path(const QString& key)
{
    return asset_path(u"assets/gifts/"_s + key + u".svg"_s);
}

QColor backdrop_colour(const QString& name)
{
    for (const Named& b : ActivitiesPanel::BACKGROUNDS)
        if (b.key == name)
            return QColor(b.text);
    // An unknown name gets the first backdrop's colour, so the list must not be empty.
    return QColor(ActivitiesPanel::BACKGROUNDS.first().text);
}

QString sticker_label(const QString& key)
{
    for (const Named& s : ActivitiesPanel::STICKERS)
        if (s.key == key)
            return s.text;
    return key;
}

} // namespace

// The key selects the SVG and the icon and is what a CastItem keeps; text is the label on the
// button and in the caption.
const QList<Named> ActivitiesPanel::STICKERS = {
    {u"star"_s, u"星星"_s}, {u"flower"_s, u"花朵"_s}, {u"heart"_s, u"爱心"_s}, {u"ribbon"_s, u"蝴蝶结"_s}};

// Here the key is both the button's label and the value kept in backdrop, while text holds the
// fill colour.
const QList<Named> ActivitiesPanel::BACKGROUNDS = {
    {u"画纸"_s, u"#f3ebd8"_s}, {u"草地"_s, u"#c9ddba"_s}, {u"晚霞"_s, u"#eebbc7"_s}};

// What an export paints, taken from the stage when its button is pressed,
// so the page may change while the picture is being made.
struct ActivitiesPanel::StageShot {
    // A non-empty sticker path marks a sticker; otherwise look says which figure to render.
    struct Item {
        Look look;
        QString sticker; // the picture's path, for a sticker
        QRect rect;      // in the exported picture's pixels
    };
    QList<Item> items;
    // Same length and order as items; the entries of stickers stay null.
    QList<QImage> pictures; // of the figures, as they arrive
    // Pictures asked for and not yet delivered. The callback that brings this to zero starts
    // export_step.
    int waiting = 0;
    QImage image;
};

// Appends and selects the figure but does not rebuild the page; the caller does that.
void ActivitiesPanel::_add_cast(const Look& look)
{
    const int i = int(cast.size());
    CastItem item;
    item.look = look;
    // Spreads new figures over three columns and two rows. With four items already there, i = 4
    // gives x = 0.25 + 0.23 * 1 = 0.48 and y = 0.5. Stickers count too, as i is the size of the
    // whole list.
    item.pos = QPointF(0.25 + 0.23 * (i % 3), 0.5 + 0.13 * (i % 2));
    item.scale = 0.54;
    cast.append(item);
    selected = i;
}

// Unlike _add_cast, this rebuilds the page itself. New stickers start at one fixed place and size.
void ActivitiesPanel::_add_sticker(const QString& key)
{
    CastItem item;
    item.sticker = key;
    item.pos = QPointF(0.68, 0.26);
    item.scale = 0.25;
    cast.append(item);
    selected = int(cast.size()) - 1;
    _page(2);
}

QWidget* ActivitiesPanel::_stage_item(const CastItem& item)
{
    if (item.is_sticker())
        return new StickerFigure(sticker_path(item.sticker), item.picture);
    return _portrait(item.look, item.picture);
}

void ActivitiesPanel::_stage()
{
    FlowLayout* tools = _row();
    _button(tools, u"加入当前角色"_s, [this] {
        _add_cast(get_look());
        _page(2);
    });
    QPushButton* remove = _button(tools, u"移除选中"_s, [this] {
        if (selected < 0 || selected >= cast.size())
            return;
        cast.removeAt(selected);
        // The selection stays on the same index, or moves to the new last item: removing index 2
        // of three selects 1. Removing the only item gives -1, which means nothing is selected.
        selected = std::min(selected, int(cast.size()) - 1);
        _page(2);
    });
    remove->setEnabled(selected >= 0);
    for (const Named& b : BACKGROUNDS) {
        const QString name = b.key;
        QPushButton* button = _button(tools, name, [this, name] {
            backdrop = name;
            _page(2);
        });
        button->setEnabled(name != backdrop);
        // The cast is unchecked and relies on _button having made a PanelButton.
        static_cast<PanelButton*>(button)->tab = true;
    }

    FlowLayout* stickers = _row();
    for (const Named& s : STICKERS) {
        const QString key = s.key;
        QPushButton* button = _button(stickers, u"贴"_s + s.text, [this, key] { _add_sticker(key); });
        const QImage picture = _icon(key);
        if (!picture.isNull()) {
            button->setIcon(QIcon(QPixmap::fromImage(picture)));
            QSize size = picture.size();
            // Fits the icon into 20 by 20 without distortion: 64 by 32 becomes 20 by 10.
            size.scale(20, 20, Qt::KeepAspectRatio);
            button->setIconSize(size);
        }
    }

    FigureSurface* surface = _surface(300);
    surface->fill = backdrop_colour(backdrop);
    // The selected item is ringed on screen; the exported picture shows none.
    surface->draw = [this](QPainter& p, QSize) {
        const FigureSurface* s = area.data();
        // The selection is read at each paint, not captured while building, so the index is
        // checked against the widgets every time.
        if (!s || selected < 0 || selected >= s->items.size() || !s->items[selected])
            return;
        p.setRenderHint(QPainter::Antialiasing);
        // A solid light line goes down first and the thinner dashes on top, so the ring shows
        // against both light and dark surroundings.
        p.setPen(QPen(QColor(255, 255, 255, 200), 2.5));
        p.setBrush(Qt::NoBrush);
        QWidget* item = s->items[selected];
        // Around what the item shows, not around its whole transparent box.
        QImage picture;
        if (auto* figure = qobject_cast<PortraitFigure*>(item))
            picture = figure->picture();
        else if (auto* sticker = qobject_cast<StickerFigure*>(item))
            picture = sticker->picture();
        QRectF shown = used_rect(picture);
        if (shown.isEmpty()) {
            shown = item->rect();
        } else {
            // A picture of an earlier size is shown stretched to this one.
            const QSizeF drawn = QSizeF(picture.size()) / picture.devicePixelRatio();
            // A picture of 400 pixels at ratio 2 is 200 wide when drawn; in an item now 100 wide,
            // sx is 0.5 and a left edge at 40 moves to 20.
            const qreal sx = item->width() / drawn.width(), sy = item->height() / drawn.height();
            shown = QRectF(shown.x() * sx, shown.y() * sy, shown.width() * sx, shown.height() * sy);
        }
        const QRectF r = shown.translated(item->pos()).adjusted(-6, -6, 6, 6);
        p.drawRoundedRect(r, 10, 10);
        p.setPen(QPen(QColor(0xd27a98), 1.5, Qt::DashLine));
        p.drawRoundedRect(r, 10, 10);
    };
    // Added in the order of cast, so that one index finds both the entry and its widget.
    for (const CastItem& item : cast)
        surface->add_item(_stage_item(item));
    _arrange();

    if (selected >= 0 && selected < cast.size()) {
        const CastItem& item = cast[selected];
        QLabel* caption =
            _label(body_, item.is_sticker() ? u"贴纸 "_s + sticker_label(item.sticker) + u" · 大小"_s
                                            : u"角色 "_s + QString::number(selected + 1) + u" · 大小"_s);
        auto* size = new QSlider(Qt::Horizontal);
        size->setAccessibleName(caption->text());
        size->setObjectName(u"StageScale"_s);
        size->setRange(12, 95);
        size->setSingleStep(1);
        size->setPageStep(5);
        // Set before the signal is connected, so building the page does not run the handler. A
        // scale of 0.54 shows as 54.
        size->setValue(qRound(item.scale * 100));
        size->setMaximumWidth(420);
        size->setStyleSheet(u"QSlider::groove:horizontal { height: 6px; background: #eadfd8; border-radius: 3px; }"
                            " QSlider::sub-page:horizontal { background: #e7a3bb; border-radius: 3px; }"
                            " QSlider::handle:horizontal { background: #fffdf9; border: 1px solid #d27a98;"
                            " width: 16px; margin: -6px 0; border-radius: 8px; }"_s);
        connect(size, &QSlider::valueChanged, this, [this](int v) {
            if (selected < 0 || selected >= cast.size())
                return;
            cast[selected].scale = v / 100.0;
            // Only the layout is redone; a rebuild would replace the slider while it is being
            // dragged.
            _arrange();
            if (area)
                area->update();
        });
        body_->addWidget(size);
    }

    FlowLayout* actions = _row();
    QPushButton* save = _button(actions, u"导出合影 PNG"_s, [this] { _export_stage(); });
    save->setEnabled(!cast.isEmpty());
    if (cast.isEmpty())
        _label(body_, u"加入当前角色，或从作品册点「入镜」。"_s);
}

void ActivitiesPanel::_export_stage()
{
    const FigureSurface* surface = area.data();
    if (!surface || cast.isEmpty())
        return;
    // At least 1 each way, so the ratio below never divides by zero.
    const QSize box(std::max(1, surface->width()), std::max(1, surface->height()));
    const double ratio = double(EXPORT_WIDTH) / box.width();
    auto shot = std::make_shared<StageShot>();
    shot->image = QImage(EXPORT_WIDTH, qRound(EXPORT_WIDTH * double(surface->height()) / box.width()),
                         QImage::Format_ARGB32_Premultiplied);
    // The image is null when its memory cannot be had or its height rounds to zero. Returning
    // before the counter is raised keeps exports_running_ balanced.
    if (shot->image.isNull()) {
        _say(u"合影导出失败。"_s);
        return;
    }
    shot->image.fill(surface->fill);
    for (int i = 0; i < cast.size() && i < surface->items.size(); ++i) {
        const QWidget* child = surface->items[i];
        if (!child)
            continue;
        const QRectF r = child->geometry();
        // From stage to export pixels: at a ratio of 1.5, an item at (100, 40) sized 120 by 200
        // lands at (150, 60) sized 180 by 300.
        const QRect scaled(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio),
                           qRound(r.height() * ratio));
        shot->items.append({cast[i].look, cast[i].is_sticker() ? sticker_path(cast[i].sticker) : QString(), scaled});
    }
    ++exports_running_;
    // Sized before any render is asked for, so each callback can fill its own slot whatever order
    // the pictures arrive in.
    shot->pictures.resize(shot->items.size());
    for (qsizetype i = 0; i < shot->items.size(); ++i) {
        const StageShot::Item& item = shot->items[i];
        if (!item.sticker.isEmpty() || item.rect.isEmpty())
            continue;
        ++shot->waiting;
        painter_->render(item.look, item.rect.size(), 1, this, [this, shot, i](const QImage& picture) {
            shot->pictures[i] = picture;
            if (--shot->waiting == 0)
                export_step(shot);
        });
    }
    // With no figure to wait for, as on a stage of stickers only, no callback would start the next
    // step.
    if (shot->waiting == 0)
        QTimer::singleShot(0, this, [this, shot] { export_step(shot); });
}

void ActivitiesPanel::export_step(const std::shared_ptr<StageShot>& shot)
{
    // Every figure's picture is here: lay them and the stickers out in
    // stage order.
    {
        // The inner scope ends the painter before the image is copied for the worker.
        QPainter p(&shot->image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (qsizetype i = 0; i < shot->items.size(); ++i) {
            const StageShot::Item& item = shot->items[i];
            if (!item.sticker.isEmpty())
                StickerFigure::draw(p, item.sticker, item.rect);
            else if (!shot->pictures[i].isNull())
                p.drawImage(item.rect.topLeft(), shot->pictures[i]);
        }
    }
    // Encoding and writing run beside the interface; only the report
    // comes back here.
    const QImage image = shot->image;
    const QString dir = data_dir();
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    // Shared by the worker, which fills it, and the finished handler, which reads it only after
    // the worker's function has returned.
    auto written = std::make_shared<QString>();
    QThread* worker = QThread::create([image, dir, stamp, written] { *written = write_group_photo(image, dir, stamp); });
    connect(worker, &QThread::finished, this, [this, written] { finish_export(*written); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ActivitiesPanel::finish_export(const QString& path)
{
    // Matches the increment in _export_stage and runs on failure too, which an empty path stands
    // for.
    --exports_running_;
    _say(path.isEmpty() ? u"合影导出失败。"_s : u"合影已保存："_s + path);
}
