#include "activities/activities.h"

#include "activities/board_page.h"
#include "activities/figure_surface.h"
#include "activities/gallery.h"
#include "activities/gallery_page.h"
#include "activities/meeting_room.h"
#include "activities/merge_board.h"
#include "activities/page_kit.h"
#include "activities/panel_store.h"
#include "activities/panel_widgets.h"
#include "activities/photo_stage.h"
#include "activities/room_page.h"
#include "activities/stage_page.h"
#include "editor/flow_layout.h"
#include "editor/widgets.h"
#include "recipe/paths.h"
#include "recipe/store.h"

#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QStringList ActivitiesPanel::TABS = {u"作品册"_s, u"伙伴碰面"_s, u"场景合影"_s, u"合成棋盘"_s};

ActivitiesPanel::ActivitiesPanel(QWidget* parent)
    : LookPanel(parent), painter_(new FigurePainter(this)),
      store_(new PanelStore(data_path(u"activities.json"_s), this))
{
    setObjectName(u"activities"_s);
    new_id = [] { return QRandomGenerator::system()->generate64(); };
    random = [] { return QRandomGenerator::global()->generateDouble(); };
    gallery_ = std::make_unique<Gallery>(*store_);
    gallery_->new_id = [this] { return new_id(); };
    room_ = std::make_unique<MeetingRoom>(*store_);
    stage_ = std::make_unique<PhotoStage>();
    board_ = std::make_unique<MergeBoard>(*store_);
    board_->random = [this] { return random(); };
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    // The tab row and the feedback line stay in place; only the page
    // between them scrolls, however long the gallery.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 0);
    outer->setSpacing(10);
    header_ = new QVBoxLayout;
    outer->addLayout(header_);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the controls inside; the area shows nothing to focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setObjectName(u"activities_body"_s);
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 10, 0);
    body_->setSpacing(10);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll_, 1);
    footer_ = new QVBoxLayout;
    outer->addLayout(footer_);

    kit_ = new PageKit(this, scroll_, body_, painter_);
    kit_->open = [this](int index) { open_page(index); };

    auto* tab_row = new QWidget;
    tab_row->setAccessibleName(u"作品与活动"_s);
    tab_list(tab_row);
    auto* tabs = new FlowLayout(tab_row, 8);
    for (int i = 0; i < TABS.size(); ++i) {
        QPushButton* b = kit_->button(tabs, TABS[i], [this, i] {
            kit_->message.clear();
            open_page(i);
        });
        choice(b, true);
        tab_buttons_.append(b);
    }
    header_->addWidget(tab_row);
    // Two lines kept for it, however long or short the message: the page
    // above (the room's figures) never moves; a longer one is cut with "…"
    // and read out whole.
    status_ = new ElidedLabel(QString(), 2);
    QPalette ink = status_->palette();
    ink.setColor(QPalette::WindowText, style::TEXT);
    status_->setPalette(ink);
    status_->setFixedHeight(2 * status_->fontMetrics().lineSpacing());
    footer_->addWidget(status_);
    status_->setObjectName(u"status"_s);
    gallery_page_ = new GalleryPage(*kit_, *gallery_, *room_, *stage_);
    room_page_ = new RoomPage(*kit_, *room_, *gallery_);
    stage_page_ = new StagePage(*kit_, *stage_);
    // A close waits for the group photos being written as for the store.
    connect(stage_page_, &StagePage::exported, this, &LookPanel::written);
    board_page_ = new BoardPage(*kit_, *board_);
}

ActivitiesPanel::~ActivitiesPanel() = default;

void ActivitiesPanel::resizeEvent(QResizeEvent* event)
{
    LookPanel::resizeEvent(event);
    // The scroll area spans the panel, so its body centres in the panel,
    // and the tab row and feedback line keep to the same column.
    centre_in_page(body_, width(), 10);
    centre_in_page(header_, width(), 10);
    centre_in_page(footer_, width(), 10);
}

void ActivitiesPanel::setup(LookReader reader, LookWriter writer)
{
    kit_->get_look = std::move(reader);
    kit_->set_look = std::move(writer);
    // A large store takes a while to read; the panel is there at once, its
    // pages wait for the store, and nothing can change it before it is in.
    connect(store_, &PanelStore::written, this, &LookPanel::written);
    connect(store_, &PanelStore::kept_aside, this,
            [this](const QString& copy) { say(kept_aside_text(u"作品册文件"_s, copy)); });
    connect(store_, &PanelStore::loaded, this, [this](bool ok) {
        if (!ok)
            kit_->message = u"作品册文件无法读取。"_s;
        open_page(kit_->active);
        emit loaded();
    });
    store_->load_beside();
    open_page(0);
}

void ActivitiesPanel::open_page(int index)
{
    kit_->active = index;
    kit_->page_name = TABS.value(index);
    kit_->clear();
    while (QLayoutItem* item = body_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A button may be the one whose press asked for this rebuild.
            w->deleteLater();
        }
        delete item;
    }

    for (int i = 0; i < tab_buttons_.size(); ++i) {
        tab_buttons_[i]->setEnabled(i != index);
        mark_chosen(tab_buttons_[i], i == index);
    }

    if (store_->loading()) {
        // Every page reads or changes the store; none is built before it is in.
        QLabel* waiting = kit_->label(body_, u"正在读取…"_s);
        waiting->setObjectName(u"loading"_s);
        index = -1;
    }
    switch (index) {
    case 0: gallery_page_->build(); break;
    case 1: room_page_->build(); break;
    case 2: stage_page_->build(); break;
    case 3: board_page_->build(); break;
    default: break;
    }

    status_->setText(kit_->message);
    kit_->set_status(status_);
    if (!kit_->area())
        body_->addStretch(1);
}

int ActivitiesPanel::active() const
{
    return kit_->active;
}

QString ActivitiesPanel::message() const
{
    return kit_->message;
}

void ActivitiesPanel::say(const QString& text)
{
    kit_->say(text);
}

int ActivitiesPanel::dragging() const
{
    return kit_->drag.held();
}

int ActivitiesPanel::thumbnails_pending() const
{
    return gallery_page_->thumbnails_pending();
}

int ActivitiesPanel::figures_pending() const
{
    return painter_->pending();
}

int ActivitiesPanel::exports_running() const
{
    return stage_page_->exports_running();
}

bool ActivitiesPanel::writing() const
{
    return store_->writing() || exports_running() > 0;
}

bool ActivitiesPanel::loading() const
{
    return store_->loading();
}
