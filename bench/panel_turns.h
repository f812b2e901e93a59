#pragma once

// What the side panels' benches share: the longest the interface thread is
// held by an action, until the panel has settled, and the soft ink-heavy
// look the window is tried with.
#include "recipe/look.h"
#include "recipe/mark.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

// 1000 mirrored brush marks of 98 points on the face, radius 18, feather 80:
// little text, but seconds of soft dabs when drawn whole.
inline Look soft_heavy_look()
{
    QRandomGenerator rng(31);
    QList<Mark> marks;
    for (int i = 0; i < 1000; ++i) {
        Mark m;
        m.set_tool(QStringLiteral("画笔"));
        m.set_color(QStringLiteral("#e686a3ff"));
        m.set_radius(18);
        m.set_feather(80);
        m.set_mosaic(1);
        m.set_mirror(true);
        QList<QPointF> points;
        QPointF at(rng.bounded(400), rng.bounded(330));
        for (int p = 0; p < 98; ++p) {
            at += QPointF(rng.bounded(7) - 3, rng.bounded(7) - 3);
            at = QPointF(std::clamp(at.x(), 0.0, 400.0), std::clamp(at.y(), 0.0, 330.0));
            points << at;
        }
        m.set_points(points);
        marks << m;
    }
    Look look;
    look.set_marks(QStringLiteral("face"), marks);
    return look;
}

// The longest stretch the event loop is held, in ms, from `action` (posted
// to the loop, so its own turn counts) until `settled()` holds and the loop
// has then been free for `quiet_ms` on end. A timer of no interval fires
// whenever the loop is free: the gaps between its shots are the stretches
// the interface thread was busy.
inline double longest_turn(const std::function<void()>& action, const std::function<bool()>& settled = {},
                           int quiet_ms = 150)
{
    double longest = 0;
    QElapsedTimer gap;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    bool done = false;
    QTimer::singleShot(0, [&] {
        action();
        done = true;
    });
    gap.start();
    tick.start(0);
    QElapsedTimer quiet, all;
    quiet.start();
    all.start();
    while (all.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done || (settled && !settled()))
            quiet.restart();
        else if (quiet.elapsed() >= quiet_ms)
            break;
    }
    tick.stop();
    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return longest;
}

// One action's longest turn, the first time and the best of `warm` more.
struct Turns {
    double first = 0, warm = 1e300;
};

inline Turns turns_of(int warm, const std::function<void()>& action, const std::function<bool()>& settled = {},
                      const std::function<void()>& between = {})
{
    Turns t;
    t.first = longest_turn(action, settled);
    for (int i = 0; i < warm; ++i) {
        if (between)
            longest_turn(between, settled);
        t.warm = std::min(t.warm, longest_turn(action, settled));
    }
    return t;
}

// Within one 60 Hz frame.
constexpr double FRAME_MS = 1000.0 / 60.0;

inline void print_turns(const char* what, const Turns& t)
{
    std::printf("  %-44s first %8.1f ms  warm %8.1f ms  %s\n", what, t.first, t.warm,
                std::max(t.first, t.warm) <= FRAME_MS ? "(within a frame)" : "(over a frame)");
    std::fflush(stdout);
}
