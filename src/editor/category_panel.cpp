#include "editor/editor_window.h"

#include "editor/color_button.h"
#include "editor/contour_mode.h"
#include "editor/flow_layout.h"
#include "editor/ink_tools.h"
#include "editor/part_presets.h"
#include "recipe/paths.h"
#include "render/portrait_view.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

struct Swatch {
    QString label;
    QString color;
};

const QList<Swatch> BACKGROUNDS = {
    {QStringLiteral("画纸"), QStringLiteral("#f5f5ed")},
    {QStringLiteral("蜜桃"), QStringLiteral("#efb09e")},
    {QStringLiteral("雾蓝"), QStringLiteral("#c9dfed")},
    {QStringLiteral("夜色"), QStringLiteral("#3a4354")},
};

const QStringList TOOL_CATEGORIES = {
    QStringLiteral("style"), QStringLiteral("fringe"), QStringLiteral("accessory"),
    QStringLiteral("rear"),  QStringLiteral("face"),   QStringLiteral("lashes"),
    QStringLiteral("cloth"), QStringLiteral("bg"),
};

// Every icon sits centred in the same box, so the variant buttons of a row
// line up whatever the shape of their artwork.
constexpr QSize ICON_BOX(42, 36);

// Whole numbers without a decimal point, unless held as a real (as every
// number read back from a file is): then a whole 93 shows as "93.0".
QString number_text(double v, bool real)
{
    if (std::isfinite(v) && v == std::round(v) && std::abs(v) < 1e15)
        return QString::number(qint64(v)) + (real ? QStringLiteral(".0") : QString());
    return QString::number(v, 'g', 15);
}

// The layer artwork covers the whole canvas, so the icon is cropped to the
// drawn part first; otherwise a fringe would be a few pixels in a 42 box.
// Eyes, ears and hands are mirrored pairs far apart: one of them shows.
QPixmap variant_icon(const QString& category, const QString& variant)
{
    static QHash<QString, QPixmap> cache; // artwork path; assets never change while running
    const QString name = category == QStringLiteral("style")
                             ? variant + QStringLiteral(".png")
                             : category + QLatin1Char('-') + variant + QStringLiteral(".png");
    const QString path = asset_path(QStringLiteral("assets/") + name);
    if (auto it = cache.constFind(path); it != cache.constEnd())
        return *it;
    QPixmap icon;
    if (QFile::exists(path)) {
        QImage image(path);
        if (!image.isNull()) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            if (category == QStringLiteral("expr") || category == QStringLiteral("ears") ||
                category == QStringLiteral("hands"))
                image = image.copy(0, 0, image.width() / 2, image.height());
            int left = image.width(), top = image.height(), right = -1, bottom = -1;
            for (int y = 0; y < image.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(line[x]) > 8) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            if (right >= left)
                image = image.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
            const QImage fitted =
                image.scaled(ICON_BOX, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QImage boxed(ICON_BOX, QImage::Format_ARGB32_Premultiplied);
            boxed.fill(Qt::transparent);
            QPainter(&boxed).drawImage((ICON_BOX.width() - fitted.width()) / 2,
                                       (ICON_BOX.height() - fitted.height()) / 2, fitted);
            icon = QPixmap::fromImage(boxed);
        }
    }
    cache.insert(path, icon);
    return icon;
}

// A tray picture of its own for a variant that no layer file draws (a
// "none", the small body): drawn at the icon box's aspect, so shown whole.
QPixmap tray_picture(const QString& name)
{
    static QHash<QString, QPixmap> cache; // artwork path; assets never change while running
    const QString path = asset_path(QStringLiteral("assets/tray/") + name + QStringLiteral(".png"));
    if (auto it = cache.constFind(path); it != cache.constEnd())
        return *it;
    QPixmap icon;
    if (QFile::exists(path)) {
        const QImage image(path);
        if (!image.isNull())
            icon = QPixmap::fromImage(
                image.scaled(ICON_BOX, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    cache.insert(path, icon);
    return icon;
}

// A background's colour as a tray picture: a rounded tile in the icon box,
// rimmed so the paper white shows on a white button.
QPixmap colour_swatch(const QColor& colour)
{
    QPixmap swatch(ICON_BOX);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xaa, 0xa3, 0x98), 1.5));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(QPointF(7.75, 3.75), QSizeF(26.5, 26.5)), 6, 6);
    return swatch;
}

// Where the keyboard was in the panel, so a rebuild can put it back: the
// control's name, how many controls before it bear that name, and its place
// among the panel's controls (-1 when the focus was elsewhere).
struct FocusSpot {
    QString name;
    qsizetype same_before = 0;
    qsizetype place = -1;
};

QList<QWidget*> focus_stops(const QWidget* holder)
{
    QList<QWidget*> stops;
    for (QWidget* w : holder->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            stops << w;
    return stops;
}

QString focus_name(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className()) + u'/' + w->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        name += u'/' + b->text();
    return name;
}

FocusSpot focus_spot(const QWidget* holder)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !holder->isAncestorOf(focused))
        return {};
    FocusSpot spot{focus_name(focused)};
    const QList<QWidget*> stops = focus_stops(holder);
    spot.place = std::max<qsizetype>(0, stops.indexOf(focused));
    for (qsizetype i = 0; i < spot.place; ++i)
        if (focus_name(stops[i]) == spot.name)
            ++spot.same_before;
    return spot;
}

// The same control in the rebuilt panel, else the one now at its place.
void restore_focus(const QWidget* holder, const FocusSpot& spot)
{
    if (spot.place < 0)
        return;
    const QList<QWidget*> stops = focus_stops(holder);
    if (stops.isEmpty())
        return;
    QWidget* target = stops[std::min(spot.place, stops.size() - 1)];
    qsizetype seen = 0;
    for (QWidget* w : stops) {
        if (focus_name(w) == spot.name && seen++ == spot.same_before) {
            target = w;
            break;
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}


} // namespace

QString EditorWindow::part_name() const
{
    if (category == BG_KEY)
        return BG_LABEL;
    const Group* g = find_group(category);
    return g ? g->label : category;
}

void EditorWindow::clear_panel()
{
    controls.clear();
    variants.clear();
    tool_buttons.clear();
    status_label = nullptr;
    // The button being pressed may be one of these, so they are taken out of
    // the window now and freed once its signal has returned.
    while (QLayoutItem* item = params->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

void EditorWindow::build_panel()
{
    // The new strip opens where the old one was scrolled to, so pressing a
    // tab does not make the row jump.
    const int strip_offset = tab_strip ? tab_strip->horizontalScrollBar()->value() : 0;
    // A rebuild within the same category (undo, a switch, a palette mode)
    // keeps the column where the user was; taking out the focused widget
    // would otherwise scroll it to wherever the focus lands.
    const int column_offset =
        category == panel_category ? param_scroll->verticalScrollBar()->value() : 0;
    panel_category = category;
    const FocusSpot focus = focus_spot(param_scroll->widget());
    // Parked on the column while the panel is taken down, so it does not
    // wander off to the next control of the window.
    if (focus.place >= 0)
        param_scroll->setFocus(Qt::OtherFocusReason);
    clear_panel();
    build_tab_strip(strip_offset);

    if (contour->on)
        contour->build_panel(params);
    else
        build_category_body();
    params->addStretch(1);

    // The new contents grow to their height over a few layout passes; the
    // position is put back as soon as the column is tall enough for it.
    QScrollBar* bar = param_scroll->verticalScrollBar();
    QObject::disconnect(column_restore);
    column_restore =
        connect(bar, &QScrollBar::rangeChanged, this, [this, bar, column_offset](int, int max) {
            bar->setValue(column_offset);
            if (max >= column_offset)
                QObject::disconnect(column_restore);
        });
    order_focus();
    restore_focus(param_scroll->widget(), focus);
    refresh();
}

void EditorWindow::build_category_body()
{
    params->addWidget(label(part_name(), style::HEADING_PX));
    build_tray();

    if (category == QStringLiteral("visual")) {
        params->addWidget(toggle(QStringLiteral("发丝描边"),
                                 look_flag(look(), QStringLiteral("outline"), true),
                                 [this](bool on) { doc_.change(QStringLiteral("outline"), on); }));
        params->addWidget(toggle(QStringLiteral("发丝内阴影"),
                                 look_flag(look(), QStringLiteral("shade"), true),
                                 [this](bool on) { doc_.change(QStringLiteral("shade"), on); }));
    }

    const bool hair = category == QStringLiteral("style") || category == QStringLiteral("fringe");
    if (hair) {
        params->addWidget(toggle(
            QStringLiteral("前后发同色"), look_flag(look(), QStringLiteral("hairLinked"), true),
            [this](bool on) {
                doc_.apply(
                    [on](LookEdit& look) {
                        look.insert(QStringLiteral("hairLinked"), on);
                        // Either way the fringe starts from the shared
                        // colour, so unlinking changes nothing on screen.
                        const auto shared = [&look](const char* key, int fallback) {
                            const QJsonValue v = look.value(QString::fromLatin1(key));
                            return v.isUndefined() ? QJsonValue(fallback) : v;
                        };
                        look.insert(QStringLiteral("fringeHue"), shared("hue", 165));
                        look.insert(QStringLiteral("fringeSat"), shared("hairSat", 100));
                        look.insert(QStringLiteral("fringeValue"), shared("hairValue", 100));
                    },
                    LookDocument::Scope::Rebuild);
            }));
    }

    for (const Param& p : params_for(category))
        if (p.key != QStringLiteral("hue"))
            add_slider(p);

    if (hair)
        build_hair_palette();

    if (category == BG_KEY || category == QStringLiteral("accessory") ||
        category == QStringLiteral("rear"))
        add_slider({QStringLiteral("画布缩放"), QStringLiteral("zoomPercent"), 70, 180, 100});

    if (TOOL_CATEGORIES.contains(category))
        build_tool_rows();

    if (category != BG_KEY && category != QStringLiteral("visual")) {
        const bool hidden =
            look().value(QStringLiteral("hidden")).toObject().value(category).toBool(false);
        params->addWidget(toggle(QStringLiteral("隐藏本层"), hidden, [this](bool on) {
            QJsonObject map = look().value(QStringLiteral("hidden")).toObject();
            map.insert(category, on);
            doc_.apply([&map](LookEdit& look) { look.insert(QStringLiteral("hidden"), map); });
        }));
    }

    FlowLayout* preset_row = row(params);
    preset_row->parentWidget()->setObjectName(QStringLiteral("preset_row"));
    presets->add_buttons(preset_row);

    status_label = label(QString());
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setWordWrap(true);
    params->addWidget(status_label);
}

namespace {

// The strip only scrolls sideways, so an ordinary wheel turn does that. A
// tab that the strip's ends would cut in half is not shown at all, so the
// strip reads as whole tabs with more to scroll to.
class TabStrip : public QScrollArea {
public:
    TabStrip()
    {
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { hide_cut_tabs(); });
    }

    // Scrolls so that `current` is wholly in view, the strip starting at a
    // tab's left edge (from `offset`, where the strip was before, when it is
    // in view there).
    void show_whole(QWidget* current, int offset)
    {
        QScrollBar* bar = horizontalScrollBar();
        const int room = viewport()->width();
        int start = std::clamp(offset, 0, bar->maximum());
        if (current) {
            const QRect r = current->geometry();
            if (r.left() < start)
                start = r.left();
            else if (r.right() >= start + room)
                start = r.right() + 1 - room;
        }
        // Onto the edge of the first tab from there: further right, so the
        // current tab stays wholly in view.
        for (const QWidget* tab : tabs())
            if (tab->geometry().left() >= start) {
                start = tab->geometry().left();
                break;
            }
        bar->setValue(std::min(start, bar->maximum()));
        hide_cut_tabs();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        hide_cut_tabs();
    }

    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint delta = event->angleDelta();
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = horizontalScrollBar();
        const int before = bar->value();
        bar->setValue(before - step / 2);
        // At either end the column around it scrolls instead.
        event->setAccepted(bar->value() != before);
    }

private:
    QList<QWidget*> tabs() const
    {
        return widget() ? widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>();
    }

    void hide_cut_tabs()
    {
        if (!widget())
            return;
        const int left = horizontalScrollBar()->value(), right = left + viewport()->width();
        QRegion shown;
        for (const QWidget* tab : tabs())
            if (tab->geometry().left() >= left && tab->geometry().right() < right)
                shown += tab->geometry().translated(-left, 0);
        viewport()->setMask(shown.isEmpty() ? QRegion(viewport()->rect()) : shown);
    }
};

} // namespace

void EditorWindow::build_tab_strip(int offset)
{
    auto* strip = new TabStrip;
    strip->setObjectName(QStringLiteral("tab_strip"));
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    thin_scrollbar(strip->horizontalScrollBar());
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFocusPolicy(Qt::NoFocus);
    strip->setWidgetResizable(true);
    strip->viewport()->setAutoFillBackground(false);
    auto* tabs = new QWidget;
    tabs->setAutoFillBackground(false);
    tabs->setAccessibleName(QStringLiteral("部件"));
    tab_list(tabs);
    auto* line = new QHBoxLayout(tabs);
    line->setContentsMargins(0, 0, 0, 4);
    line->setSpacing(6);

    QList<QPair<QString, QString>> keys;
    for (const Group& g : GROUPS)
        keys.append({g.key, g.label});
    keys.append({BG_KEY, BG_LABEL});
    Button* current = nullptr;
    for (const auto& [key, text] : keys) {
        Button* tab = btn(text, [this, key = key] { choose_group(key); });
        tab->setObjectName(QStringLiteral("tab_") + key);
        choice(tab, true);
        if (key == category) {
            tint(tab, SELECTED_TINT);
            current = tab;
        }
        line->addWidget(tab);
    }
    line->addStretch(1);
    strip->setWidget(tabs);
    strip->setMinimumHeight(48);
    strip->setFixedHeight(std::max(48, tabs->sizeHint().height() +
                                           strip->horizontalScrollBar()->sizeHint().height()));
    params->addWidget(strip);
    tab_strip = strip;
    // The strip has no width until it has been laid out.
    QTimer::singleShot(0, strip, [strip, current, offset] { strip->show_whole(current, offset); });
}

void EditorWindow::build_tray()
{
    FlowLayout* tray = row(params);
    tray->parentWidget()->setObjectName(QStringLiteral("tray"));
    tray->addWidget(btn(QStringLiteral("＋ 自定义"), [this] { contour->enter(); }));

    if (category == BG_KEY) {
        auto* picker = new ColorButton(
            QStringLiteral("调色"),
            QColor(look_text(look(), BG_KEY, QStringLiteral("#f5f5ed"))));
        for (const Swatch& s : BACKGROUNDS) {
            Button* b = btn(s.label, [this, picker, color = s.color] {
                doc_.change(BG_KEY, color);
                // The picker opens at the background shown, not the one it was built with.
                picker->set_color(QColor(color));
            });
            // Each shows its colour, above its name as the variants' pictures are.
            const QPixmap swatch = colour_swatch(QColor(s.color));
            b->setIcon(QIcon(swatch));
            b->setIconSize(swatch.size());
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            tray->addWidget(b);
        }
        for (const KeyLabel& p : PATTERNS)
            tray->addWidget(
                btn(p.label, [this, key = p.key] { doc_.change(QStringLiteral("bgTexture"), key); }));
        connect(picker, &ColorButton::started, this, [this] { doc_.begin_gesture(); });
        connect(picker, &ColorButton::ended, this, [this] { doc_.end_gesture(); });
        connect(picker, &ColorButton::picked, this,
                [this](const QColor& c) { doc_.set_value(BG_KEY, c.name(QColor::HexRgb)); });
        tray->addWidget(picker);
        return;
    }

    if (const Group* g = find_group(category)) {
        QList<QPixmap> icons;
        bool pictured = false;
        for (const Variant& v : g->variants) {
            icons << variant_icon(category, v.key);
            // A variant drawn in code has no layer file, only a tray picture.
            if (icons.back().isNull() && v.key != QStringLiteral("none"))
                icons.back() = tray_picture(category + QLatin1Char('-') + v.key);
            pictured = pictured || !icons.back().isNull();
        }
        for (qsizetype i = 0; i < g->variants.size(); ++i) {
            const Variant& v = g->variants[i];
            Button* b = btn(v.label, [this, key = v.key] { doc_.change(category, key); });
            // In a tray of pictures every variant shows one, "none" an empty slot.
            QPixmap icon = icons[i];
            if (icon.isNull() && pictured)
                icon = tray_picture(v.key == QStringLiteral("none")
                                        ? v.key
                                        : category + QLatin1Char('-') + v.key);
            if (!icon.isNull()) {
                b->setIcon(QIcon(icon));
                b->setIconSize(icon.size());
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            }
            b->setObjectName(QStringLiteral("variant_") + v.key);
            choice(b);
            variants.insert(v.key, b);
            tray->addWidget(b);
        }
        // Text-only variants beside icon ones get the same height.
        int tallest = 0;
        for (const Button* b : std::as_const(variants))
            tallest = std::max(tallest, b->sizeHint().height());
        for (Button* b : std::as_const(variants))
            b->setMinimumHeight(tallest);
    }

    if (category == QStringLiteral("visual"))
        for (const KeyLabel& o : OUTLINES)
            tray->addWidget(btn(
                o.label, [this, key = o.key] { doc_.change(QStringLiteral("outlineScope"), key); }));

    if (category == QStringLiteral("lashes"))
        tray->addWidget(btn(QStringLiteral("允许睫毛遮挡眼睛"), [this] {
            doc_.change(QStringLiteral("lashFront"), !look_flag(look(), QStringLiteral("lashFront"), true));
        }));
    if (category == QStringLiteral("face"))
        tray->addWidget(btn(QStringLiteral("腮红开关"), [this] {
            doc_.change(QStringLiteral("blush"), !look_flag(look(), QStringLiteral("blush"), true));
        }));
    if (category == QStringLiteral("accessory") || category == QStringLiteral("rear")) {
        const bool front = category == QStringLiteral("accessory");
        const QString key = front ? QStringLiteral("accessoryColor") : QStringLiteral("rearColor");
        const QString fallback = front ? QStringLiteral("#427a65") : QStringLiteral("#d1b978");
        auto* picker = new ColorButton(QStringLiteral("饰品颜色"), QColor(look_text(look(), key, fallback)));
        connect(picker, &ColorButton::started, this, [this] { doc_.begin_gesture(); });
        connect(picker, &ColorButton::ended, this, [this] { doc_.end_gesture(); });
        connect(picker, &ColorButton::picked, this,
                [this, key](const QColor& c) { recolor_ornament(key, c); });
        tray->addWidget(picker);
    }
}

void EditorWindow::recolor_ornament(const QString& key, const QColor& color)
{
    const QString text = color.name(QColor::HexRgb);
    doc_.edit([&](LookEdit& look) {
        look.insert(key, text);
        if (QList<Mark>* marks = look.edit_marks(category))
            for (Mark& mark : *marks)
                if (mark.is_map() && mark.tool() != QStringLiteral("擦除") && mark.tool() != QStringLiteral("挖孔"))
                    mark.set_color(text);
    });
}

void EditorWindow::build_tool_rows()
{
    params->addWidget(label(QStringLiteral("图案")));
    FlowLayout* tools = row(params);
    tools->parentWidget()->setObjectName(QStringLiteral("tool_row"));
    for (const tools::Tool& tool : tools::all()) {
        // A one-off action follows the tools, and never becomes the current tool.
        if (tool.takes == tools::Takes::Action) {
            Button* b = btn(tool.label, [this] { feedback->setText(smooth_contour(tool_context())); });
            b->setToolTip(tool.tip);
            tools->addWidget(b);
            continue;
        }
        const ToolId id = tool.id;
        Button* b = btn(tool.label, [this, id] { set_tool(id); });
        b->setObjectName(QStringLiteral("tool_") + tool.label);
        b->setToolTip(tool.tip);
        if (tool.tinted)
            choice(b);
        tool_buttons.insert(id, b);
        tools->addWidget(b);
    }

    FlowLayout* brush_row = row(params);
    auto* picker = new ColorButton(QString(), brush.color, true);
    picker->setObjectName(QStringLiteral("brush_color"));
    picker->setMinimumSize(42, 29);
    picker->setToolTip(QStringLiteral("笔刷颜色"));
    picker->setAccessibleName(QStringLiteral("笔刷颜色"));
    connect(picker, &ColorButton::picked, this, [this](const QColor& c) { state_.set_brush_color(c); });
    brush_row->addWidget(picker);
    brush_row->addWidget(toggle(QStringLiteral("左右对称"), brush.mirror, [this](bool on) { state_.set_mirror(on); }));

    add_slider({QStringLiteral("笔刷大小"), QStringLiteral("radius"), 1, 16, double(brush.radius)});
    add_slider({QStringLiteral("马赛克程度"), QStringLiteral("mosaic"), 1, 8, double(brush.mosaic)});
    add_slider({QStringLiteral("边缘虚化"), QStringLiteral("feather"), 0, 100, double(brush.feather)});
}

Slider* EditorWindow::make_slider(int min, int max, int value, std::function<void(int)> on_value)
{
    auto* slider = new Slider;
    slider->setStyleSheet(slider_style(style::plain_rail()));
    slider->setRange(min, max);
    slider->setValue(value);
    // One entry per gesture: the press that starts a drag, or a change that
    // comes without one (a click on the rail, a key). The flag is cleared
    // once the event that made the change is over, so a press that first
    // moves the handle and then reports the drag records only once.
    auto recorded = std::make_shared<bool>(false);
    auto record = [this, slider, recorded] {
        if (*recorded)
            return;
        *recorded = true;
        doc_.begin_gesture();
        QTimer::singleShot(0, slider, [this, slider, recorded] {
            if (!slider->isSliderDown() && *recorded) {
                *recorded = false;
                doc_.end_gesture();
            }
        });
    };
    connect(slider, &QSlider::sliderPressed, this, record);
    connect(slider, &QSlider::sliderReleased, this, [this, recorded] {
        if (std::exchange(*recorded, false))
            doc_.end_gesture();
    });
    connect(slider, &QSlider::valueChanged, this,
            [record, on_value = std::move(on_value)](int v) {
                record();
                on_value(v);
            });
    return slider;
}

void EditorWindow::add_slider(const Param& spec)
{
    double start = spec.def;
    bool real = false;
    if (spec.key == QStringLiteral("zoomPercent")) {
        start = std::round(look_number(look(), QStringLiteral("zoom"), 1.0) * 100);
    } else if (spec.key != QStringLiteral("radius") && spec.key != QStringLiteral("mosaic") &&
               spec.key != QStringLiteral("feather")) {
        start = look_number(look(), spec.key, spec.def);
        real = look().is_real(spec.key);
    }

    const QString caption_text = spec.label + QStringLiteral("   ");
    QLabel* caption = label(caption_text + number_text(start, real), style::CAPTION_PX);
    // More room above a caption than below ties it to its own slider.
    caption->setContentsMargins(0, 6, 0, 0);
    params->addWidget(caption);

    const QString key = spec.key;
    Slider* slider = make_slider(int(spec.min), int(spec.max), int(std::lround(start)),
                                 [this, key, caption, caption_text](int v) {
                                     const qint64 r = v;
                                     caption->setText(caption_text + QString::number(r));
                                     if (key == QStringLiteral("radius"))
                                         state_.set_brush_radius(int(r));
                                     else if (key == QStringLiteral("mosaic"))
                                         state_.set_mosaic(int(r));
                                     else if (key == QStringLiteral("feather"))
                                         state_.set_feather(int(r));
                                     else
                                         return doc_.edit([&](LookEdit& look) {
                                             if (key == QStringLiteral("zoomPercent"))
                                                 look.insert(QStringLiteral("zoom"), v / 100.0);
                                             else
                                                 look.insert(key, r);
                                         });
                                     refresh();
                                 });
    slider->setObjectName(QStringLiteral("slider_") + key);
    if (key == QStringLiteral("zoomPercent")) {
        // While the zoom is dragged the preview scales its last picture; the
        // release, or a panel rebuilt under the drag, paints it exactly.
        const QPointer<PortraitView> preview = view;
        auto settle = [preview] {
            if (PortraitView* v = preview.data(); v && v->quick_zoom) {
                v->quick_zoom = false;
                v->update();
            }
        };
        connect(slider, &QSlider::sliderPressed, this, [preview] {
            if (PortraitView* v = preview.data())
                v->quick_zoom = true;
        });
        connect(slider, &QSlider::sliderReleased, this, settle);
        connect(slider, &QObject::destroyed, this, settle);
    }
    // A screen reader reads the value from the slider itself.
    slider->setAccessibleName(spec.label);
    controls.insert(key, slider);
    params->addWidget(slider);
}

void EditorWindow::choose_group(const QString& key)
{
    if (contour->on)
        state_.set_mirror(false);
    contour->leave();
    state_.set_sampling_hair(false);
    state_.set_category(key);
    presets->active_preset = -1;
    set_tool(ToolId::Select);
    build_panel();
}

void EditorWindow::set_tool(ToolId tool)
{
    state_.set_edit_tool(tool);
    state_.set_drawing(false);
    state_.set_selection_loop({});
    view->selection_loop = selection_loop;
    refresh();
}
