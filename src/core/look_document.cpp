/*
 * Holds the look being edited with two stacks of copies, earlier looks and undone ones. Recorded
 * changes push the current look first, alter it, and emit `changed` last, so a slot already reads
 * the new state. Two derived values follow the look: `now_`, dropped or replaced whenever it
 * alters, and the byte budget, which steps leave running and other changes restart.
 */
#include "core/look_document.h"

#include "recipe/catalogue.h"

#include <QJsonObject>

void LookDocument::load(const Look& look)
{
    look_ = look;
    changed_whole();
}

void LookDocument::clear_history()
{
    gesture_.reset();
    history_.clear();
    redo_history_.clear();
}

void LookDocument::push(QList<Look>& list, const Look& look)
{
    list.append(look);
    if (list.size() > MAX_HISTORY)
        list.removeFirst();
}

void LookDocument::remember()
{
    redo_history_.clear();
    push(history_, look_);
}

void LookDocument::changed_whole()
{
    now_.reset();
    budget_begun_ = false;
}

// Measures on demand and keeps the result until the look changes. The reference points into
// `now_`, so it must not be held across a change.
const look_limits::Gauge::Measure& LookDocument::measure_now()
{
    if (!now_)
        now_ = gauge_.measure(look_);
    return *now_;
}

void LookDocument::begin_gesture()
{
    end_gesture();
    // Both lists are kept whole because `remember` empties the redo list and, at 32 entries, also
    // drops the oldest; popping one entry later could restore neither.
    gesture_ = Gesture{history_, redo_history_};
    remember();
    budget_begun_ = false;
}

void LookDocument::end_gesture()
{
    if (!gesture_)
        return;
    Gesture before = std::move(*gesture_);
    gesture_.reset();
    // The entry the gesture began with is the last, unless something
    // emptied the history meanwhile.
    if (!history_.isEmpty() && history_.last() == look_) {
        history_ = std::move(before.history);
        redo_history_ = std::move(before.redo_history);
    }
}

void LookDocument::set_value(const QString& key, const QJsonValue& value)
{
    if (has_default(key))
        if (QList<Mark>* marks = look_.edit_marks(key))
            marks->removeIf([](const Mark& mark) { return mark.edge(); });
    look_.insert(key, value);
    now_.reset();
    emit changed(Scope::Refresh);
}

void LookDocument::edit(const Step& step, Scope scope)
{
    LookEdit e(look_);
    step(e);
    // Only the measure is dropped. The budget keeps counting down, so a long drag is not measured
    // again at each step.
    now_.reset();
    emit changed(scope);
}

bool LookDocument::take_room(qint64 bytes)
{
    if (!budget_begun_) {
        budget_.begin(measure_now().bytes);
        budget_begun_ = true;
    }
    return budget_.take(bytes);
}

void LookDocument::change(const QString& key, const QJsonValue& value)
{
    end_gesture();
    remember();
    // Must come before `set_value`, which emits and leaves the budget's flag alone.
    changed_whole();
    set_value(key, value);
}

bool LookDocument::apply(const Step& step, Scope scope, QString* why)
{
    // The step works on a copy, so a refusal in `replace` leaves the look untouched.
    Look next = look_;
    LookEdit e(next);
    step(e);
    return replace(next, scope, why);
}

bool LookDocument::replace(const Look& look, Scope scope, QString* why)
{
    // Only a change that breaks a limit is refused: a look that came in
    // broken some other way may still be mended.
    const bool now_installable = measure_now().why.isEmpty();
    const look_limits::Gauge::Measure next = gauge_.measure(look);
    if (!next.why.isEmpty() && now_installable) {
        if (why)
            *why = next.why;
        return false;
    }
    // Recorded only after the limit check, since `remember` would empty the redo history even for
    // a refused look.
    if (!gesture_)
        remember();
    look_ = look;
    now_ = next;
    budget_begun_ = false;
    emit changed(scope);
    return true;
}

bool LookDocument::undo()
{
    // An open gesture that changed nothing takes its entry back here; otherwise undo would step to
    // an identical look.
    end_gesture();
    if (history_.isEmpty())
        return false;
    redo_history_.append(look_);
    look_ = history_.takeLast();
    changed_whole();
    emit changed(Scope::Rebuild);
    return true;
}

bool LookDocument::redo()
{
    end_gesture();
    if (redo_history_.isEmpty())
        return false;
    // Both lists together never hold more than the cap.
    history_.append(look_);
    look_ = redo_history_.takeLast();
    changed_whole();
    emit changed(Scope::Rebuild);
    return true;
}

void LookDocument::reset_part(const QString& c)
{
    end_gesture();
    remember();
    look_.remove(c);
    for (const QString& map_key : {QStringLiteral("hidden"), QStringLiteral("warp")}) {
        if (!look_.contains(map_key) || !look_.value(map_key).isObject())
            continue;
        // `toObject` returns a copy, so the shortened map has to be inserted again; other parts'
        // entries stay in it.
        QJsonObject map = look_.value(map_key).toObject();
        map.remove(c);
        look_.insert(map_key, map);
    }
    look_.remove_marks(c);
    for (const Param& p : params_for(c))
        look_.remove(p.key);
    if (c == QStringLiteral("face"))
        look_.remove(QStringLiteral("blush"));
    if (c == QStringLiteral("visual")) {
        look_.remove(QStringLiteral("outline"));
        look_.remove(QStringLiteral("shade"));
    }
    changed_whole();
    emit changed(Scope::Rebuild);
}

void LookDocument::reset_look()
{
    end_gesture();
    remember();
    look_ = Look();
    changed_whole();
    emit changed(Scope::Rebuild);
}
