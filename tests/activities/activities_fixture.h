#pragma once

#include "../editor/editor_fixture.h"

#include "activities/activities.h"
#include "activities/figure_surface.h"
#include "activities/gallery.h"
#include "activities/meeting_room.h"
#include "activities/merge_board.h"
#include "activities/panel_store.h"
#include "activities/photo_stage.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointingDevice>
#include <memory>

// Waits until the panel's store is read in and its page built from it.
inline bool store_read_in(QWidget* panel)
{
    auto* activities = qobject_cast<ActivitiesPanel*>(panel);
    return activities && QTest::qWaitFor([activities] { return !activities->loading(); }, 20000);
}

// A panel over the test's private data folder, with a look reader that
// returns `current` and a look writer that records what it was handed.
struct PanelFixture {
    DataDir data;
    Look current;
    QList<Look> written;
    std::unique_ptr<ActivitiesPanel> panel;

    QString store() const { return data.path(u"activities.json"_s); }

    ActivitiesPanel& open()
    {
        panel = std::make_unique<ActivitiesPanel>();
        panel->resize(1000, 720);
        panel->setup([this] { return current; }, [this](const Look& l) { written.append(l); return true; });
        // The store is read beside the interface; its pages follow.
        if (!store_read_in(panel.get()))
            QTest::qFail("the store was never read in", __FILE__, __LINE__);
        return *panel;
    }
    // Opens the panel on screen, for events that go through the window.
    ActivitiesPanel& show()
    {
        open();
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel.get()))
            qWarning("panel not exposed");
        settle();
        return *panel;
    }
    // Lets replaced pages go and queued rebuilds run.
    static void settle_events()
    {
        // A rebuild queued by one event shows its widgets on the next turn.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The same, once the store's writes, which run beside the interface,
    // have landed and been answered.
    void settle() const
    {
        if (panel)
            QTRY_VERIFY_WITH_TIMEOUT(!panel->writing(), 20000);
        settle_events();
    }

    // Saves the current look under `name` with the gallery's own button.
    void save_as(const Look& look, const QString& name)
    {
        current = look;
        auto* field = panel->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setText(name);
        QVERIFY(press(panel.get(), u"保存当前造型"_s));
        settle();
    }

    // Makes the next save fail: the store's temporary file cannot be created.
    void block_saves() const { QVERIFY(QDir(data.dir.path()).mkpath(u"activities.json.tmp"_s)); }
    void allow_saves() const { QVERIFY(QDir(data.path(u"activities.json.tmp"_s)).removeRecursively()); }

    // The feedback line of the page shown (those of replaced pages are
    // hidden until they go).
    QString status() const
    {
        for (QLabel* l : panel->findChildren<QLabel*>(u"status"_s))
            if (!l->testAttribute(Qt::WA_WState_ExplicitShowHide) || !l->isHidden())
                return l->text();
        return QString();
    }
};

// The index-th button with this text (rows repeat their buttons).
inline QAbstractButton* nth_button(QWidget* root, const QString& text, int index)
{
    PanelFixture::settle_events();
    int seen = 0;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisibleTo(root) && seen++ == index)
            return b;
    return nullptr;
}

inline Look look_with(const char* key, const char* value)
{
    Look look;
    look.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return look;
}

// Mouse events sent straight to the surface, in surface pixels.
inline void mouse(QWidget* surface, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, surface->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &event);
}

// A press, motions along the way and a release, by mouse or by touch.
inline void drag(QWidget* surface, const QList<QPointF>& path, bool touch)
{
    static QPointingDevice* screen = QTest::createTouchDevice();
    if (touch) {
        QTest::touchEvent(surface, screen).press(0, path.first().toPoint(), surface);
        for (qsizetype i = 1; i < path.size(); ++i)
            QTest::touchEvent(surface, screen).move(0, path[i].toPoint(), surface);
        QTest::touchEvent(surface, screen).release(0, path.last().toPoint(), surface);
        return;
    }
    mouse(surface, QEvent::MouseButtonPress, path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
        mouse(surface, QEvent::MouseMove, path[i]);
    mouse(surface, QEvent::MouseButtonRelease, path.last());
}

// Where a normalised point lies on the surface, in pixels.
inline QPointF at(const QWidget* surface, QPointF unit)
{
    return QPointF(unit.x() * surface->width(), unit.y() * surface->height());
}
