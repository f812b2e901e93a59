#pragma once

#include "gifts/profiles_model.h"

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <memory>

class KeptViews;
class PeopleGrid;
class PortraitRenderer;
class QBoxLayout;
class QScrollArea;

// The "角色档案" page: draws a ProfilesModel into the panel's body and hands
// every press to it, then asks the panel for a rebuild.
class ProfilesPage {
public:
    ProfilesPage(ProfilesModel& model, KeptViews& views, std::function<void()> rebuild);
    ~ProfilesPage();

    // Appends the page's controls to `body`, which scrolls in `scroll`.
    void build(QBoxLayout* body, QScrollArea* scroll);

private:
    void sheet(QBoxLayout* body, const Person& who);
    void friends(QBoxLayout* body, const People& people, QScrollArea* scroll);
    void tie_detail(QBoxLayout* body, const Person& source, const Person& target);
    // A character's face for its button in the list, head and shoulders:
    // the one drawn before, or a null icon while it is drawn, a few faces
    // at a time between turns of the event loop.
    QIcon face(const Person& who);
    QIcon draw_face(const Person& who);
    void draw_waiting_faces();

    ProfilesModel& model_;
    KeptViews& views_;
    std::function<void()> rebuild_;
    // Faces by a hash of the look's text and the pixel ratio they were drawn
    // for; kept for the run.
    std::unique_ptr<PortraitRenderer> face_renderer_;
    QHash<QByteArray, QIcon> faces_;
    // The hash of each character's look as last seen, so that a look kept
    // as it was (shared, so compared at once) is not written out again.
    QHash<QString, std::pair<Look, QByteArray>> look_hashes_;
    // The list of the page shown, and the faces it waits for.
    QPointer<PeopleGrid> people_;
    QList<Person> waiting_faces_;
    bool drawing_faces_ = false;
};
