#pragma once

#include "editor/widgets.h"
#include "gifts/profiles_model.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <memory>

class PagePortraits;
class PeopleGrid;
class QBoxLayout;
class QScrollArea;

// The "角色档案" page: draws a ProfilesModel into the panel's body and hands
// every press to it, then asks the panel for a rebuild.
class ProfilesPage {
public:
    ProfilesPage(ProfilesModel& model, PagePortraits& portraits, std::function<void()> rebuild);
    ~ProfilesPage();

    // Appends the page's controls to `body`, which scrolls in `scroll`.
    void build(QBoxLayout* body, QScrollArea* scroll);
    // Faces of the list shown that wait for their turn to be drawn.
    int faces_waiting() const;

private:
    void sheet(QBoxLayout* body, const Person& who);
    void friends(QBoxLayout* body, const People& people, QScrollArea* scroll);
    void tie_detail(QBoxLayout* body, const Person& source, const Person& target);
    // A character's face for its button in the list, head and shoulders:
    // the one drawn before, or a null icon while it is drawn beside the
    // interface thread, a few faces at a time.
    QIcon face(const Person& who);
    void draw_waiting_faces();

    ProfilesModel& model_;
    PagePortraits& portraits_;
    std::function<void()> rebuild_;
    // Faces by look, drawn for this pixel ratio; kept for the run.
    QHash<Look, QIcon> faces_;
    qreal faces_dpr_ = 0;
    // The list of the page shown, the faces it waits for and how many are
    // being drawn.
    QPointer<PeopleGrid> people_;
    QList<Person> waiting_faces_;
    // The character list's names, the same through most rebuilds.
    KeptChoices characters_;
    int drawing_faces_ = 0;
    bool faces_asked_ = false;
};
