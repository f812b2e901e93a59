#include "activities/gallery_list.h"

#include "activities/activities_store.h"
#include "activities/panel_widgets.h"
#include "editor/style.h"
#include "editor/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize THUMBNAIL = GalleryList::THUMBNAIL;
constexpr int GAP = 10;       // between two rows, as between the page's rows
// The least a row takes: thumbnail, a short name and the four buttons. A
// wide page holds rows side by side.
constexpr int ROW_WIDTH = 560;
const std::array<QString, 4> ACTIONS = {u"编辑"_s, u"碰面"_s, u"入镜"_s, u"移除"_s};

// One row: the thumbnail, the name and the four buttons of an entry.
class GalleryRow : public Card {
public:
    explicit GalleryRow(const QPalette& thumb_palette)
    {
        setObjectName(u"entry"_s);
        auto* flow = new QHBoxLayout(this);
        flow->setSpacing(8);
        flow->setContentsMargins(10, 6, 10, 6);
        thumb = new QLabel;
        thumb->setObjectName(u"thumbnail"_s);
        thumb->setAutoFillBackground(true);
        thumb->setPalette(thumb_palette);
        thumb->setFixedSize(THUMBNAIL);
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        flow->addWidget(thumb);
        // On as many lines as the row holds, cut with "…" after them.
        title = new ElidedLabel;
        title->setObjectName(u"entry_name"_s);
        QPalette ink = title->palette();
        ink.setColor(QPalette::WindowText, style::TEXT);
        title->setPalette(ink);
        QFont bold = title->font();
        bold.setPixelSize(17);
        bold.setBold(true);
        title->setFont(bold);
        title->setMinimumWidth(110);
        // The name takes what the buttons leave, so the buttons of every row
        // stand at one place whatever the name.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        flow->addWidget(title, 1);
        for (size_t i = 0; i < ACTIONS.size(); ++i) {
            buttons[i] = new PanelButton(ACTIONS[i]);
            flow->addWidget(buttons[i]);
        }
    }

    void show_entry(const GalleryEntry& shown)
    {
        id = shown.id;
        const QString name = shown_name(shown);
        title->show_text(name);
        for (size_t i = 0; i < ACTIONS.size(); ++i)
            buttons[i]->setAccessibleName(ACTIONS[i] + u" "_s + name);
    }

    QString id;
    QLabel* thumb = nullptr;
    ElidedLabel* title = nullptr;
    std::array<QPushButton*, 4> buttons{};
};

} // namespace

GalleryList::GalleryList(QScrollArea* scroll, const QList<GalleryEntry>& book, QWidget* parent)
    : VirtualList(scroll, int(book.size()), int(ACTIONS.size()), parent), book_(book)
{
    setObjectName(u"gallery_list"_s);
    // The thumbnail is the tallest part of a row: buttons are 34 high and
    // a name shows on at most two lines of 17 pixels.
    set_cell_size(ROW_WIDTH, THUMBNAIL.height() + 12, GAP, true);
}

GalleryList::~GalleryList() = default;

void GalleryList::show_thumbnail(const QString& id, const QPixmap& picture)
{
    for (int k = 0; k < shown(); ++k)
        if (auto* row = static_cast<GalleryRow*>(shown_cell(k)); row->id == id)
            row->thumb->setPixmap(picture);
}

QWidget* GalleryList::make_cell()
{
    QPalette thumb_palette = palette();
    thumb_palette.setColor(QPalette::Window, style::WINDOW);
    return new GalleryRow(thumb_palette);
}

QAbstractButton* GalleryList::button(QWidget* cell, int b) const
{
    return static_cast<GalleryRow*>(cell)->buttons[size_t(b)];
}

void GalleryList::show_item(QWidget* cell, int item)
{
    auto* row = static_cast<GalleryRow*>(cell);
    row->show_entry(book_[item]);
    row->thumb->setPixmap(thumbnail ? thumbnail(book_[item]) : QPixmap());
}

void GalleryList::pressed_button(int item, int b)
{
    if (pressed)
        pressed(book_[item].id, Action(b));
}
