#pragma once

#include "activities/figure_drag.h"
#include "editor/look_panel.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class FigurePainter;
class FigureSurface;
class FlowLayout;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// What every page of the activities panel builds with: the page's body,
// the small builders, the feedback line, the figure surface and its drag,
// the look reader and writer, and the way to another page.
class PageKit : public QObject {
    Q_OBJECT
public:
    PageKit(QWidget* host, QScrollArea* scroll, QVBoxLayout* body, FigurePainter* painter);

    QWidget* host() const { return host_; }
    QVBoxLayout* body() const { return body_; }
    // The scroll area the body scrolls in.
    QScrollArea* scroll() const { return scroll_; }
    FigurePainter* painter() const { return painter_; }

    QPushButton* button(QLayout* parent, const QString& title, std::function<void()> action);
    // A new row of the body, its items flowing onto more lines as needed.
    FlowLayout* row();
    QLabel* label(QLayout* parent, const QString& text);
    // A figure whose picture the painter draws.
    QWidget* portrait(const Look& look, std::shared_ptr<QImage> kept = {});
    // A gift or sticker picture at most 256 pixels large, drawn once per key.
    QImage icon(const QString& key);
    // The same picture, drawn afresh.
    static QImage render_icon(const QString& key);
    // Gives a text field or an option list the panel's look.
    static void style_field(QWidget* field);

    // A figure surface of at least `min_height` taking the rest of the body;
    // its pointer events go to `drag`, and `arrange` places its figures
    // whenever it changes size. Named after its page (`page_name`).
    FigureSurface* surface(int min_height, std::function<void()> arrange);
    QString page_name;
    // The surface of the page shown, if it has one.
    FigureSurface* area() const;
    // Places an item of a surface `box` large centred on `centre` (in units
    // of the surface), `scale` of the surface's span wide, as tall as a
    // portrait's proportions ask, or as wide when `square`.
    static void place(QWidget* item, QSizeF box, QPointF centre, double scale, bool square);
    FigureDrag drag;

    // The feedback line under the page.
    QString message;
    void say(const QString& text);
    void set_status(QLabel* status);
    // Forgets the page's widgets before it is rebuilt.
    void clear();

    LookReader get_look;
    LookWriter set_look;
    // Shows the page of this index (rebuilding it).
    std::function<void(int)> open;
    // The index of the page shown.
    int active = 0;

private:
    QWidget* host_;
    QScrollArea* scroll_;
    QVBoxLayout* body_;
    FigurePainter* painter_;
    QPointer<FigureSurface> area_;
    QPointer<QLabel> status_;
    QHash<QString, QImage> icons_;
};
