#pragma once

#include <QString>
#include <QStringList>
#include <QList>

// The fixed catalogue of the look: categories and their variants, slider
// parameters and defaults. Order matters everywhere: it is the order of the
// tabs, the variant buttons and the sliders.

struct Variant {
    QString key;
    QString label;
};

struct Group {
    QString key;
    QString label;
    QList<Variant> variants;
};

// [label, look key, minimum, maximum, default]
struct Param {
    QString label;
    QString key;
    double min;
    double max;
    double def;
};

struct CategoryParams {
    QString category;
    QList<Param> params;
};

struct KeyLabel {
    QString key;
    QString label;
};

struct DefaultVariant {
    QString key;
    QString variant;
};

extern const QList<Group> GROUPS;
extern const QList<CategoryParams> PARAMS;
extern const QList<Param> BODY_PARAMS;
extern const QList<Param> HAND_PARAMS;
extern const QList<Param> LEG_PARAMS;
extern const QList<Param> BOTTOM_PARAMS;
extern const QList<DefaultVariant> DEFAULTS;
extern const QList<KeyLabel> PATTERNS;
extern const QList<KeyLabel> OUTLINES;

// "bg" is not in GROUPS but is shown after it as an extra category.
inline const QString BG_KEY = QStringLiteral("bg");
inline const QString BG_LABEL = QStringLiteral("背景");

const Group* find_group(const QString& key);
// The parameter entries of one category, empty when it has none.
const QList<Param>& params_for(const QString& category);
// Default variant of a layer key, empty when DEFAULTS has no entry.
QString default_variant(const QString& key);
bool has_default(const QString& key);
// Label of a variant of a category, empty when unknown.
QString variant_label(const QString& category, const QString& variant);
// The fifteen catalogue keys in catalogue order ("visual" first).
QStringList catalogue_keys();
bool is_catalogue_key(const QString& key);
