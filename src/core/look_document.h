#pragma once

#include "core/look_limits.h"
#include "recipe/look.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The look being edited and its history, apart from every widget. It is the
// one place the look changes: each change goes through an operation here,
// which records history where the operation calls for it, keeps the look
// within the limits the editor holds it to (look_limits.h), and then tells
// the views once through `changed`, whose scope says whether a repaint is
// enough or the category panel must be built again.
//
// History entries are copies of the copy-on-write look, so an entry after a
// slider step shares everything but the key it changed.
class LookDocument : public QObject {
    Q_OBJECT
public:
    enum class Scope {
        Refresh, // repaint and update the panel's highlights (a slider keeps its drag)
        Rebuild, // build the category panel again (undo, redo, resets, whole new looks)
    };
    static constexpr int MAX_HISTORY = 32;

    explicit LookDocument(QObject* parent = nullptr) : QObject(parent) {}

    const Look& look() const { return look_; }
    // Earlier looks, oldest first, and undone ones, the most recent last.
    const QList<Look>& history() const { return history_; }
    const QList<Look>& redo_history() const { return redo_history_; }

    // Start-up and fixtures: the look without history or signal.
    void load(const Look& look);
    // Both histories emptied, the look kept.
    void clear_history()
    {
        history_.clear();
        redo_history_.clear();
    }
    // Records the look as it is now before a change that follows in steps
    // (a drag, a slider gesture); empties the redo history. No signal.
    void remember();
    // Stores a value without recording history; a new variant of a layer
    // drops that layer's custom outline, keeping its painted marks.
    void set_value(const QString& key, const QJsonValue& value);
    // `remember`, then `set_value`.
    void change(const QString& key, const QJsonValue& value);
    // A change in place without history: a growing stroke, a dragged point,
    // the steps after `remember`.
    void edit(const std::function<void(Look&)>& step, Scope scope = Scope::Refresh);
    // A one-shot change with one history entry. Kept unless it takes a look
    // within the limits past one of them; then the look stays as it was
    // (the redo history too), `why` tells which limit, and false.
    bool apply(const std::function<void(Look&)>& step, Scope scope = Scope::Refresh, QString* why = nullptr);
    // The whole look replaced, with one history entry; a look the editor
    // may not hold is refused as `apply` refuses.
    bool replace(const Look& look, Scope scope, QString* why = nullptr);
    bool undo();
    bool redo();
    // "恢复部件" for `category`; "重置" for the whole look.
    void reset_part(const QString& category);
    void reset_look();

    // The room left in the recipe for the growing edit under way.
    look_limits::Budget& budget() { return budget_; }

signals:
    void changed(LookDocument::Scope scope);

private:
    void push(QList<Look>& list, const Look& look);
    Look look_;
    QList<Look> history_;
    QList<Look> redo_history_;
    look_limits::Budget budget_;
};
