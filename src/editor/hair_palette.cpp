#include "editor/editor_window.h"

#include "editor/flow_layout.h"
#include "editor/inline_sv.h"
#include "recipe/json.h"
#include "recipe/store.h"
#include "recipe/store_json.h"

#include <QFileInfo>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

struct Channel {
    QString title;
    int max;
    QString suffix;
    double fallback;
};

const Channel CHANNELS[3] = {
    {QStringLiteral("色相"), 360, QStringLiteral("°"), 165},
    {QStringLiteral("饱和度"), 100, QStringLiteral("%"), 100},
    {QStringLiteral("亮度"), 100, QStringLiteral("%"), 100},
};

constexpr int MAX_SWATCHES = 16;
// A list of 16 colour texts is a few hundred bytes; anything far larger is
// not a swatch file.
constexpr qint64 MAX_SWATCH_FILE = 64 * 1024;

const char* const CAPTION_PROPERTY = "caption";

QString channel_caption(const Channel& c, int value)
{
    return QString::asprintf("%s  %d%s", qUtf8Printable(c.title), value, qUtf8Printable(c.suffix));
}

// HSV to 8-bit RGB in doubles. QColor keeps HSV in 16-bit steps, which can
// land a channel on the wrong side of a half; the palette rounds, so it
// converts exactly itself.
QColor hsv_color(double h, double s, double v)
{
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360;
    s = std::clamp(s / 100, 0.0, 1.0);
    v = std::clamp(v / 100, 0.0, 1.0);
    const double c = v * s;
    const double sector = h / 60;
    const double x = c * (1 - std::abs(std::fmod(sector, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(sector) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const double m = v - c;
    auto byte = [m](double ch) { return int(std::lround((ch + m) * 255)); };
    return QColor(byte(r), byte(g), byte(b));
}

struct Hsv {
    double h, s, v; // degrees, percent, percent; h is -1 for a grey
};

Hsv color_hsv(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const double r = rgb.red(), g = rgb.green(), b = rgb.blue();
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double d = max - min;
    Hsv out{-1, max > 0 ? d / max * 100 : 0, max / 255 * 100};
    if (d > 0) {
        double h;
        if (max == r)
            h = 60 * std::fmod((g - b) / d, 6.0);
        else if (max == g)
            h = 60 * ((b - r) / d + 2);
        else
            h = 60 * ((r - g) / d + 4);
        out.h = h < 0 ? h + 360 : h;
    }
    return out;
}

// Colour text as the look writes it ("#rgb", "#rgba", "rrggbb", "#rrggbbaa",
// either case): the colour without its alpha, or an invalid colour.
QColor parse_color_text(const QString& text)
{
    if (!is_color_text(text))
        return {};
    QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (digits.size() <= 4) {
        QString doubled;
        for (QChar c : digits)
            doubled += QString(2, c);
        digits = doubled;
    }
    return QColor(digits.left(6).toUInt(nullptr, 16));
}

// Exactly six hex digits, nothing else.
bool six_hex_digits(const QString& text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                      (c >= u'A' && c <= u'F');
           });
}

// A plain filled bar; its colour is kept in the palette role Window so it
// can be read back without knowing this class.
class ColorStrip : public QFrame {
public:
    ColorStrip()
    {
        setObjectName(QStringLiteral("hair_strip"));
        setMinimumSize(28, 12);
        setFixedHeight(20);
    }
    void set_color(const QColor& c)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, c);
        setPalette(p);
        setToolTip(c.name());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xd8ded6), 1));
        p.setBrush(palette().color(QPalette::Window));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

QColor strip_color(const QFrame* strip)
{
    return strip->palette().color(QPalette::Window);
}

QPixmap swatch_icon(const QColor& c)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9aa8a0), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pixmap;
}

const QString HUE_RAIL = QStringLiteral(
    "QSlider::groove:horizontal { height: 6px; margin: 3px 0; border-radius: 3px;"
    " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ff0000, stop:0.1667 #ffff00,"
    " stop:0.3333 #00ff00, stop:0.5 #00ffff, stop:0.6667 #0000ff, stop:0.8333 #ff00ff,"
    " stop:1 #ff0000); }");

// A widget of the panel being shown; one of a panel already taken down
// (it lingers, parentless, until its deferred deletion) counts as gone.
template <typename T>
T* live(const QPointer<T>& widget, const QWidget* window)
{
    return widget && widget->window() == window ? widget.data() : nullptr;
}

} // namespace

QStringList EditorWindow::hair_channels() const
{
    if (category == QStringLiteral("fringe") && !look_flag(look(), QStringLiteral("hairLinked"), true))
        return {QStringLiteral("fringeHue"), QStringLiteral("fringeSat"), QStringLiteral("fringeValue")};
    return {QStringLiteral("hue"), QStringLiteral("hairSat"), QStringLiteral("hairValue")};
}

std::array<double, 3> EditorWindow::hair_hsv() const
{
    const QStringList keys = hair_channels();
    std::array<double, 3> out;
    for (int i = 0; i < 3; ++i)
        out[size_t(i)] = look_number(look(), keys[i], CHANNELS[i].fallback);
    return out;
}

void EditorWindow::set_hair(double h, double s, double v)
{
    const QStringList keys = hair_channels();
    const double values[3] = {h, s, v};
    hair_exact = {keys, {h, s, v}};
    doc_.edit([&](LookEdit& look) {
        for (int i = 0; i < 3; ++i)
            look.insert(keys[i], qint64(std::lround(values[i])));
    });
    for (int i = 0; i < 3; ++i) {
        const qint64 stored = std::lround(values[i]);
        if (QSlider* slider = controls.value(keys[i])) {
            const QSignalBlocker quiet(slider);
            slider->setValue(int(stored));
            // The caption follows the slider even when the value came from
            // elsewhere, so the two never disagree.
            if (auto* caption = qobject_cast<QLabel*>(slider->property(CAPTION_PROPERTY).value<QObject*>()))
                caption->setText(channel_caption(CHANNELS[i], int(stored)));
        }
    }
    const QColor shown = hsv_color(h, s, v);
    if (QFrame* strip = live(color_preview, this))
        static_cast<ColorStrip*>(strip)->set_color(shown);
    if (QLineEdit* field = live(hex_input, this))
        field->setText(shown.name(QColor::HexRgb));
    if (InlineSV* square = live(sv_control, this))
        square->set_values(h / 360, s / 100, v / 100);
}

void EditorWindow::apply_color(const QColor& color)
{
    const Hsv hsv = color_hsv(color);
    // A grey has no hue of its own.
    set_hair(hsv.h < 0 ? hair_hsv()[0] : hsv.h, hsv.s, hsv.v);
}

void EditorWindow::submit_hex()
{
    QLineEdit* field = live(hex_input, this);
    if (!field)
        return;
    QString text = field->text().trimmed();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if (!six_hex_digits(text)) {
        feedback->setText(QStringLiteral("请输入六位十六进制色号"));
        return;
    }
    doc_.begin_gesture();
    apply_color(QColor(text.toUInt(nullptr, 16)));
    doc_.end_gesture();
}

QStringList EditorWindow::read_swatches(bool* unreadable) const
{
    QStringList swatches;
    const ReadResult read = read_file_limited(swatch_path, MAX_SWATCH_FILE);
    const std::optional<StoreValue> parsed = read.ok ? read_store(read.bytes) : std::nullopt;
    if (!parsed || !parsed->is_list()) {
        if (unreadable)
            *unreadable = QFileInfo::exists(swatch_path);
        return swatches;
    }
    // Entries stand as written; only text can be a colour at all. The file
    // then holds more than the list: it is kept aside before the next save.
    for (const StoreValue& entry : parsed->items()) {
        if (entry.kind() == StoreValue::Text)
            swatches << entry.to_text();
        else if (unreadable)
            *unreadable = true;
    }
    return swatches;
}

void EditorWindow::save_swatch()
{
    bool unreadable = false;
    QStringList swatches = read_swatches(&unreadable);
    const QFrame* strip = live(color_preview, this);
    const std::array<double, 3> hsv = hair_hsv();
    const QString text = (strip ? strip_color(strip) : hsv_color(hsv[0], hsv[1], hsv[2]))
                             .name(QColor::HexRgb);
    swatches.removeOne(text);
    swatches.prepend(text);
    // A hand-made list may be longer still; what the app writes never is.
    while (swatches.size() > MAX_SWATCHES)
        swatches.removeLast();
    // A list that could not be read whole is kept beside before it is
    // replaced; the write is atomic, so a failed one leaves the earlier list
    // whole.
    const QString kept = unreadable ? keep_unreadable(swatch_path) : QString();
    if ((unreadable && kept.isEmpty()) ||
        replace_file(swatch_path, json_text(QJsonArray::fromStringList(swatches))) != WriteResult::Ok) {
        feedback->setText(QStringLiteral("色样保存失败"));
        return;
    }
    build_panel();
    if (!kept.isEmpty())
        feedback->setText(kept_aside_text(QStringLiteral("色样文件"), kept));
}

void EditorWindow::sample_preview(QPointF pos)
{
    state_.set_sampling_hair(false);
    const QImage image = preview_image();
    if (pos.x() < 0 || pos.y() < 0)
        return;
    const QPoint pixel(int(pos.x()), int(pos.y()));
    if (!image.rect().contains(pixel))
        return;
    doc_.begin_gesture();
    apply_color(image.pixelColor(pixel));
    doc_.end_gesture();
    build_panel();
    feedback->setText(QStringLiteral("已采样预览颜色"));
}

void EditorWindow::build_hair_palette()
{
    color_preview = nullptr;
    sv_control = nullptr;
    hex_input = nullptr;

    FlowLayout* modes = row(params);
    for (const QString& mode : {QStringLiteral("参数"), QStringLiteral("色板"), QStringLiteral("色号")}) {
        Button* b = btn(mode, [this, mode] {
            state_.set_color_mode(mode);
            build_panel();
        });
        choice(b);
        tint(b, mode == color_mode ? PALETTE_TINT : NO_TINT);
        modes->addWidget(b);
    }
    Button* add = btn(QStringLiteral("＋"), [this] { save_swatch(); });
    add->setObjectName(QStringLiteral("save_swatch"));
    add->setToolTip(QStringLiteral("把当前颜色存为色样"));
    // The sign alone says nothing to a screen reader.
    add->setAccessibleName(QStringLiteral("存为色样"));
    modes->addWidget(add);
    Button* dropper = btn(QStringLiteral("吸管"), {});
    dropper->setToolTip(QStringLiteral("从右侧预览取色"));
    choice(dropper);
    tint(dropper, state_.sampling_hair() ? PALETTE_TINT : NO_TINT);
    connect(dropper, &QAbstractButton::clicked, this, [this, dropper] {
        state_.set_sampling_hair(true);
        tint(dropper, PALETTE_TINT);
        feedback->setText(QStringLiteral("点击右侧预览取色"));
    });
    modes->addWidget(dropper);

    const std::array<double, 3> hsv = hair_hsv();
    // The exact colour last set, unless the channels have moved on since
    // (undo, another category's keys, a slider).
    std::array<double, 3> shown = hsv;
    if (hair_exact.keys == hair_channels() &&
        std::equal(hsv.begin(), hsv.end(), hair_exact.hsv.begin(),
                   [](double stored, double exact) { return stored == double(std::lround(exact)); }))
        shown = hair_exact.hsv;
    const QColor current = hsv_color(shown[0], shown[1], shown[2]);
    auto* strip = new ColorStrip;
    strip->set_color(current);
    color_preview = strip;
    params->addWidget(strip);

    const QStringList keys = hair_channels();
    auto add_channel = [this, &keys, &hsv](int i) {
        const Channel& c = CHANNELS[i];
        const int start = int(std::lround(hsv[size_t(i)]));
        QLabel* caption = label(channel_caption(c, start), 14);
        params->addWidget(caption);
        Slider* slider = make_slider(0, c.max, start, [this, i, caption](int v) {
            std::array<double, 3> now = hair_hsv();
            now[size_t(i)] = v;
            set_hair(now[0], now[1], now[2]);
            caption->setText(channel_caption(CHANNELS[i], v));
        });
        if (i == 0)
            slider->setStyleSheet(slider_style(HUE_RAIL));
        slider->setMinimumHeight(24);
        slider->setObjectName(QStringLiteral("slider_") + keys[i]);
        slider->setAccessibleName(c.title);
        slider->setProperty(CAPTION_PROPERTY, QVariant::fromValue<QObject*>(caption));
        controls.insert(keys[i], slider);
        params->addWidget(slider);
    };

    if (color_mode == QStringLiteral("色板")) {
        auto* square = new InlineSV;
        square->setAccessibleName(QStringLiteral("饱和度与亮度"));
        square->set_values(shown[0] / 360, shown[1] / 100, shown[2] / 100);
        connect(square, &InlineSV::started, this, [this] { doc_.begin_gesture(); });
        connect(square, &InlineSV::ended, this, [this] { doc_.end_gesture(); });
        connect(square, &InlineSV::picked, this, [this](double s, double v) {
            set_hair(hair_hsv()[0], s * 100, v * 100);
        });
        square->setObjectName(QStringLiteral("sv_control"));
        sv_control = square;
        params->addWidget(square);
        add_channel(0);
    } else if (color_mode == QStringLiteral("色号")) {
        auto* field = new QLineEdit(current.name(QColor::HexRgb));
        field->setObjectName(QStringLiteral("hex_input"));
        field->setAccessibleName(QStringLiteral("色号"));
        field->setPlaceholderText(QStringLiteral("#RRGGBB"));
        style::style_field(field);
        field->setMinimumHeight(32);
        // Room for blanks around a pasted code, no room for a paragraph.
        field->setMaxLength(32);
        connect(field, &QLineEdit::returnPressed, this, [this] { submit_hex(); });
        hex_input = field;
        params->addWidget(field);
        FlowLayout* apply_row = row(params);
        apply_row->addWidget(btn(QStringLiteral("应用色号"), [this] { submit_hex(); }));
    } else {
        for (int i = 0; i < 3; ++i)
            add_channel(i);
    }

    const QStringList swatches = read_swatches();
    if (swatches.isEmpty())
        return;
    FlowLayout* swatch_row = row(params);
    for (const QString& text : swatches) {
        const QColor color = parse_color_text(text);
        Button* b = btn(text, [this, color] {
            doc_.begin_gesture();
            apply_color(color);
            doc_.end_gesture();
            build_panel();
        });
        b->setObjectName(QStringLiteral("swatch"));
        if (color.isValid()) {
            b->setIcon(swatch_icon(color));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        } else {
            // A hand-edited entry that is no colour: shown, but nothing to apply.
            b->setEnabled(false);
        }
        swatch_row->addWidget(b);
    }
}
