/*
 * Shows figures and stickers from kept pictures, and provides the surface they stand on. A picture
 * is reused until its pixel size or ratio no longer fits the widget. A figure's paint event calls
 * picture(), which renders at once or asks the FigurePainter; the painter's answer is stored in
 * the figure and triggers another paint. The surface paints its fill and scene first, its children
 * cover that, and a last child kept on top paints what goes over them.
 */
#include "activities/figure_surface.h"


#include <QPainter>
#include <QPaintEvent>
#include <QSvgRenderer>

namespace {

// A kept picture matches when it was drawn for this many device pixels.
bool stale(const QImage& picture, QSize size, qreal dpr)
{
    // A widget of 100 x 50 at ratio 1.5 needs an image of 150 x 75. A null image has size 0 x 0
    // and so is stale for every widget with a visible area.
    return picture.size() != (QSizeF(size) * dpr).toSize() || picture.devicePixelRatio() != dpr;
}

QImage blank(QSize size, qreal dpr)
{
    QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

FigurePainter::FigurePainter(QObject* parent) : QObject(parent), pictures_(new LookPictures(2, this))
{
}

FigurePainter::~FigurePainter() = default;

void FigurePainter::render(const Look& look, QSize size, qreal dpr, QObject* context,
                           std::function<void(const QImage&)> done)
{
    pictures_->draw({look, (QSizeF(size) * dpr).toSize(), false, {}, dpr}, context, std::move(done));
}

void FigurePainter::request(PortraitFigure* figure)
{
    // One picture on the way per figure; a size that changed meanwhile is
    // asked for again when it arrives.
    if (asked_.value(figure) == figure || figure->size().isEmpty())
        return;
    // Turns null when the figure is destroyed, both here and in asked_, so neither the callback
    // nor a later lookup takes a dead figure for a live one.
    const QPointer<PortraitFigure> target(figure);
    asked_.insert(figure, target);
    render(figure->look, figure->size(), figure->devicePixelRatioF(), figure, [this, target](const QImage& image) {
        PortraitFigure* f = target.data();
        if (!f)
            return;
        // Removed before update(): if the picture is still stale, the next paint calls request()
        // again, which would return early while the entry stood.
        asked_.remove(f);
        const qreal dpr = f->devicePixelRatioF();
        // A figure asked for at 100 x 80 and since resized to 120 x 96 does not take the old
        // image; the repaint below asks for the new size.
        if (image.size() == (QSizeF(f->size()) * dpr).toSize()) {
            *f->picture_ = image;
            f->picture_->setDevicePixelRatio(dpr);
        }
        f->update();
    });
}

PortraitFigure::PortraitFigure(const Look& look_copy, std::shared_ptr<QImage> kept, FigurePainter* painter,
                               QWidget* parent)
    : PortraitView(parent), picture_(kept ? std::move(kept) : std::make_shared<QImage>()), painter_(painter)
{
    look = look_copy;
    background = false;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The renderer asks again when something it paints has caught up.
    request_repaint = [this] {
        *picture_ = QImage();
        // The emptied picture counts as stale, so the paint scheduled here renders it or asks for
        // it again.
        update();
    };
}

bool PortraitFigure::ready() const
{
    return !stale(*picture_, size(), devicePixelRatioF());
}

// With a painter this can return a stale or null picture, because the new one comes later; callers
// have to cope with both. The painter is held by a guarded pointer, so once it is gone the figure
// renders for itself.
const QImage& PortraitFigure::picture()
{
    const qreal dpr = devicePixelRatioF();
    if (stale(*picture_, size(), dpr) && painter_) {
        painter_->request(this);
    } else if (stale(*picture_, size(), dpr)) {
        QImage image = blank(size(), dpr);
        // The kept picture is the settled one: a second pass once the
        // outline pass has caught up with the look.
        for (int pass = 0; pass < 2; ++pass) {
            // Wiped for each pass, otherwise the second would blend over the first.
            image.fill(Qt::transparent);
            QPainter p(&image);
            paint(p, size());
            if (!outline_settling())
                break;
        }
        *picture_ = std::move(image);
    }
    return *picture_;
}

void PortraitFigure::paintEvent(QPaintEvent*)
{
    // A widget without an area would give a null image, which cannot be painted on.
    if (size().isEmpty())
        return;
    const QImage& shown = picture();
    if (shown.isNull())
        return;
    QPainter p(this);
    if (ready()) {
        p.drawImage(QPoint(0, 0), shown);
        return;
    }
    // An earlier size's picture, while the new one is on its way.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), shown);
}

QRect used_rect(const QImage& picture)
{
    // One known format with 32 bits to a pixel, so each row can be read as QRgb values below.
    const QImage argb = picture.format() == QImage::Format_ARGB32_Premultiplied
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The bounds start inside out and close in on the pixels found; if none is found, or the
    // picture is null, right is still -1.
    int left = argb.width(), right = -1, top = argb.height(), bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return {};
    const qreal dpr = picture.devicePixelRatio();
    // Both edges are inclusive, hence the + 1. Columns 3 to 8 at ratio 2 start at 1.5 and are 3
    // wide; aligning outwards gives 1 to 5, so no visible pixel is cut off.
    return QRectF(left / dpr, top / dpr, (right - left + 1) / dpr, (bottom - top + 1) / dpr).toAlignedRect();
}

StickerFigure::StickerFigure(const QString& svg_path, std::shared_ptr<QImage> kept, QWidget* parent)
    : QWidget(parent), path(svg_path), picture_(kept ? std::move(kept) : std::make_shared<QImage>())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StickerFigure::draw(QPainter& painter, const QString& svg_path, const QRectF& target)
{
    QSvgRenderer svg(svg_path);
    // A picture that cannot be loaded leaves the target untouched.
    if (!svg.isValid())
        return;
    QSizeF size = svg.defaultSize();
    // A 200 x 100 picture in a 50 x 50 target becomes 50 x 25 and is centred 12.5 from the top.
    size.scale(target.size(), Qt::KeepAspectRatio);
    const QRectF box(target.center() - QPointF(size.width(), size.height()) / 2, size);
    svg.render(&painter, box);
}

const QImage& StickerFigure::picture()
{
    const qreal dpr = devicePixelRatioF();
    if (stale(*picture_, size(), dpr)) {
        QImage image = blank(size(), dpr);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, path, QRectF(QPointF(0, 0), QSizeF(size())));
        // Ended by hand, as the painter would otherwise still be active on the image when it is
        // moved away.
        p.end();
        *picture_ = std::move(image);
    }
    return *picture_;
}

void StickerFigure::paintEvent(QPaintEvent*)
{
    if (size().isEmpty())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), picture());
}

namespace {

// A widget paints beneath its own children, so whatever has to cover the items needs a child of
// its own.
class OverItems : public QWidget {
public:
    explicit OverItems(FigureSurface* surface) : QWidget(surface), surface_(surface)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!surface_->draw_over)
            return;
        QPainter p(this);
        surface_->draw_over(p, size());
    }

private:
    FigureSurface* surface_;
};

} // namespace

FigureSurface::FigureSurface(QWidget* parent) : QWidget(parent), over_(new OverItems(this))
{
    // Qt delivers touch events as such only to widgets that ask for them.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumHeight(210);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FigureSurface::add_item(QWidget* item)
{
    item->setParent(this);
    item->show();
    items.append(item);
    // A newly added child is stacked above its siblings, so the overlay has to be raised again
    // after each one.
    over_->raise();
}

// Null both for an index out of range and for an item whose widget was destroyed; such an item
// keeps its slot, so the other indexes do not shift.
QWidget* FigureSurface::item(qsizetype i) const
{
    return i >= 0 && i < items.size() ? items[i].data() : nullptr;
}

bool FigureSurface::event(QEvent* e)
{
    // The callback sees every event of the widget, paints and resizes included, so it must return
    // false for those it does not handle. Accepting a touch's begin is what makes Qt send its
    // updates and end.
    if (input && input(e)) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void FigureSurface::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // What is drawn beneath may leave out what does not show.
    p.setClipRegion(event->region());
    p.fillRect(rect(), fill);
    if (draw)
        draw(p, size());
}

void FigureSurface::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // No layout manages the overlay, so it is fitted to the surface here.
    over_->setGeometry(rect());
    if (arrange)
        arrange();
}

#include "figure_surface.moc"
