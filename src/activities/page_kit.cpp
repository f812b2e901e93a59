/*
 * Builds the widgets of a page into a shared body layout and remembers the few that later calls
 * need. surface() records the figure area and routes its events to the one drag object, while
 * say() updates the feedback label if one is set. clear() drops these references before a rebuild,
 * but the last message and the icon cache carry over to the next page.
 */
#include "activities/page_kit.h"

#include "activities/figure_surface.h"
#include "activities/panel_widgets.h"
#include "editor/flow_layout.h"
#include "editor/style.h"
#include "recipe/paths.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PageKit::PageKit(QWidget* host, QScrollArea* scroll, QVBoxLayout* body, FigurePainter* painter)
    : QObject(host), host_(host), scroll_(scroll), body_(body), painter_(painter)
{
}

QPushButton* PageKit::button(QLayout* parent, const QString& title, std::function<void()> action)
{
    auto* b = new PanelButton(title);
    // Calling an empty std::function throws, so a button without an action is left unconnected.
    if (action)
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    parent->addWidget(b);
    return b;
}

FlowLayout* PageKit::row()
{
    auto* holder = new QWidget;
    auto* flow = new FlowLayout(holder, 8);
    body_->addWidget(holder);
    return flow;
}

QLabel* PageKit::label(QLayout* parent, const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, style::TEXT);
    l->setPalette(p);
    parent->addWidget(l);
    return l;
}

QWidget* PageKit::portrait(const Look& look, std::shared_ptr<QImage> kept)
{
    auto* figure = new PortraitFigure(look, std::move(kept), painter_);
    figure->update();
    return figure;
}

QImage PageKit::icon(const QString& key)
{
    auto it = icons_.constFind(key);
    // A picture that failed to load is cached as a null image too, so a bad key is not tried again
    // on each request.
    if (it != icons_.constEnd())
        return *it;
    const QImage image = render_icon(key);
    icons_.insert(key, image);
    return image;
}

QImage PageKit::render_icon(const QString& key)
{
    QSvgRenderer svg(asset_path(u"assets/gifts/"_s + key + u".svg"_s));
    QImage image;
    if (svg.isValid()) {
        QSize size = svg.defaultSize();
        // Fits the longer side to 256 in either direction: a 100 by 50 drawing becomes 256 by 128.
        size.scale(256, 256, Qt::KeepAspectRatio);
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the drawing leaves
        // gaps.
        image.fill(Qt::transparent);
        QPainter p(&image);
        svg.render(&p);
    }
    return image;
}

void PageKit::style_field(QWidget* field)
{
    // Only a few of these per page, so a sheet of their own costs nothing.
    style::style_field(field);
}

FigureSurface* PageKit::surface(int min_height, std::function<void()> arrange)
{
    auto* surface = new FigureSurface;
    surface->setObjectName(u"surface"_s);
    // Dragged by the pointer, so a screen reader names it after its page.
    surface->setAccessibleName(page_name);
    surface->setMinimumHeight(std::max(210, min_height));
    // The surface is passed along because the single drag object serves whichever surface sends
    // the event.
    surface->input = [this, surface](QEvent* e) { return drag.input(surface, e); };
    surface->arrange = std::move(arrange);
    body_->addWidget(surface, 1);
    area_ = surface;
    return surface;
}

void PageKit::place(QWidget* item, QSizeF box, QPointF centre, double scale, bool square)
{
    // A box of 600 by 300 has a span of min(600, 450) = 450. At scale 0.2 an item is 90 wide and
    // 74.25 high, and centred at (0.5, 0.5) its corner is (255, 112.875), rounded to (255, 113).
    const double span = std::min(box.width(), box.height() * 1.5);
    const double w = span * scale;
    const QSizeF size(w, square ? w : w * 0.825);
    const QPointF corner(centre.x() * box.width() - size.width() / 2, centre.y() * box.height() - size.height() / 2);
    // Sizes rounded on their own, so every figure keeps its proportions.
    item->setGeometry(qRound(corner.x()), qRound(corner.y()), qRound(size.width()), qRound(size.height()));
}

void PageKit::say(const QString& text)
{
    // Kept even without a label, so the text is not lost while no status line exists. The label is
    // held by a QPointer, which turns null if the widget is deleted.
    message = text;
    if (status_)
        status_->setText(text);
}

FigureSurface* PageKit::area() const
{
    return area_.data();
}

void PageKit::set_status(QLabel* status)
{
    status_ = status;
}

void PageKit::clear()
{
    // Ends the drag's hold on the old page first; the widgets themselves are not deleted here.
    drag.reset();
    area_ = nullptr;
    status_ = nullptr;
}
