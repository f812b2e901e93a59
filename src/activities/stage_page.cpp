/*
 * Shows a PhotoStage through the widgets of a PageKit and exports it as a PNG 900 pixels wide. The
 * buttons change the stage and reopen page 2, so that build makes the controls afresh; dragging
 * and the size slider only call arrange, which keeps the present widgets. Cast entries and surface
 * widgets share their index, and the ring, the drag handlers and the export depend on that. An
 * export passes through export_stage, export_step and finish_export, with the figures rendered
 * through callbacks and the file written on the file lane.
 */
#include "activities/stage_page.h"

#include "activities/figure_surface.h"
#include "activities/group_photo.h"
#include "activities/page_kit.h"
#include "activities/panel_widgets.h"
#include "editor/widgets.h"
#include "activities/photo_stage.h"
#include "core/executor.h"
#include "editor/flow_layout.h"
#include "recipe/paths.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The exported height is worked out from this and the stage's shape: 450 by 300 on screen becomes
// 900 by 600.
constexpr int EXPORT_WIDTH = 900;

QString sticker_path(const QString& key)
{
    return asset_path(u"assets/gifts/"_s + key + u".svg"_s);
}

} // namespace

// What an export paints, taken from the stage when its button is pressed,
// so the page may change while the picture is being made.
struct StagePage::StageShot {
    // One thing to paint. export_step tells the two kinds apart by whether the sticker path is
    // empty.
    struct Item {
        Look look;
        QString sticker; // the picture's path, for a sticker
        QRect rect;      // in the exported picture's pixels
    };
    QList<Item> items;
    // Indexed like items. A slot that is still null when painting starts is left out of the photo.
    QList<QImage> pictures; // of the figures, as they arrive
    // Counts down as render callbacks come in; painting must not start before it reaches zero.
    int waiting = 0;
    QImage image;
};

// The kit is the Qt parent and so deletes this page. The stage is only referenced and must outlive
// every handler set up here.
StagePage::StagePage(PageKit& kit, PhotoStage& stage) : QObject(&kit), kit_(kit), stage_(stage) {}

// Called for each entry on every build. The widgets do not last, so lasting state belongs in the
// stage's CastItem.
QWidget* StagePage::item_widget(const CastItem& item)
{
    if (item.is_sticker())
        return new StickerFigure(sticker_path(item.sticker), item.picture);
    return kit_.portrait(item.look, item.picture);
}

void StagePage::build()
{
    FlowLayout* tools = kit_.row();
    kit_.button(tools, u"加入当前角色"_s, [this] {
        stage_.add_cast(kit_.get_look());
        kit_.open(2);
    });
    QPushButton* remove = kit_.button(tools, u"移除选中"_s, [this] {
        // A selected index below zero means that nothing is selected.
        if (stage_.selected() < 0)
            return;
        stage_.remove_selected();
        kit_.open(2);
    });
    remove->setEnabled(stage_.selected() >= 0);
    for (const Named& b : PhotoStage::BACKGROUNDS) {
        const QString name = b.key;
        QPushButton* button = kit_.button(tools, name, [this, name] {
            stage_.set_backdrop(name);
            kit_.open(2);
        });
        // The current backdrop's button is disabled, as pressing it would change nothing, and is
        // also marked as chosen.
        button->setEnabled(name != stage_.backdrop());
        choice(button);
        mark_chosen(button, name == stage_.backdrop());
    }

    FlowLayout* stickers = kit_.row();
    for (const Named& s : PhotoStage::STICKERS) {
        const QString key = s.key;
        QPushButton* button = kit_.button(stickers, u"贴"_s + s.text, [this, key] {
            stage_.add_sticker(key);
            kit_.open(2);
        });
        const QImage picture = kit_.icon(key);
        // Without an icon the button still works and shows its text alone.
        if (!picture.isNull()) {
            button->setIcon(QIcon(QPixmap::fromImage(picture)));
            QSize size = picture.size();
            // Keeps the proportions inside 20 by 20, so a picture of 30 by 60 is shown as 10 by
            // 20.
            size.scale(20, 20, Qt::KeepAspectRatio);
            button->setIconSize(size);
        }
    }

    // Hands over arrange as a callback, since the items' places are computed from the surface's
    // size.
    FigureSurface* surface = kit_.surface(300, [this] { arrange(); });
    surface->fill = PhotoStage::backdrop_colour(stage_.backdrop());
    // The selected item is ringed on screen, over it and whatever lies on
    // it; the exported picture shows none.
    surface->draw_over = [this, surface](QPainter& p, QSize) {
        const int selected = stage_.selected();
        // The stage's selection can change between builds, so the index is tested against the
        // present widgets before use.
        if (selected < 0 || selected >= surface->items.size() || !surface->items[selected])
            return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 200), 2.5));
        p.setBrush(Qt::NoBrush);
        QWidget* item = surface->items[selected];
        // Around what the item shows, not around its whole transparent box.
        QImage picture;
        if (auto* figure = qobject_cast<PortraitFigure*>(item))
            picture = figure->picture();
        else if (auto* sticker = qobject_cast<StickerFigure*>(item))
            picture = sticker->picture();
        QRectF shown = used_rect(picture);
        // With no visible part found, the ring goes around the whole widget instead.
        if (shown.isEmpty()) {
            shown = item->rect();
        } else {
            // A picture of an earlier size is shown stretched to this one.
            const QSizeF drawn = QSizeF(picture.size()) / picture.devicePixelRatio();
            // Scales from the picture's size in logical pixels to the widget's. A picture 300 wide
            // at ratio 1.5 counts as 200; in a widget 400 wide, sx is 2 and a visible width of 80
            // becomes 160.
            const qreal sx = item->width() / drawn.width(), sy = item->height() / drawn.height();
            shown = QRectF(shown.x() * sx, shown.y() * sy, shown.width() * sx, shown.height() * sy);
        }
        // Moves the rectangle from the item's coordinates to the surface's and leaves a gap of 6
        // around it.
        const QRectF r = shown.translated(item->pos()).adjusted(-6, -6, 6, 6);
        p.drawRoundedRect(r, 10, 10);
        p.setPen(QPen(style::FOCUS, 1.5, Qt::DashLine));
        p.drawRoundedRect(r, 10, 10);
    };
    // Keeps the order of the cast, because arrange and export_stage pair the two lists by
    // position.
    for (const CastItem& item : stage_.cast())
        surface->add_item(item_widget(item));
    kit_.drag.count = [this] { return int(stage_.cast().size()); };
    // The index is not checked here; it has to be below what count returns.
    kit_.drag.centre = [this](int i) { return stage_.cast()[i].pos; };
    kit_.drag.moved = [this](int i, QPointF p) {
        stage_.move(i, p);
        // Moves the widgets that exist already. Reopening the page here would destroy the one
        // being dragged.
        arrange();
    };
    kit_.drag.released = [this](int i) {
        // Letting go of the item already selected needs no rebuild, since the size controls belong
        // to it.
        if (i == stage_.selected())
            return;
        stage_.select(i);
        // The size controls follow the selection; the rebuild waits until
        // this event has been handled.
        QTimer::singleShot(0, this, [this] {
            // Another page may have been opened before the timer fires; this keeps the user from
            // being pulled back.
            if (kit_.active == 2)
                kit_.open(2);
        });
    };
    // Needs the widgets added above, since it places what the surface holds at this moment.
    arrange();

    const int selected = stage_.selected();
    if (selected >= 0 && selected < stage_.cast().size()) {
        const CastItem& item = stage_.cast()[selected];
        QLabel* caption = kit_.label(kit_.body(), item.is_sticker() ? u"贴纸 "_s +
                                                                          PhotoStage::sticker_label(item.sticker) +
                                                                          u" · 大小"_s
                                                                    : u"角色 "_s + QString::number(selected + 1) +
                                                                          u" · 大小"_s);
        auto* size = new QSlider(Qt::Horizontal);
        size->setAccessibleName(caption->text());
        size->setObjectName(u"StageScale"_s);
        size->setRange(12, 95);
        size->setSingleStep(1);
        size->setPageStep(5);
        // Percent of the scale, so 0.25 shows as 25. It is set before the connection below, so
        // that opening the page does not write the scale back to the stage.
        size->setValue(qRound(item.scale * 100));
        size->setMaximumWidth(420);
        size->setStyleSheet(slider_style(style::plain_rail()));
        connect(size, &QSlider::valueChanged, this, [this](int v) {
            // The handler asks for the selection at each change and does not keep the index from
            // the time of building.
            if (stage_.selected() < 0)
                return;
            stage_.set_scale(stage_.selected(), v / 100.0);
            arrange();
            if (FigureSurface* area = kit_.area())
                area->update();
        });
        kit_.body()->addWidget(size);
    }

    FlowLayout* actions = kit_.row();
    QPushButton* save = kit_.button(actions, u"导出合影 PNG"_s, [this] { export_stage(); });
    save->setEnabled(!stage_.cast().isEmpty());
    if (stage_.cast().isEmpty())
        kit_.label(kit_.body(), u"加入当前角色，或从作品册点「入镜」。"_s);
}

// Places each widget from its entry's position and scale and the surface's present size. It
// creates and deletes nothing, so it can run on every step of a drag.
void StagePage::arrange()
{
    FigureSurface* surface = kit_.area();
    if (!surface)
        return;
    const QList<CastItem>& cast = stage_.cast();
    // Bounded by both lists, so a length that differs for a moment cannot lead past the end of
    // either.
    for (int i = 0; i < surface->items.size() && i < cast.size(); ++i)
        if (QWidget* child = surface->items[i])
            PageKit::place(child, surface->size(), cast[i].pos, cast[i].scale, cast[i].is_sticker());
    // The ring follows its item, wherever it stands out beyond it.
    surface->update();
}

void StagePage::export_stage()
{
    const FigureSurface* surface = kit_.area();
    const QList<CastItem>& cast = stage_.cast();
    if (!surface || cast.isEmpty())
        return;
    // Guards the division below against a stage of no width.
    const QSize box(std::max(1, surface->width()), std::max(1, surface->height()));
    const double ratio = double(EXPORT_WIDTH) / box.width();
    auto shot = std::make_shared<StageShot>();
    shot->image = QImage(EXPORT_WIDTH, qRound(EXPORT_WIDTH * double(surface->height()) / box.width()),
                         QImage::Format_ARGB32_Premultiplied);
    // Leaves before exports_running_ is raised, as finish_export will not run for this attempt.
    if (shot->image.isNull()) {
        kit_.say(u"合影导出失败。"_s);
        return;
    }
    shot->image.fill(surface->fill);
    for (int i = 0; i < cast.size() && i < surface->items.size(); ++i) {
        const QWidget* child = surface->items[i];
        // Skipped entries make the shot shorter than the cast, so from here on indexes refer to
        // shot->items.
        if (!child)
            continue;
        const QRectF r = child->geometry();
        const QRect scaled(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio),
                           qRound(r.height() * ratio));
        shot->items.append({cast[i].look, cast[i].is_sticker() ? sticker_path(cast[i].sticker) : QString(), scaled});
    }
    // Raised once per export, not per figure; finish_export lowers it again.
    ++exports_running_;
    shot->pictures.resize(shot->items.size());
    for (qsizetype i = 0; i < shot->items.size(); ++i) {
        const StageShot::Item& item = shot->items[i];
        if (!item.sticker.isEmpty() || item.rect.isEmpty())
            continue;
        ++shot->waiting;
        // The callback holds the shot by shared pointer, which keeps it alive until the last
        // picture is in. The figure is asked for at its export size, so export_step can draw it
        // without scaling.
        kit_.painter()->render(item.look, item.rect.size(), 1, this, [this, shot, i](const QImage& picture) {
            shot->pictures[i] = picture;
            if (--shot->waiting == 0)
                export_step(shot);
        });
    }
    // Covers a photo without figures to render. The timer still lets this press finish before any
    // painting starts.
    if (shot->waiting == 0)
        QTimer::singleShot(0, this, [this, shot] { export_step(shot); });
}

void StagePage::export_step(const std::shared_ptr<StageShot>& shot)
{
    // Every figure's picture is here: lay them and the stickers out in
    // stage order.
    {
        // The painter must be gone before the finished image is taken below, hence the inner
        // scope.
        QPainter p(&shot->image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Later items are painted over earlier ones.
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
    // The folder and the time are read here and copied into the job with the image, so the job
    // touches no member of this page. If the page is gone when the job ends, executor::then skips
    // the report.
    const QString dir = data_dir();
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    // On the file lane, so that two photos in a row are written in turn.
    executor::then(executor::in_order([image, dir, stamp] { return write_group_photo(image, dir, stamp); }), this,
                   [this](const QString& written) { finish_export(written); });
}

void StagePage::finish_export(const QString& path)
{
    // Lowered before the signal, so a slot that asks exports_running() no longer counts this
    // export. An empty path means that nothing was written.
    --exports_running_;
    kit_.say(path.isEmpty() ? u"合影导出失败。"_s : u"合影已保存："_s + path);
    emit exported(!path.isEmpty());
}
