#pragma once

#include "editor/look_panel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class BoardPage;
class FigurePainter;
class Gallery;
class GalleryPage;
class MeetingRoom;
class MergeBoard;
class PageKit;
class PanelStore;
class PhotoStage;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RoomPage;
class StagePage;

// The activities panel: the gallery of saved looks, the meeting room, the
// photo stage and the merge board, over its own store "activities.json".
// Each page is a model without widgets (`gallery()`, `room()`, `stage()`,
// `board()`) and a page that draws it; the panel is the frame around them:
// the tab row, the page shown and the feedback line under it.
class ActivitiesPanel : public LookPanel {
    Q_OBJECT
public:
    explicit ActivitiesPanel(QWidget* parent = nullptr);
    ~ActivitiesPanel() override;

    void setup(LookReader reader, LookWriter writer) override;

    static const QStringList TABS;

    Gallery& gallery() { return *gallery_; }
    MeetingRoom& room() { return *room_; }
    PhotoStage& stage() { return *stage_; }
    MergeBoard& board() { return *board_; }
    PanelStore& store() { return *store_; }

    // Shows the page of this index of TABS, built afresh.
    void open_page(int index);
    int active() const;
    // The feedback line's text.
    QString message() const;
    void say(const QString& text);
    // The figure held by a drag on the room or the stage, -1 for none.
    int dragging() const;

    // Entries whose thumbnails are still on their way.
    int thumbnails_pending() const;
    // Figures of the page shown whose pictures are still to be drawn.
    int figures_pending() const;
    // Exports started and not yet reported.
    int exports_running() const;
    // Store writes and group photos on their way.
    bool writing() const override;
    // True while the store is still being read, beside the interface: the
    // pages show "正在读取…" in their place until `loaded`.
    bool loading() const;

signals:
    // The store is in and the page shown is built from it.
    void loaded();

public:

    // Uniform numbers in [0, 1) for the board's refills.
    std::function<double()> random;
    // New ids for gallery entries.
    std::function<quint64()> new_id;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* body_ = nullptr; // the page's children, top to bottom
    QScrollArea* scroll_ = nullptr;
    // Above and below the scrolled page: the tab row and the feedback line.
    QVBoxLayout* header_ = nullptr;
    QVBoxLayout* footer_ = nullptr;
    QList<QPushButton*> tab_buttons_;
    QLabel* status_ = nullptr;
    // Renders the figures, the thumbnails and the exported figures beside
    // the interface; its artwork caches serve every look it is handed.
    FigurePainter* painter_ = nullptr;
    PanelStore* store_ = nullptr;
    std::unique_ptr<Gallery> gallery_;
    std::unique_ptr<MeetingRoom> room_;
    std::unique_ptr<PhotoStage> stage_;
    std::unique_ptr<MergeBoard> board_;
    PageKit* kit_ = nullptr;
    GalleryPage* gallery_page_ = nullptr;
    RoomPage* room_page_ = nullptr;
    StagePage* stage_page_ = nullptr;
    BoardPage* board_page_ = nullptr;
};
