#pragma once

#include <QObject>
#include <memory>

class PageKit;
class PhotoStage;
struct CastItem;

// The photo stage page "场景合影": adding figures and stickers, the
// backdrops, the stage with the selected item ringed, its size slider, and
// "导出合影 PNG", whose picture is made and written beside the interface.
class StagePage : public QObject {
    Q_OBJECT
public:
    StagePage(PageKit& kit, PhotoStage& stage);

    // Fills the kit's body.
    void build();
    // Exports started and not yet reported.
    int exports_running() const { return exports_running_; }

signals:
    // An export has been reported, with whether its picture was written.
    void exported(bool ok);

private:
    PageKit& kit_;
    PhotoStage& stage_;
    int exports_running_ = 0;
    struct StageShot;
    QWidget* item_widget(const CastItem& item);
    void arrange();
    void export_stage();
    void export_step(const std::shared_ptr<StageShot>& shot);
    void finish_export(const QString& path);
};
