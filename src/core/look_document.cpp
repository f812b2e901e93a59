#include "core/look_document.h"

#include "recipe/catalogue.h"

#include <QJsonObject>

void LookDocument::load(const Look& look)
{
    look_ = look;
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

void LookDocument::set_value(const QString& key, const QJsonValue& value)
{
    if (has_default(key))
        if (QList<Mark>* marks = look_.edit_marks(key))
            marks->removeIf([](const Mark& mark) { return mark.edge(); });
    look_.insert(key, value);
    emit changed(Scope::Refresh);
}

void LookDocument::change(const QString& key, const QJsonValue& value)
{
    remember();
    set_value(key, value);
}

void LookDocument::edit(const std::function<void(Look&)>& step, Scope scope)
{
    step(look_);
    emit changed(scope);
}

bool LookDocument::apply(const std::function<void(Look&)>& step, Scope scope, QString* why)
{
    Look next = look_;
    step(next);
    return replace(next, scope, why);
}

bool LookDocument::replace(const Look& look, Scope scope, QString* why)
{
    // Only a change that breaks a limit is refused: a look that came in
    // broken some other way may still be mended.
    const QString reason = look_limits::why_not(look);
    if (!reason.isEmpty() && look_limits::why_not(look_).isEmpty()) {
        if (why)
            *why = reason;
        return false;
    }
    remember();
    look_ = look;
    emit changed(scope);
    return true;
}

bool LookDocument::undo()
{
    if (history_.isEmpty())
        return false;
    redo_history_.append(look_);
    look_ = history_.takeLast();
    emit changed(Scope::Rebuild);
    return true;
}

bool LookDocument::redo()
{
    if (redo_history_.isEmpty())
        return false;
    // Both lists together never hold more than the cap.
    history_.append(look_);
    look_ = redo_history_.takeLast();
    emit changed(Scope::Rebuild);
    return true;
}

void LookDocument::reset_part(const QString& c)
{
    remember();
    look_.remove(c);
    for (const QString& map_key : {QStringLiteral("hidden"), QStringLiteral("warp")}) {
        if (!look_.contains(map_key) || !look_.value(map_key).isObject())
            continue;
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
    emit changed(Scope::Rebuild);
}

void LookDocument::reset_look()
{
    remember();
    look_ = Look();
    emit changed(Scope::Rebuild);
}
