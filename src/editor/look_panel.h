#pragma once

#include "core/look_access.h"

#include <QWidget>

// What the editor needs of the activities and gifts panels. The editor
// creates each one the first time it is opened and keeps it for the run.
class LookPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Called once, right after the panel was created.
    virtual void setup(LookReader reader, LookWriter writer) = 0;
    // Rebuilds the current page from the look and the store. The editor
    // calls it every time it shows the gifts panel.
    virtual void show_page() {}
    // True while writes of the panel's store are on their way: the window
    // does not close before they have ended.
    virtual bool writing() const { return false; }

signals:
    // After each write of the panel's store, with whether it was written.
    void written(bool ok);
};
