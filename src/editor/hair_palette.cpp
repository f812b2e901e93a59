#include "editor/editor_window.h"

#include "editor/flow_layout.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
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

QString channel_caption(const Channel& c, int value)
{
    return QStringLiteral("%1  %2%3").arg(c.title).arg(value).arg(c.suffix);
}

QColor hsv_color(double h, double s, double v)
{
    const double hue = std::fmod(h, 360.0) / 360.0;
    return QColor::fromHsvF(float(hue < 0 ? hue + 1 : hue), float(std::clamp(s / 100, 0.0, 1.0)),
                            float(std::clamp(v / 100, 0.0, 1.0)));
}

QString strip_style(const QColor& c)
{
    return QStringLiteral("background: %1; border: 1px solid #d8ded6; border-radius: 4px;")
        .arg(c.name(QColor::HexRgb));
}

const QString HUE_RAIL = QStringLiteral(
    "QSlider::groove:horizontal { height: 6px; margin: 3px 0; border-radius: 3px;"
    " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ff0000, stop:0.1667 #ffff00,"
    " stop:0.3333 #00ff00, stop:0.5 #00ffff, stop:0.6667 #0000ff, stop:0.8333 #ff00ff,"
    " stop:1 #ff0000); }"
    " QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0;"
    " border-radius: 8px; background: #ffffff; border: 1px solid #4f9e83; }");

} // namespace

QStringList EditorWindow::hair_channels() const
{
    if (category == QStringLiteral("fringe") && !look_flag(look, QStringLiteral("hairLinked"), true))
        return {QStringLiteral("fringeHue"), QStringLiteral("fringeSat"), QStringLiteral("fringeValue")};
    return {QStringLiteral("hue"), QStringLiteral("hairSat"), QStringLiteral("hairValue")};
}

void EditorWindow::build_hair_palette()
{
    FlowLayout* modes = row(params);
    // The square, the hex code, swatches and the eyedropper come with the
    // hair colour palette; the sliders of "参数" work already.
    for (const QString& mode : {QStringLiteral("参数"), QStringLiteral("色板"), QStringLiteral("色号")}) {
        Button* b = btn(mode, {});
        tint(b, mode == color_mode ? PALETTE_TINT : NO_TINT);
        modes->addWidget(b);
    }
    modes->addWidget(btn(QStringLiteral("＋"), {}));
    modes->addWidget(btn(QStringLiteral("吸管"), {}));

    const QStringList keys = hair_channels();
    double values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = look_number(look, keys[i], CHANNELS[i].fallback);

    auto* strip = new QFrame;
    strip->setObjectName(QStringLiteral("hair_strip"));
    strip->setMinimumSize(28, 12);
    strip->setFixedHeight(14);
    strip->setStyleSheet(strip_style(hsv_color(values[0], values[1], values[2])));
    params->addWidget(strip);

    for (int i = 0; i < 3; ++i) {
        const Channel& c = CHANNELS[i];
        QLabel* caption = label(channel_caption(c, int(std::lround(values[i]))), 14);
        params->addWidget(caption);
        const QString key = keys[i];
        Slider* slider = make_slider(0, c.max, int(std::lround(values[i])),
                                     [this, i, key, caption, strip, keys](int v) {
                                         look.insert(key, qint64(v));
                                         caption->setText(channel_caption(CHANNELS[i], v));
                                         strip->setStyleSheet(strip_style(hsv_color(
                                             look_number(look, keys[0], CHANNELS[0].fallback),
                                             look_number(look, keys[1], CHANNELS[1].fallback),
                                             look_number(look, keys[2], CHANNELS[2].fallback))));
                                         refresh();
                                     });
        if (i == 0)
            slider->setStyleSheet(HUE_RAIL);
        slider->setObjectName(QStringLiteral("slider_") + key);
        controls.insert(key, slider);
        params->addWidget(slider);
    }
}
