#pragma once

#include "core/tools.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

// What new ink marks are made with, and whether drawing and dragging are
// mirrored.
struct Brush {
    QColor color = QColor(0xe686a3);
    int radius = 4;
    int mosaic = 1;
    int feather = 0;
    bool mirror = false;

    bool operator==(const Brush&) const = default;
};

// The editor's editing state apart from every widget: what is being edited
// and with what. Every change goes through a setter, which emits `changed`
// once when the value is new, so a view can follow the state rather than
// being told by hand.
class EditorState : public QObject {
    Q_OBJECT
public:
    explicit EditorState(QObject* parent = nullptr) : QObject(parent) {}

    // The current category: a catalogue key or "bg".
    const QString& category() const { return category_; }
    void set_category(const QString& category) { set(category_, category); }
    // The current tool.
    ToolId edit_tool() const { return edit_tool_; }
    void set_edit_tool(ToolId tool) { set(edit_tool_, tool); }
    // New ink marks.
    const Brush& brush() const { return brush_; }
    void set_brush(const Brush& brush) { set(brush_, brush); }
    void set_brush_color(const QColor& color) { set(brush_.color, color); }
    void set_brush_radius(int radius) { set(brush_.radius, radius); }
    void set_mosaic(int mosaic) { set(brush_.mosaic, mosaic); }
    void set_feather(int feather) { set(brush_.feather, feather); }
    void set_mirror(bool mirror) { set(brush_.mirror, mirror); }
    // A press of the current tool has started a drag not yet released.
    bool drawing() const { return drawing_; }
    void set_drawing(bool drawing) { set(drawing_, drawing); }
    // The hair palette's mode.
    const QString& color_mode() const { return color_mode_; }
    void set_color_mode(const QString& mode) { set(color_mode_, mode); }
    // The eyedropper waits for a click on the preview.
    bool sampling_hair() const { return sampling_hair_; }
    void set_sampling_hair(bool on) { set(sampling_hair_, on); }
    // The lasso of the local contour tools, in model space.
    const QList<QPointF>& selection_loop() const { return selection_loop_; }
    void set_selection_loop(const QList<QPointF>& loop) { set(selection_loop_, loop); }
    void extend_selection_loop(QPointF point)
    {
        selection_loop_.append(point);
        emit changed();
    }

signals:
    void changed();

private:
    template <class T>
    void set(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    QString category_ = QStringLiteral("style");
    ToolId edit_tool_ = ToolId::Select;
    Brush brush_;
    bool drawing_ = false;
    QString color_mode_ = QStringLiteral("参数");
    bool sampling_hair_ = false;
    QList<QPointF> selection_loop_;
};
