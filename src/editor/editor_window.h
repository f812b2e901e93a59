#pragma once

#include "core/look_document.h"
#include "editor/close_guard.h"
#include "editor/look_panel.h"
#include "editor/tool_context.h"
#include "editor/widgets.h"
#include "recipe/catalogue.h"
#include "recipe/look.h"
#include "recipe/look_file.h"

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QPromise>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class ContourMode;
class FileWriter;
class PartPresets;
class FlowLayout;
class InlineSV;
class LoopTool;
class NodeTool;
class PortraitView;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class StrokeTool;

// The app's one window: the views of the look document (the category panel,
// the preview and the side panels) and the editing state the tools share.
// The document holds the look and its history; the widgets are private, and
// tests reach them as users do, by their text or object name.
class EditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The look and its history; every change of the look goes through it.
    LookDocument& document() { return doc_; }
    const LookDocument& document() const { return doc_; }
    const Look& look() const { return doc_.look(); }

    // The editing state (category, tool, brush, ...), widget-free, with one
    // change signal; the tools and the tests reach it here.
    EditorState& state() { return state_; }
    const EditorState& state() const { return state_; }
    // The custom contour mode, with its own state (contour_mode.h).
    ContourMode* contour_mode() const { return contour.get(); }
    // The portrait on screen and the line that answers every action.
    PortraitView* portrait() const { return view; }
    QLabel* feedback_label() const { return feedback; }

    // "oc-look.json" and "hair-swatches.json" (in the user data directory
    // unless set otherwise).
    const QString& save_file() const { return save_path; }
    void set_save_path(const QString& path) { save_path = path; }
    const QString& swatch_file() const { return swatch_path; }
    void set_swatch_path(const QString& path) { swatch_path = path; }

    // Make the activities and gifts panels; set once before those panels
    // exist (the app, and tests). Without one, its view is not shown.
    void set_activities_factory(std::function<LookPanel*()> make) { make_activities_panel = std::move(make); }
    void set_gifts_factory(std::function<LookPanel*()> make) { make_gifts_panel = std::move(make); }

    // Window, views and the saved look.
    Look get_look() const;
    // The look writers: a look the editor may not hold (look_limits) is
    // refused with its message and leaves everything as it was; false then.
    bool set_look(const Look& value);
    bool wear_gift(const Look& value);
    void show_activities(bool on);
    void show_gifts();
    void save_look();
    // Writes the current look's recipe to `path` beside the interface (the
    // look as it is now; later edits do not reach the file), then shows
    // `ok_text` or `failed_text` in the feedback label.
    void write_json(const QString& path, const QString& ok_text, const QString& failed_text);
    // The part presets: their file, the active one and the preset row.
    PartPresets* part_presets() const { return presets.get(); }
    // The preview as it is drawn right now: background, pattern, layers and
    // the overlays on screen, as a transparent premultiplied image.
    QImage preview_image();

    // The look files: one dialog for the photo, the shared recipe and the
    // import, remembering which of the three it was opened for.
    void pick_file(const QString& action);
    // Carries out `action` ("photo", "share" or "import") on the chosen file.
    void on_file(const QString& action, const QString& path);
    // Imports a look file as "导入" does (one reader, its messages, one history
    // entry): the dialog's choice, the file the app was started with and a
    // file dropped on the preview. The answer is the message the import
    // ends with ("已导入造型，可继续编辑" or why not), given on this thread
    // once the file was read and applied; an import that a later one
    // replaced while it was read answers with the later one's.
    QFuture<QString> import_look(const QString& path);
    bool importing() const { return import_running_ > 0; }

    // Narrow views of the window's own parts, for the app and the tests.
    // True while saves, shares, photos, presets or the side panels' stores
    // are still being written, or waiting to be (presets saved while their
    // file is still being read).
    bool writing() const;
    // A desktop logout: writes under way end first; unsaved changes are
    // asked about with the close's own question, answered before this
    // returns, when the session lets the window ask. "保存" saves and waits
    // for the save; "取消", or a save that failed, stops the logout. Nothing
    // is saved unasked.
    void commit_before_logout(LogoutSession& session);
    // The side panels once made; null before.
    LookPanel* activities_panel() const { return actor_panel; }
    LookPanel* gifts_panel() const { return gift_panel; }
    // The one file dialog, once opened, and what it was opened for.
    QFileDialog* file_dialog() const { return dialog; }
    QString file_dialog_action() const { return file_action; }

    // The buttons of the history and the resets, for the current category
    // and editing state; the document does the change.
    void undo();
    void redo();
    void reset_part();
    void reset_look();
    void refresh();

    // The category panel.
    void build_panel();
    void choose_group(const QString& key);
    void set_tool(ToolId tool);
    void add_slider(const Param& spec);
    QString part_name() const;

    // The hair colour section of "style" and "fringe".
    void build_hair_palette();
    // The three look keys the palette edits: hue, saturation, brightness.
    QStringList hair_channels() const;
    // Degrees, percent, percent, read from the current channels.
    std::array<double, 3> hair_hsv() const;
    // Stores the rounded channels and shows the exact colour in the palette;
    // records no history.
    void set_hair(double h, double s, double v);
    // A grey keeps the current hue; alpha is ignored.
    void apply_color(const QColor& color);
    void submit_hex();
    // `unreadable` is set when the file is there but holds no list.
    QStringList read_swatches(bool* unreadable = nullptr) const;
    void save_swatch();
    // The eyedropper's press: takes the preview pixel under `pos`.
    void sample_preview(QPointF pos);
    // The unrounded colour last given to set_hair and the keys it went to.
    // A rebuilt palette shows it while those keys still hold its rounded
    // values, so rebuilding never drifts the colour on the strip.
    struct HairColor {
        QStringList keys;
        std::array<double, 3> hsv{};
    };

    // Every pointer event on the preview (tool_context.h).
    using Pointer = PointerKind;
    void on_draw_input(Pointer kind, QPointF pos, Qt::MouseButton button);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closing waits for pending writes and asks once about unsaved changes.
    void closeEvent(QCloseEvent* event) override;
    // Hands the preview's pointer events to on_draw_input.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The editing state, and read-only names for its fields: it changes only
    // through its setters, so that every change is signalled.
    EditorState state_;
    const QString& category = state_.category();
    const Brush& brush = state_.brush();
    const QString& color_mode = state_.color_mode();
    const QList<QPointF>& selection_loop = state_.selection_loop();
    std::unique_ptr<ContourMode> contour;
    PortraitView* view = nullptr;
    QLabel* feedback = nullptr;
    QString save_path;
    QString swatch_path;
    std::function<LookPanel*()> make_activities_panel;
    std::function<LookPanel*()> make_gifts_panel;
    std::unique_ptr<PartPresets> presets;

    // Rebuilt with the category panel.
    QHash<QString, QSlider*> controls;
    QHash<QString, Button*> variants;
    QHash<ToolId, Button*> tool_buttons;
    QPointer<QLabel> status_label;
    QPointer<QScrollArea> tab_strip;
    // The category the panel was last built for, and the pending return of
    // the column to where it was scrolled.
    QString panel_category;
    QMetaObject::Connection column_restore;

    // The fixed frame.
    QVBoxLayout* column = nullptr;
    QWidget* top_bar = nullptr;
    QWidget* editor_layout = nullptr;
    QScrollArea* param_scroll = nullptr;
    QVBoxLayout* params = nullptr;
    QFrame* preview_frame = nullptr;
    QWidget* sub = nullptr;
    QWidget* edit_actions = nullptr;
    LookPanel* actor_panel = nullptr;
    LookPanel* gift_panel = nullptr;

    // "正在绘制…" over the preview while its ink is made beside for longer
    // than a moment.
    QLabel* ink_status = nullptr;

    // Saves, shares and photos are written by this, beside the interface.
    FileWriter* files = nullptr;

    // The look files' dialog and what it was opened for.
    QFileDialog* dialog = nullptr;
    QString file_action;
    // Looks being read by the import; the last one started is the one that counts.
    int import_generation = 0;

    // The unrounded hair colour last set (see HairColor) and the palette.
    HairColor hair_exact;
    // The palette widgets of the panel built last; null when it has none.
    QPointer<QFrame> color_preview;
    QPointer<InlineSV> sv_control;
    QPointer<QLineEdit> hex_input;

    // The window as the preview's tools see it (tool_context.h).
    class Tools;
    std::unique_ptr<Tools> tool_context_;
    ToolContext& tool_context();
    // The tools of the preview (ink_tools.h), each with its own drag state.
    std::unique_ptr<StrokeTool> strokes;
    std::unique_ptr<LoopTool> loops;
    std::unique_ptr<NodeTool> nodes;

    // Knows, too, the look as last saved by "保存造型" or loaded at start;
    // closing asks before a different one is dropped.
    LookDocument doc_;
    // "oc-look.json" was there at start but could not be used: the first
    // save keeps a copy of it aside before replacing it.
    bool saved_file_unreadable_ = false;
    // Whether a close may go ahead now (close_guard.h).
    CloseGuard close_guard_;
    void ask_before_close();
    void written(bool ok);
    // Runs the event loop until no write is pending.
    void wait_for_writes();
    // Empty, or why an import may not change the look now: the close's
    // question about it is open, or the window is closing.
    QString import_held() const;

    void export_photo(const QString& path);
    void share_look(const QString& path);
    void finish_import(int generation, const LookFileResult& result);
    // Gives every import still waiting for its answer the message shown now.
    void answer_imports();
    int import_running_ = 0;
    QList<std::shared_ptr<QPromise<QString>>> import_answers_;

    void load_saved_look();
    void build_frame();
    // Sizes and places the window for the screen it opens on.
    void fit_to_screen();
    // Puts the focus chain in reading order; called after every panel build.
    void order_focus();
    void clear_panel();
    void build_tab_strip(int offset);
    void build_tray();
    void build_tool_rows();
    // Everything of the category panel below the tab strip.
    void build_category_body();
    void recolor_ornament(const QString& key, const QColor& color);
    QString current_variant() const;
    // A slider from `min` to `max` starting at `value`. One history entry per
    // gesture (a drag, a click on the rail, a key press), then `on_value`
    // for every value.
    Slider* make_slider(int min, int max, int value, std::function<void(int)> on_value);
};

// Where the window first opens on a screen whose free area (without the
// desktop's panels) is `available`: most of it, centred.
QRect first_geometry(const QRect& available);
// The least the window may be made on that screen.
QSize least_size(const QRect& available);
// The parameter column's width in a window `window_width` wide: about a
// third, growing with the window up to a comfortable reading width.
int param_column_width(int window_width);

// The look file named on the command line ("pinbloom FILE"), as an absolute
// path; empty when there is none. Later arguments are ignored.
QString start_file(const QStringList& arguments);

// Lets a look file be dropped on `target` and imported into `window` as
// "导入" imports it. Anything else dropped (several files, text, a link)
// changes nothing and shows the import's "无法读取参数文件".
void accept_look_drops(QWidget* target, EditorWindow* window);
