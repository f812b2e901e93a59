#pragma once

#include "activities/activities_store.h"
#include "editor/look_panel.h"
#include "recipe/look.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class FigurePainter;
class FigureSurface;
class FlowLayout;
class PortraitRenderer;
class QBoxLayout;
class QEvent;
class QLabel;
class QLayout;
class QPainter;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// A figure or a sticker on the photo stage. A sticker has a key; a figure
// has a look.
struct CastItem {
    Look look;
    QString sticker;
    QPointF pos;
    double scale = 0.54;
    bool is_sticker() const { return !sticker.isEmpty(); }
    // The item's picture at its size on the stage, kept across page rebuilds
    // so a new selection does not render every figure again.
    std::shared_ptr<QImage> picture = std::make_shared<QImage>();
};

// A sticker key and its label, or a backdrop name and its colour.
struct Named {
    QString key;
    QString text;
};

// A directed relation record {"kind", "line"}.
struct RelationRecord {
    QString kind;
    QString line;
};

// The activities panel: the gallery of saved looks, the meeting room, the
// photo stage and the merge board, over its own store "activities.json".
// The state is public under the names the pages share, for the pages and the
// tests alike.
class ActivitiesPanel : public LookPanel {
    Q_OBJECT
public:
    explicit ActivitiesPanel(QWidget* parent = nullptr);
    ~ActivitiesPanel() override;

    void setup(LookReader reader, LookWriter writer) override;

    static const QStringList TABS;
    static const std::array<QPointF, 2> ROOM_START;
    static const QList<Named> STICKERS;    // key, label
    static const QList<Named> BACKGROUNDS; // name, colour
    static const std::array<int, 25> START;
    // The token picture of a level.
    static QString token(int level);

    QString storage_path;
    LookReader get_look;
    LookWriter set_look;
    QList<GalleryEntry> book;
    QJsonObject meetings;
    QJsonObject relations;
    qint64 best = 0;
    QList<int> board;
    qint64 score = 0;
    int active = 0;
    QString partner;
    QString direction = QStringLiteral("out");
    std::array<QPointF, 2> room_points = ROOM_START;
    bool touching = false;
    QList<CastItem> cast;
    int selected = -1;
    QString backdrop = QStringLiteral("画纸");
    QString message;
    int dragging = -1;
    QPointF drag_offset;
    QPointer<FigureSurface> area;
    QPointer<QLabel> status;

    // The store.
    void _load_data();
    bool _save_data();

    // The page frame and the small builders every page uses.
    void _page(int index);
    void _say(const QString& text);
    QWidget* _portrait(const Look& look, std::shared_ptr<QImage> kept = {});
    QImage _icon(const QString& key);
    QPushButton* _button(QLayout* parent, const QString& title, std::function<void()> action);
    FlowLayout* _row();
    QLabel* _label(QLayout* parent, const QString& text);
    // Gives a text field or an option list the panel's look.
    static void style_field(QWidget* field);

    // The gallery.
    void _gallery();
    void _save_look(const QString& typed);
    void _remove_look(const QString& id);
    // Entries whose thumbnails are still on their way.
    int thumbnails_pending() const { return int(thumbnails_asked_.size()); }
    // Figures of the page shown whose pictures are still to be drawn.
    int figures_pending() const;

    // The meeting room and the figure surface it shares with the stage.
    void _room();
    RelationRecord _tie() const;
    void _save_relation(const QString& kind, const QString& line);
    void _meet();
    void _room_draw(QPainter& painter, QSize size);
    FigureSurface* _surface(int min_height);
    void _arrange();
    bool _stage_input(QEvent* event);
    // The greeting spoken for a record: its line, else its kind's default.
    static QString greeting(const RelationRecord& record);
    static QString symbol(const QString& kind);

    // The photo stage.
    void _add_cast(const Look& look);
    void _add_sticker(const QString& key);
    QWidget* _stage_item(const CastItem& item);
    void _stage();
    void _export_stage();
    // Exports started and not yet reported.
    int exports_running() const { return exports_running_; }

    // The merge board.
    void _board_ui();
    void _merge(int index);
    // Uniform numbers in [0, 1) for the refills.
    std::function<double()> random;

    // Where the speech bubble goes on a surface `size` pixels large, for a
    // speaker centred at `c` and a text `text_width` pixels wide.
    static QRectF bubble_rect(QPointF c, QSize size, qreal text_width);

    // New ids for gallery entries.
    std::function<quint64()> new_id;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* body_ = nullptr; // the page's children, top to bottom
    QScrollArea* scroll_ = nullptr;
    // Kept so that a first save after an unreadable store keeps a copy of it.
    bool unreadable_store_ = false;
    // Renders the figures, the thumbnails and the exported figures beside
    // the interface; its artwork caches serve every look it is handed.
    FigurePainter* painter_ = nullptr;
    int exports_running_ = 0;
    struct StageShot;
    void export_step(const std::shared_ptr<StageShot>& shot);
    void finish_export(const QString& path);
    // Thumbnails by entry id, rendered once and kept: an entry's look never
    // changes under its id. A page opens at once and the missing ones
    // follow into the labels of the page shown.
    QHash<QString, QPixmap> thumbnails_;
    QSet<QString> thumbnails_asked_;
    QHash<QString, QPointer<QLabel>> thumbnail_labels_;
    void ask_thumbnail(const GalleryEntry& entry);
    QHash<QString, QImage> icons_;
};
