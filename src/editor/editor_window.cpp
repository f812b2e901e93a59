#include "editor/editor_window.h"

#include "core/file_writer.h"
#include "editor/contour_mode.h"
#include "editor/flow_layout.h"
#include "editor/ink_tools.h"
#include "editor/part_presets.h"
#include "editor/qt_chinese.h"
#include "recipe/json.h"
#include "recipe/paths.h"
#include "recipe/store.h"
#include "render/portrait_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QCloseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

QFont interface_font()
{
    const QStringList installed = QFontDatabase::families();
    QFont font;
    for (const QString& family :
         {QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Microsoft YaHei")}) {
        if (installed.contains(family)) {
            font.setFamily(family);
            break;
        }
    }
    // Without any of the three the system's default family stays.
    font.setPixelSize(16);
    return font;
}

// The top bar's buttons of the three views.
const QString EDITOR_VIEW = QStringLiteral("捏脸");
const QString ACTIVITIES_VIEW = QStringLiteral("作品与活动");
const QString GIFTS_VIEW = QStringLiteral("礼物与档案");

// Tints the top bar's button of the view shown, as a category tab is.
void mark_view(QWidget* top_bar, const QString& shown)
{
    for (auto* b : top_bar->findChildren<QAbstractButton*>())
        if (b->text() == EDITOR_VIEW || b->text() == ACTIVITIES_VIEW || b->text() == GIFTS_VIEW)
            tint(b, b->text() == shown ? SELECTED_TINT : NO_TINT);
}

} // namespace

class EditorWindow::Tools final : public ContourHost {
public:
    explicit Tools(EditorWindow& window) : w(window) {}
    LookDocument& document() override { return w.doc_; }
    QString category() const override { return w.category; }
    ToolId tool() const override { return w.state_.edit_tool(); }
    const Brush& brush() const override { return w.brush; }
    bool in_part_space() const override { return w.contour->on; }
    const PortraitView& view() const override { return *w.view; }
    bool drawing() const override { return w.state_.drawing(); }
    void set_drawing(bool drawing) override { w.state_.set_drawing(drawing); }
    const QList<QPointF>& selection_loop() const override { return w.state_.selection_loop(); }
    void set_selection_loop(const QList<QPointF>& loop) override { w.state_.set_selection_loop(loop); }
    void extend_selection_loop(QPointF point) override { w.state_.extend_selection_loop(point); }
    void show_loop() override
    {
        w.view->selection_loop = w.selection_loop;
        w.refresh();
    }
    void say(const QString& text) override { w.feedback->setText(text); }

    EditorState& state() override { return w.state_; }
    void set_tool(ToolId tool) override { w.set_tool(tool); }
    void refresh() override { w.refresh(); }
    void rebuild_panel() override { w.build_panel(); }
    void add_slider(const Param& spec) override { w.add_slider(spec); }
    void choose_group(const QString& key) override { w.choose_group(key); }
    QString part_name() const override { return w.part_name(); }
    QString said() const override { return w.feedback->text(); }
    PartPresets& presets() override { return *w.presets; }
    QList<Mark> seed_edges(const Look& look) override { return w.view->seed_edges(look); }

private:
    EditorWindow& w;
};

EditorWindow::EditorWindow(QWidget* parent)
    : QWidget(parent), tool_context_(std::make_unique<Tools>(*this)),
      strokes(std::make_unique<StrokeTool>(*tool_context_)), loops(std::make_unique<LoopTool>(*tool_context_)),
      nodes(std::make_unique<NodeTool>(*tool_context_))
{
    // The mode reaches the window through the same narrow host as the tools.
    contour = std::make_unique<ContourMode>(*tool_context_);
    setWindowTitle(QStringLiteral("Pinbloom"));
    // Widgets with a style sheet of their own (buttons, the hex field) and
    // the dialogs take the application's font, not the window's, so both
    // get the interface font.
    const QFont font = interface_font();
    QApplication::setFont(font);
    setFont(font);
    // Qt's own dialogs (import, colours) speak the interface's language.
    load_qt_chinese();
    QPalette p = palette();
    p.setColor(QPalette::Window, style::WINDOW);
    setPalette(p);
    setAutoFillBackground(true);

    save_path = data_path(QStringLiteral("oc-look.json"));
    // Saves of the look and of the presets go through one writer, in order.
    files = new FileWriter(this);
    connect(files, &FileWriter::written, this, &EditorWindow::written);
    presets = std::make_unique<PartPresets>(*tool_context_, *files, [this] {
        if (contour->on)
            choose_group(category);
        else
            build_panel();
    });
    swatch_path = data_path(QStringLiteral("hair-swatches.json"));

    load_saved_look();
    build_frame();
    connect(&doc_, &LookDocument::changed, this, [this](LookDocument::Scope scope) {
        if (scope == LookDocument::Scope::Rebuild)
            build_panel();
        else
            refresh();
    });
    view->installEventFilter(this);
    accept_look_drops(view, this);
    build_panel();
    // The window itself holds the focus when it opens, so no control wears
    // the focus mark before the keyboard is used; Tab goes on from here to
    // the top bar. It is no stop of its own in the Tab walk.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
}

EditorWindow::~EditorWindow() = default;

ToolContext& EditorWindow::tool_context()
{
    return *tool_context_;
}

bool EditorWindow::writing() const
{
    return files->busy() || presets->holding_saves() || (actor_panel && actor_panel->writing()) ||
        (gift_panel && gift_panel->writing());
}

void EditorWindow::load_saved_look()
{
    // Anything short of a valid recipe is ignored silently and left on disk,
    // until the first save keeps a copy of it aside.
    const LookFileResult saved = read_saved_look(save_path);
    if (saved.ok)
        doc_.load(recipe_look(saved.recipe));
    else
        saved_file_unreadable_ = QFileInfo::exists(save_path);
    doc_.set_saved(look());
}

void EditorWindow::build_frame()
{
    column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    top_bar = new QWidget;
    top_bar->setObjectName(QStringLiteral("top_bar"));
    auto* bar = new QHBoxLayout(top_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    QLabel* title = label(QStringLiteral("Pinbloom"), style::TITLE_PX);
    QFont title_font = title->font();
    title_font.setBold(true);
    title->setFont(title_font);
    bar->addWidget(title, 1);
    for (auto [text, shown] : {std::pair<QString, std::function<void()>>{EDITOR_VIEW, [this] { show_activities(false); }},
                               {ACTIVITIES_VIEW, [this] { show_activities(true); }},
                               {GIFTS_VIEW, [this] { show_gifts(); }}}) {
        Button* view_button = btn(text, shown);
        choice(view_button);
        bar->addWidget(view_button);
    }
    mark_view(top_bar, EDITOR_VIEW);
    bar->addWidget(btn(QStringLiteral("导入"), [this] { pick_file(QStringLiteral("import")); }));
    bar->addWidget(btn(QStringLiteral("重置"), [this] { reset_look(); }));
    column->addWidget(top_bar);

    editor_layout = new QWidget;
    editor_layout->setObjectName(QStringLiteral("editor_layout"));
    auto* editing = new QHBoxLayout(editor_layout);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(12);

    param_scroll = new QScrollArea;
    param_scroll->setObjectName(QStringLiteral("param_scroll"));
    param_scroll->setMinimumWidth(288);
    param_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thin_scrollbar(param_scroll->verticalScrollBar());
    param_scroll->setWidgetResizable(true);
    param_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes through the controls inside; the area itself shows nothing
    // to focus on.
    param_scroll->setFocusPolicy(Qt::NoFocus);
    auto* param_host = new QWidget;
    param_host->setObjectName(QStringLiteral("params"));
    params = new QVBoxLayout(param_host);
    params->setContentsMargins(0, 0, 10, 0);
    params->setSpacing(7);
    param_scroll->setWidget(param_host);
    // The scroll area's viewport and content share the window's colour.
    param_scroll->viewport()->setAutoFillBackground(false);
    param_host->setAutoFillBackground(false);
    editing->addWidget(param_scroll, 0);

    preview_frame = new QFrame;
    preview_frame->setObjectName(QStringLiteral("preview_frame"));
    preview_frame->setStyleSheet(QStringLiteral(
        "QFrame#preview_frame { background: #e3e9e2; border: 1px solid #d8ded6;"
        " border-radius: 10px; }"));
    auto* frame_box = new QVBoxLayout(preview_frame);
    frame_box->setContentsMargins(8, 8, 8, 8);
    sub = new QWidget;
    sub->setAttribute(Qt::WA_TranslucentBackground);
    auto* sub_box = new QVBoxLayout(sub);
    sub_box->setContentsMargins(0, 0, 0, 0);
    view = new PortraitView;
    view->setAccessibleName(QStringLiteral("预览"));
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->setMinimumSize(400, 330);
    sub_box->addWidget(view);
    frame_box->addWidget(sub);
    // Much ink to build whole is made beside the interface: the portrait
    // shows at once, its ink when it is ready, and a quiet note in the
    // preview's corner when that takes longer than a moment.
    ink_status = new QLabel(QStringLiteral("正在绘制…"), view);
    ink_status->setObjectName(QStringLiteral("ink_status"));
    ink_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette ip = ink_status->palette();
    ip.setColor(QPalette::WindowText, FEEDBACK_COLOR);
    ink_status->setPalette(ip);
    ink_status->adjustSize();
    ink_status->move(12, 8);
    ink_status->hide();
    auto* ink_delay = new QTimer(this);
    ink_delay->setSingleShot(true);
    ink_delay->setInterval(150);
    connect(ink_delay, &QTimer::timeout, this, [this] { ink_status->setVisible(view->ink_pending()); });
    view->ink_beside = true;
    view->ink_pending_changed = [this, ink_delay] {
        if (view->ink_pending()) {
            ink_delay->start();
            return;
        }
        ink_delay->stop();
        ink_status->hide();
    };
    editing->addWidget(preview_frame, 1);
    column->addWidget(editor_layout, 1);

    edit_actions = new QWidget;
    edit_actions->setObjectName(QStringLiteral("edit_actions"));
    auto* actions = new FlowLayout(edit_actions, 8);
    actions->addWidget(btn(QStringLiteral("撤销"), [this] { undo(); }));
    actions->addWidget(btn(QStringLiteral("重做"), [this] { redo(); }));
    actions->addWidget(btn(QStringLiteral("恢复部件"), [this] { reset_part(); }));
    actions->addWidget(btn(QStringLiteral("保存造型"), [this] { save_look(); }));
    actions->addWidget(btn(QStringLiteral("拍照保存"), [this] { pick_file(QStringLiteral("photo")); }));
    actions->addWidget(btn(QStringLiteral("分享参数"), [this] { pick_file(QStringLiteral("share")); }));
    column->addWidget(edit_actions);

    feedback = new QLabel;
    feedback->setWordWrap(true);
    QPalette fp = feedback->palette();
    fp.setColor(QPalette::WindowText, FEEDBACK_COLOR);
    feedback->setPalette(fp);
    feedback->setMinimumHeight(feedback->fontMetrics().height());
    column->addWidget(feedback);

    fit_to_screen();
}

QRect first_geometry(const QRect& available)
{
    // Most of the screen, centred, leaving a margin for the title bar and
    // the desktop's own edges; never larger than the screen, never smaller
    // than the window's least.
    const QSize least = least_size(available);
    const QSize size(std::max(least.width(), std::min(available.width(), available.width() * 92 / 100)),
                     std::max(least.height(), std::min(available.height(), available.height() * 92 / 100)));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    return r;
}

int param_column_width(int window_width)
{
    return std::clamp(window_width * 30 / 100, 288, 620);
}

QSize least_size(const QRect& available)
{
    return QSize(std::min(900, available.width()), std::min(600, available.height()));
}

void EditorWindow::fit_to_screen()
{
    const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown_on)
        return;
    const QRect available = shown_on->availableGeometry();
    setMinimumSize(least_size(available));
    setGeometry(first_geometry(available));
}

void EditorWindow::order_focus()
{
    // As the eye reads: top bar, parameter column, preview, bottom row.
    // Panels rebuilt later would otherwise join the chain at its end.
    QList<QWidget*> chain;
    for (QWidget* part : {top_bar, param_scroll->widget(), static_cast<QWidget*>(view), edit_actions}) {
        if (part->focusPolicy() & Qt::TabFocus)
            chain << part;
        for (QWidget* w : part->findChildren<QWidget*>())
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w;
    }
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void EditorWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!param_scroll)
        return;
    param_scroll->setFixedWidth(param_column_width(width()));
}

Look EditorWindow::get_look() const
{
    return look();
}

bool EditorWindow::set_look(const Look& value)
{
    // Never a look that breaks a rule, whatever the current one is.
    if (const QString why = look_limits::why_not(value); !why.isEmpty()) {
        feedback->setText(why);
        return false;
    }
    doc_.replace(value, LookDocument::Scope::Rebuild);
    show_activities(false);
    return true;
}

bool EditorWindow::wear_gift(const Look& value)
{
    if (const QString why = look_limits::why_not(value); !why.isEmpty()) {
        feedback->setText(why);
        return false;
    }
    // The gifts panel stays as it is: no rebuilt category panel.
    doc_.replace(value, LookDocument::Scope::Refresh);
    return true;
}

void EditorWindow::show_activities(bool on)
{
    // A window given no panel has no such view.
    if (on && !actor_panel && !make_activities_panel)
        return;
    if (gift_panel)
        gift_panel->hide();
    if (on && !actor_panel) {
        actor_panel = make_activities_panel();
        connect(actor_panel, &LookPanel::written, this, &EditorWindow::written);
        column->addWidget(actor_panel, 1);
        actor_panel->setup([this] { return get_look(); }, [this](const Look& l) { return set_look(l); });
    }
    if (actor_panel)
        actor_panel->setVisible(on);
    editor_layout->setVisible(!on);
    edit_actions->setVisible(!on);
    mark_view(top_bar, on ? ACTIVITIES_VIEW : EDITOR_VIEW);
}

void EditorWindow::show_gifts()
{
    if (!gift_panel && !make_gifts_panel)
        return;
    show_activities(false);
    if (!gift_panel) {
        gift_panel = make_gifts_panel();
        connect(gift_panel, &LookPanel::written, this, &EditorWindow::written);
        column->addWidget(gift_panel, 1);
        gift_panel->setup([this] { return get_look(); }, [this](const Look& l) { return wear_gift(l); });
    }
    gift_panel->show_page();
    gift_panel->show();
    editor_layout->hide();
    edit_actions->hide();
    mark_view(top_bar, GIFTS_VIEW);
}

void EditorWindow::save_look()
{
    write_json(save_path, QStringLiteral("已保存造型，重开可恢复"), QStringLiteral("写入失败"));
}

void EditorWindow::write_json(const QString& path, const QString& ok_text, const QString& failed_text)
{
    // Atomic, so a failed write leaves the earlier file whole; a failure to
    // write counts like a failure to open. The copy shares the look's data.
    const Look r = recipe(look());
    feedback->setText(QStringLiteral("正在保存…"));
    const bool saving = path == save_path;
    // A saved look that could not be read at start is copied aside by the
    // write itself, on the writer's thread and in order with it; no copy, no
    // save.
    FileWriter::Write how = saving ? replace_file : write_chosen_file;
    auto kept = std::make_shared<QString>();
    auto copy_failed = std::make_shared<bool>(false);
    auto result = std::make_shared<WriteResult>(WriteResult::Ok);
    if (saving && saved_file_unreadable_)
        how = [kept, copy_failed](const QString& to, const QByteArray& bytes) {
            if (QFileInfo(to).isFile()) {
                *kept = keep_unreadable(to);
                *copy_failed = kept->isEmpty();
                if (*copy_failed)
                    return WriteResult::OpenFailed;
            }
            return replace_file(to, bytes);
        };
    files->write(
        path, [r] { return json_text(r); },
        [this, path, r, saving, kept, copy_failed, result, ok_text, failed_text](bool ok) {
            if (!kept->isEmpty())
                saved_file_unreadable_ = false;
            if (ok && saving) {
                saved_file_unreadable_ = false;
                doc_.set_saved(recipe_look(r));
            }
            if (ok && !kept->isEmpty())
                feedback->setText(ok_text + u'；' + kept_aside_text(QStringLiteral("造型文件"), *kept));
            else if (*copy_failed)
                feedback->setText(QStringLiteral("原来的造型文件无法读取，也无法另存一份，所以没有保存"));
            else
                feedback->setText(ok ? ok_text : write_failure_text(failed_text, path, *result));
        },
        keeping_result(how, result));
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    switch (close_guard_.request(writing(), doc_.unsaved())) {
    case CloseGuard::Answer::WaitForWrites:
        // The process must not end with a save half done or its failure
        // unseen: the window stays until every write has ended.
        event->ignore();
        feedback->setText(QStringLiteral("正在保存，完成后关闭窗口…"));
        return;
    case CloseGuard::Answer::Ask:
        event->ignore();
        ask_before_close();
        return;
    case CloseGuard::Answer::Close: QWidget::closeEvent(event); return;
    }
}

QString EditorWindow::import_held() const
{
    if (close_guard_.asking())
        return QStringLiteral("请先回答关闭前是否保存，这个文件没有导入");
    if (close_guard_.closing())
        return QStringLiteral("窗口正在关闭，这个文件没有导入");
    return QString();
}

void EditorWindow::written(bool ok)
{
    if (close_guard_.written(ok, writing()))
        close();
}

namespace {

// The one question about unsaved changes, for a close and for a logout.
struct CloseQuestion {
    QMessageBox* box;
    QAbstractButton* save;
    QAbstractButton* discard;
};

CloseQuestion close_question(QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Pinbloom"),
                                QStringLiteral("当前造型还没有保存，关闭前要保存吗？"), QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("close_question"));
    box->setInformativeText(QStringLiteral("不保存的话，这次的修改会丢失。"));
    QPushButton* save = box->addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box->addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(save);
    box->setEscapeButton(keep);
    return {box, save, discard};
}

} // namespace

void EditorWindow::ask_before_close()
{
    if (findChild<QMessageBox*>(QStringLiteral("close_question")))
        return;
    const CloseQuestion question = close_question(this);
    QMessageBox* box = question.box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    // However the question goes away ("取消", Esc, after an answer), the
    // look is no longer held for it.
    connect(box, &QDialog::finished, this, [this] { close_guard_.answered(); });
    connect(box, &QMessageBox::buttonClicked, this,
            [this, save = question.save, discard = question.discard](QAbstractButton* pressed) {
                if (pressed == save) {
                    close_guard_.close_after_save();
                    save_look();
                } else if (pressed == discard) {
                    close_guard_.discard();
                    close();
                }
            });
    box->open();
}

void EditorWindow::wait_for_writes()
{
    // The writes end on the writer's thread and are told here as events.
    while (writing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void EditorWindow::commit_before_logout(LogoutSession& session)
{
    // The session may end the process as soon as this returns.
    wait_for_writes();
    if (!close_guard_.would_ask(doc_.unsaved()) || !session.allows_interaction())
        return;
    // A close's question still open gives way to this one, which the
    // session waits for.
    if (auto* open = findChild<QMessageBox*>(QStringLiteral("close_question"))) {
        open->setObjectName(QString());
        open->reject();
    }
    const CloseQuestion question = close_question(this);
    const std::unique_ptr<QMessageBox> box(question.box);
    close_guard_.ask();
    box->exec();
    close_guard_.answered();
    QAbstractButton* const pressed = box->clickedButton();
    session.release();
    if (pressed == question.save) {
        save_look();
        wait_for_writes();
        // Not saved: the message is in the label, and the session stays.
        if (doc_.unsaved())
            session.cancel();
    } else if (pressed == question.discard) {
        close_guard_.discard();
    } else {
        session.cancel();
    }
}

QImage EditorWindow::preview_image()
{
    return view->preview_image();
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view)
        return QWidget::eventFilter(watched, event);
    Pointer kind;
    switch (event->type()) {
    // The second press of a double click is still a press to every tool.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: kind = Pointer::Press; break;
    case QEvent::MouseMove: kind = Pointer::Move; break;
    case QEvent::MouseButtonRelease: kind = Pointer::Release; break;
    default: return QWidget::eventFilter(watched, event);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    on_draw_input(kind, mouse->position(), mouse->button());
    return true;
}

void EditorWindow::on_draw_input(Pointer kind, QPointF pos, Qt::MouseButton button)
{
    // The first step that applies takes the event.
    // 1. The outline tab of the custom contour mode takes everything. A
    //    waiting eyedropper keeps waiting.
    if (contour->on && contour->tab == QStringLiteral("轮廓")) {
        contour->on_input(kind, pos, button);
        return;
    }
    // 2. The eyedropper takes only the left press; the rest goes on to the tool.
    if (state_.sampling_hair() && kind == Pointer::Press && button == Qt::LeftButton) {
        sample_preview(pos);
        return;
    }
    // 3. The local contour tools, 4. "控制点", 5. "选择" takes nothing,
    // 6. the drawing tools.
    switch (tools::of(state_.edit_tool()).takes) {
    case tools::Takes::Loop: loops->on_input(kind, pos, button); break;
    case tools::Takes::Node: nodes->on_input(kind, pos, button); break;
    case tools::Takes::Stroke: strokes->on_input(kind, pos, button); break;
    case tools::Takes::None:
    case tools::Takes::Action: break;
    }
}
