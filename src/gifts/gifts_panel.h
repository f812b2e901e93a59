#pragma once

#include "editor/look_panel.h"
#include "gifts/gifts_model.h"
#include "gifts/gifts_store.h"
#include "gifts/page_controls.h"
#include "gifts/profiles.h"
#include "gifts/profiles_model.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>

class QBoxLayout;
class QScrollArea;
class QTimer;

// The gifts panel: timed gifts, crafting and try-on on "礼物", character
// sheets and relationships on "角色档案". Each page's state and rules are a
// model over the one store, "oc-gifts-profiles.json"; the panel draws the
// page shown, hands presses to its model and rebuilds.
class GiftsPanel : public LookPanel {
    Q_OBJECT
public:
    explicit GiftsPanel(QWidget* parent = nullptr);
    ~GiftsPanel() override;

    // The wall clock in whole Unix seconds; tests replace it.
    std::function<qint64()> clock;

    void setup(LookReader reader, LookWriter writer) override;
    void show_page() override;
    void show_page(const QString& title);

    GiftsModel& gifts_model() { return gifts_; }
    ProfilesModel& profiles_model() { return profiles_; }
    // The tab shown: "礼物" or "角色档案".
    const QString& page() const { return page_; }
    // What the page shown says under its controls.
    const QString& message() const;
    // True while a save of the store is still being written.
    bool saving() const { return store_.busy(); }
    bool writing() const override { return store_.busy(); }
    // Pictures asked for and not yet in.
    int pictures_pending() const { return portraits_.pending() + profiles_page_.faces_waiting(); }
    // The claim button of the gifts page; null on the other page.
    QPushButton* claim_button() const { return claim_button_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Brings the claim button up to date with the clock; runs on a timer
    // while the panel is visible.
    void update_countdown();
    void clear_messages();
    // Keeps the tab row and the page to the centred page column.
    void centre();
    double portrait_scale() const;

    // The parts of `show_page`, in its order.
    struct FocusedButton {
        QString text; // empty when no button of the panel had focus
        int rank = 0; // among the buttons of that text
    };
    FocusedButton take_focus();
    void clear_frame();
    void build_tabs();
    QScrollArea* build_body();
    void give_focus_back(const FocusedButton& focused);

    void gifts_page(QBoxLayout* body);
    void cards(QBoxLayout* body);

    GiftsStore store_;
    GiftsModel gifts_{store_};
    ProfilesModel profiles_;
    QString page_ = QStringLiteral("礼物");

    QBoxLayout* frame_ = nullptr;
    QPointer<QScrollArea> scroll_;
    // The tab row, which stands above the scroll area, and the page inside
    // it both keep to the page column.
    QPointer<QLayout> tabs_;
    QPointer<QPushButton> claim_button_;
    QTimer* ticker_ = nullptr;
    PagePortraits portraits_;
    ProfilesPage profiles_page_;
};
