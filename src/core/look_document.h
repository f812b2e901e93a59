#pragma once

#include "core/look_limits.h"
#include "recipe/look.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// What a step of an edit may do to the document's look: the look's own
// changes, on the document's look for the length of the step and no longer.
// Reads see the look as the step has made it so far.
class LookEdit {
public:
    const Look& look() const { return look_; }
    QJsonValue value(const QString& key) const { return look_.value(key); }
    bool contains(const QString& key) const { return look_.contains(key); }
    const QList<Mark>& marks(const QString& layer) const { return look_.marks(layer); }
    bool has_marks(const QString& layer) const { return look_.has_marks(layer); }

    void insert(const QString& key, const QJsonValue& value) { look_.insert(key, value); }
    void insert(const QString& key, const QJsonObject& map) { look_.insert(key, map); }
    void insert(const QString& key, const QJsonArray& list) { look_.insert(key, list); }
    void remove(const QString& key) { look_.remove(key); }
    void set_marks(const QString& layer, QList<Mark> marks) { look_.set_marks(layer, std::move(marks)); }
    void append_mark(const QString& layer, Mark mark) { look_.append_mark(layer, std::move(mark)); }
    // The layer's list for changes of its marks in place; nullptr when the
    // layer has none.
    QList<Mark>* edit_marks(const QString& layer) { return look_.edit_marks(layer); }
    void remove_marks(const QString& layer) { look_.remove_marks(layer); }

private:
    friend class LookDocument;
    explicit LookEdit(Look& look) : look_(look) {}
    Look& look_;
};

// The look being edited and its history, apart from every widget. It is the
// one place the look changes: each change goes through an operation here,
// which records history where the operation calls for it, keeps the look
// within the limits the editor holds it to (look_limits.h), and then tells
// the views once through `changed`, whose scope says whether a repaint is
// enough or the category panel must be built again.
//
// A change that comes in steps (a drag, a slider, a colour picked in a
// dialog) is a gesture: `begin_gesture` records the look as it was, `edit`
// and `set_value` make the steps, `end_gesture` closes it; a gesture that
// leaves the look as it found it leaves no history and keeps the redo
// history. A one-shot change (`change`, `apply`, `replace`, the resets)
// records one entry of its own, or joins the open gesture (`apply`,
// `replace`).
//
// The limits are checked against what an edit touched: the document keeps
// the look's measure (look_limits::Gauge), so checking a change of one key
// on the heaviest look costs about what it costs on the empty one.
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
    using Step = std::function<void(LookEdit&)>;

    explicit LookDocument(QObject* parent = nullptr) : QObject(parent) {}

    const Look& look() const { return look_; }
    // Earlier looks, oldest first, and undone ones, the most recent last.
    const QList<Look>& history() const { return history_; }
    const QList<Look>& redo_history() const { return redo_history_; }

    // Start-up and fixtures: the look without history or signal.
    void load(const Look& look);
    // Both histories emptied, the look kept.
    void clear_history();

    // The look as last written to the saved file (or read from it), and
    // whether the look differs from it.
    void set_saved(const Look& look) { saved_ = look; }
    bool unsaved() const { return look_ != saved_; }

    // A change in steps: the look is remembered (`remember`) now, and the
    // entry is taken back, the redo history with it, when `end_gesture`
    // finds the look as it was. A gesture still open is ended first.
    void begin_gesture();
    void end_gesture();
    bool in_gesture() const { return gesture_.has_value(); }

    // A step: stores a value without recording history; a new variant of a
    // layer drops that layer's custom outline, keeping its painted marks.
    void set_value(const QString& key, const QJsonValue& value);
    // A step in place without history: a growing stroke, a dragged point.
    void edit(const Step& step, Scope scope = Scope::Refresh);
    // Takes `bytes` from the room left in the recipe for the growing edit
    // under way (measured at the first take after the look last changed
    // other than by a step); false, taking nothing, when they do not fit.
    bool take_room(qint64 bytes);

    // `remember`, then `set_value`.
    void change(const QString& key, const QJsonValue& value);
    // A one-shot change with one history entry (within a gesture, the
    // gesture's). Kept unless it takes a look within the limits past one of
    // them; then the look stays as it was (the redo history too), `why`
    // tells which limit, and false.
    bool apply(const Step& step, Scope scope = Scope::Refresh, QString* why = nullptr);
    // The whole look replaced, as `apply` changes it; a look the editor may
    // not hold is refused as `apply` refuses.
    bool replace(const Look& look, Scope scope, QString* why = nullptr);
    bool undo();
    bool redo();
    // "恢复部件" for `category`; "重置" for the whole look.
    void reset_part(const QString& category);
    void reset_look();

signals:
    void changed(LookDocument::Scope scope);

private:
    struct Gesture {
        QList<Look> history;
        QList<Look> redo_history;
    };
    // Records the look as it is now before a change; empties the redo
    // history. No signal.
    void remember();
    // The look changed other than by a step.
    void changed_whole();
    const look_limits::Gauge::Measure& measure_now();
    void push(QList<Look>& list, const Look& look);

    Look look_;
    Look saved_;
    QList<Look> history_;
    QList<Look> redo_history_;
    std::optional<Gesture> gesture_;
    look_limits::Gauge gauge_;
    // The current look's measure, while it is known.
    std::optional<look_limits::Gauge::Measure> now_;
    look_limits::Budget budget_;
    bool budget_begun_ = false;
};
