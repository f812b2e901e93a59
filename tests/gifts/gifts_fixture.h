#pragma once

#include "../editor/editor_fixture.h"
#include "gifts/gifts_panel.h"
#include "gifts/page_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

// Stands in for the editor: the look the panel reads, and what its writer
// was handed.
struct FakeEditor {
    Look look;
    QList<Look> written;
    LookReader reader()
    {
        return [this] { return look; };
    }
    LookWriter writer()
    {
        return [this](const Look& l) {
            written << l;
            look = l;
            return true;
        };
    }
};

// A panel over the data folder of the test, on a clock the test sets.
struct Panel {
    FakeEditor editor;
    qint64 now = 1000;
    std::unique_ptr<GiftsPanel> panel = std::make_unique<GiftsPanel>();
    explicit Panel(const Look& look = Look())
    {
        editor.look = look;
        panel->clock = [this] { return now; };
        panel->setup(editor.reader(), editor.writer());
    }
    // Waits until every save asked for has ended, and its outcome is shown.
    void settle() const { QTRY_VERIFY(!panel->saving()); }
    GiftsPanel* operator->() const { return panel.get(); }
    GiftsPanel* get() const { return panel.get(); }
};

// Both page models over the store of the test's data folder, without a
// widget: the editor stood in for as above.
struct Models {
    FakeEditor editor;
    GiftsStore store{data_path(QStringLiteral("oc-gifts-profiles.json"))};
    GiftsModel gifts{store};
    ProfilesModel profiles{store, data_path(QStringLiteral("activities.json"))};
    explicit Models(const Look& look = Look())
    {
        editor.look = look;
        gifts.set_editor(editor.reader(), editor.writer());
        profiles.set_editor(editor.reader());
        store.load();
    }
    // Waits until every save asked for has ended.
    void settle() const { QTRY_VERIFY(!store.busy()); }
};

inline const QString STORE = QStringLiteral("oc-gifts-profiles.json");
inline const QString BOOK = QStringLiteral("activities.json");

// A gallery's text of `count` entries with ids "1", "2", ..., each about
// 560 bytes: larger than the people list reads at once from about 1900.
inline QByteArray gallery_of(int count)
{
    const QByteArray note(512, 'x');
    QByteArray text = R"({"book":[)";
    for (int i = 1; i <= count; ++i)
        text += (i > 1 ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(i) + R"(","look":{"hue":)"
                + QByteArray::number(i % 360) + R"(,"note":")" + note + R"("},"name":"角色 )" + QByteArray::number(i)
                + R"("})";
    return text + "]}";
}

inline QJsonObject read_object(const QString& path)
{
    const auto parsed = parse_json(read_all(path));
    return parsed ? parsed->toObject() : QJsonObject();
}

// A stock as the models hold it, from its JSON text.
inline QMap<QString, qint64> stock_of(const QByteArray& json)
{
    QMap<QString, qint64> stock;
    const QJsonObject counts = parse_json(json)->toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        stock.insert(it.key(), it.value().toInteger());
    return stock;
}

// Texts of the panel's labels, in the order they were made.
inline QStringList label_texts(QWidget* root)
{
    QStringList texts;
    for (const QLabel* l : root->findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

inline QCheckBox* find_check(QWidget* root, const QString& text)
{
    for (QCheckBox* b : root->findChildren<QCheckBox*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The "选为材料" button on the card whose name button starts with `name`.
inline QAbstractButton* pick_button(QWidget* root, const QString& name)
{
    for (QWidget* card : root->findChildren<QWidget*>(QStringLiteral("giftCard"))) {
        const QList<QPushButton*> buttons = card->findChildren<QPushButton*>();
        if (buttons.size() == 2 && buttons[0]->text().startsWith(name))
            return buttons[1];
    }
    return nullptr;
}

// Names on the cards, as their buttons read.
inline QStringList card_names(QWidget* root)
{
    QStringList names;
    for (QWidget* card : root->findChildren<QWidget*>(QStringLiteral("giftCard")))
        names << card->findChildren<QPushButton*>().value(0)->text();
    return names;
}

// The looks of the portraits on the page (those of a page on its way out
// are hidden and left out).
inline QList<Look> shown_looks(QWidget* root)
{
    QList<Look> looks;
    for (const LookPortrait* v : root->findChildren<LookPortrait*>())
        if (!v->isHidden())
            looks << v->look();
    return looks;
}
