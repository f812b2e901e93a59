#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The look is a plain JSON map; an absent key means its default and the empty
// map is a complete look. QJsonObject copies are independent values, so a
// copy handed to a history or a panel shares nothing observable.
using Look = QJsonObject;

inline const QString RECIPE_FORMAT = QStringLiteral("oc-vessa");

// The envelope {"format": "oc-vessa", "version": 1, "avatar": look}.
QJsonObject recipe(const Look& look);

// Every rule of the look's validation, answered at the first that fails.
bool valid(const QJsonValue& data);

// Integers and reals; booleans and text are not numbers.
bool is_number(const QJsonValue& value);

// An optional "#" and 3, 4, 6 or 8 hex digits in either case.
bool is_color_text(const QString& text);

// The envelope check alone (the codec's `_is_recipe`).
bool is_recipe_envelope(const QJsonValue& value);

// Number under `key`, or `fallback` when absent or not a number.
double look_number(const Look& look, const QString& key, double fallback);
// Text under `key`, or `fallback` when absent or not text.
QString look_text(const Look& look, const QString& key, const QString& fallback);
// Boolean under `key`, or `fallback` when absent or not a boolean.
bool look_flag(const Look& look, const QString& key, bool fallback);
