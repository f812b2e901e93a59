/*
 * A panel that shows its title, held at the top by a stretch, and keeps the reader and writer
 * handed to setup.
 */
#include "editor/look_panel.h"

#include "editor/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

PendingPanel::PendingPanel(const QString& kind, const QString& title, QWidget* parent)
    : LookPanel(parent)
{
    setObjectName(kind);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 8, 0, 0);
    box->addWidget(label(title, 19));
    box->addStretch(1);
}

void PendingPanel::setup(LookReader reader, LookWriter writer)
{
    reader_ = std::move(reader);
    writer_ = std::move(writer);
}
