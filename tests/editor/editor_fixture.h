#pragma once

#include "core/file_writer.h"
#include "editor/editor_window.h"
#include "editor/part_presets.h"
#include "editor/widgets.h"
#include "recipe/json.h"
#include "recipe/paths.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QLabel>
#include <QSlider>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Every test function gets a data folder of its own, so no saved look,
// preset or swatch file leaks from one test into the next.
struct DataDir {
    QTemporaryDir dir;
    DataDir() { set_data_dir(dir.path()); }
    ~DataDir() { set_data_dir(QString()); }
    QString path(const QString& name) const { return dir.filePath(name); }
};

inline QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void write_all(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline Look look_from(const char* json)
{
    const auto parsed = parse_json(QByteArray(json));
    return parsed ? parsed->toObject() : Look();
}

// A control of the window by its object name, as a user finds it by
// sight: widgets of a replaced panel have already left the window.
template <class T = QWidget>
T* part(const QWidget& w, const QString& name)
{
    return w.findChild<T*>(name);
}

// The widget holding the category panel of the moment.
inline QWidget* panel(const EditorWindow& w)
{
    return part<QScrollArea>(w, u"param_scroll"_s)->widget();
}

// The slider of a look key, the button of a variant, a tool's button and the
// panel's status line, in the panel shown now; null when it shows none.
inline QSlider* slider(const QWidget& w, const QString& key)
{
    return part<QSlider>(w, u"slider_"_s + key);
}
inline Button* variant(const QWidget& w, const QString& key)
{
    return part<Button>(w, u"variant_"_s + key);
}
inline Button* tool_button(const QWidget& w, const QString& name)
{
    return part<Button>(w, u"tool_"_s + name);
}
inline QLabel* status_label(const QWidget& w)
{
    return part<QLabel>(w, u"status_label"_s);
}

// Every control of one kind in the panel shown now, by the key or name its
// object name carries after `prefix` ("slider_", "variant_", "tool_").
template <class T>
QHash<QString, T*> controls_named(const QWidget& w, const QString& prefix)
{
    QHash<QString, T*> found;
    for (T* c : w.findChildren<T*>())
        if (c->objectName().startsWith(prefix))
            found.insert(c->objectName().mid(prefix.size()), c);
    return found;
}
inline QHash<QString, QSlider*> sliders_of(const QWidget& w)
{
    return controls_named<QSlider>(w, u"slider_"_s);
}
inline QHash<QString, Button*> variants_of(const QWidget& w)
{
    return controls_named<Button>(w, u"variant_"_s);
}
inline QHash<QString, Button*> tools_of(const QWidget& w)
{
    return controls_named<Button>(w, u"tool_"_s);
}

inline QStringList button_texts(const QWidget* holder)
{
    QStringList texts;
    if (holder)
        for (const QAbstractButton* b :
             holder->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            texts << b->text();
    return texts;
}

// The first button of the window (panel included) with this text.
inline QAbstractButton* find_button(QWidget* root, const QString& text)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Clicks the button with this text; false when there is none.
inline bool press(QWidget* root, const QString& text)
{
    QAbstractButton* b = find_button(root, text);
    if (!b)
        return false;
    b->click();
    // Replaced panels are freed once the press is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Saves, shares and photos are written beside the interface; waits until
// every one asked for is written and its message shown.
inline void wait_for_files(EditorWindow& w)
{
    QTRY_VERIFY_WITH_TIMEOUT(!w.writing(), 20000);
}

inline QString json(const Look& o)
{
    return QString::fromUtf8(json_text(o));
}

// What a screen reader announces as the widget's name: what Qt's
// accessibility reports, an explicit name or the text the control shows.
inline QString spoken_name(QWidget* w)
{
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(w);
    return reader ? reader->text(QAccessible::Name).trimmed() : QString();
}

// A control the user reaches: what Tab or a click can focus, and what
// answers the pointer without taking the focus (buttons, sliders, anything
// that shows its own cursor, the preview and the figure surfaces). Scroll
// bars belong to their area, and a picture that lets the pointer through to
// what lies beneath is no control.
inline bool is_control(QWidget* w)
{
    if (w->focusPolicy() & (Qt::TabFocus | Qt::ClickFocus))
        return true;
    if (qobject_cast<QScrollBar*>(w) || w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
           w->testAttribute(Qt::WA_SetCursor) || w->inherits("PortraitView") ||
           w->inherits("FigureSurface");
}

// The controls under `root` that have no spoken name, each as its class and
// object name. A list box with no name of its own is read by its current
// choice alone, which does not say what it chooses.
inline QStringList unnamed_controls(QWidget* root)
{
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (is_control(w) && w->isVisibleTo(root) &&
            (spoken_name(w).isEmpty() || (qobject_cast<QComboBox*>(w) && w->accessibleName().isEmpty())))
            unnamed << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    return unnamed;
}

// The rectangle, in `root`'s coordinates, that the shown controls under
// `root` cover.
inline QRect controls_span(QWidget* root)
{
    QRect span;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (is_control(w) && w->isVisibleTo(root))
            span |= QRect(w->mapTo(root, QPoint()), w->size());
    return span;
}

// Whether `widget` lies wholly in view of the first scroll area under `root`.
inline bool in_view(QWidget* root, QWidget* widget)
{
    QWidget* view = root->findChild<QScrollArea*>()->viewport();
    const QRect r(widget->mapTo(view, QPoint(0, 0)), widget->size());
    return view->rect().contains(r);
}
