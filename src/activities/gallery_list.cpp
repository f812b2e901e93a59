#include "activities/gallery_list.h"

#include "activities/activities_store.h"
#include "activities/panel_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize THUMBNAIL = GalleryList::THUMBNAIL;
constexpr int GAP = 10;       // between two rows, as between the page's rows
// Rows made at least, so that a list not laid out yet shows its first
// entries all the same.
constexpr int MIN_ROWS = 12;
const std::array<QString, 4> ACTIONS = {u"编辑"_s, u"碰面"_s, u"入镜"_s, u"移除"_s};

// An entry's name on at most as many lines as its height holds, the last
// one cut with an ellipsis when the name goes on.
class EntryTitle : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(font());
        const int most = std::max(1, height() / fm.lineSpacing());
        QTextLayout layout(text(), font());
        layout.beginLayout();
        QList<QTextLine> lines;
        while (lines.size() <= most) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width());
            lines << line;
        }
        layout.endLayout();
        const int used = int(std::min<qsizetype>(lines.size(), most));
        int y = (height() - used * fm.lineSpacing()) / 2 + fm.ascent();
        for (int i = 0; i < used; ++i, y += fm.lineSpacing()) {
            const QTextLine& line = lines[i];
            QString shown = text().mid(line.textStart(), line.textLength());
            if (i == used - 1 && lines.size() > used)
                shown = fm.elidedText(text().mid(line.textStart()), Qt::ElideRight, width());
            p.drawText(0, y, shown.trimmed());
        }
    }
};

} // namespace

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
        title = new EntryTitle;
        title->setObjectName(u"entry_name"_s);
        QPalette ink = title->palette();
        ink.setColor(QPalette::WindowText, QColor(0x544d59));
        title->setPalette(ink);
        QFont bold = title->font();
        bold.setPixelSize(17);
        bold.setBold(true);
        title->setFont(bold);
        title->setMinimumWidth(110);
        title->setMaximumWidth(260);
        title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        flow->addWidget(title);
        for (size_t i = 0; i < ACTIONS.size(); ++i) {
            buttons[i] = new PanelButton(ACTIONS[i]);
            flow->addWidget(buttons[i]);
        }
        flow->addStretch(1);
    }

    void show_entry(int index, const GalleryEntry& shown)
    {
        entry = index;
        id = shown.id;
        title->setText(shown.name);
        title->setToolTip(shown.name);
        for (size_t i = 0; i < ACTIONS.size(); ++i)
            buttons[i]->setAccessibleName(ACTIONS[i] + u" "_s + shown.name);
    }

    int entry = -1;
    QString id;
    QLabel* thumb = nullptr;
    QLabel* title = nullptr;
    std::array<QPushButton*, 4> buttons{};
};

GalleryList::GalleryList(QScrollArea* scroll, const QList<GalleryEntry>& book, QWidget* parent)
    : QWidget(parent), scroll_(scroll), book_(book)
{
    setObjectName(u"gallery_list"_s);
    // The thumbnail is the tallest part of a row: buttons are 34 high and
    // a name shows on at most two lines of 17 pixels.
    pitch_ = THUMBNAIL.height() + 12 + GAP;
    setFixedHeight(book_.isEmpty() ? 0 : int(book_.size()) * pitch_ - GAP);
    if (scroll_) {
        connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &GalleryList::place_rows);
        scroll_->viewport()->installEventFilter(this);
    }
}

GalleryList::~GalleryList() = default;

void GalleryList::show_thumbnail(const QString& id, const QPixmap& picture)
{
    for (int k = 0; k < shown_; ++k)
        if (rows_[k]->id == id)
            rows_[k]->thumb->setPixmap(picture);
}

GalleryRow* GalleryList::row_of(int entry) const
{
    const int k = entry - first_;
    return k >= 0 && k < shown_ ? rows_[k] : nullptr;
}

bool GalleryList::locate(const QWidget* widget, int& entry, int& button) const
{
    for (int k = 0; widget && k < shown_; ++k)
        for (int b = 0; b < int(ACTIONS.size()); ++b)
            if (rows_[k]->buttons[size_t(b)] == widget) {
                entry = rows_[k]->entry;
                button = b;
                return true;
            }
    return false;
}

void GalleryList::place_rows()
{
    // A list not shown yet is filled all the same; one hidden is a page
    // replaced, on its way out.
    const bool replaced = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (placing_ || replaced || book_.isEmpty() || !scroll_)
        return;
    placing_ = true;
    const int n = int(book_.size());
    QWidget* view = scroll_->viewport();
    const int top = mapFrom(view, QPoint(0, 0)).y(), height = view->height();
    const int from = std::clamp((top - height / 2) / pitch_, 0, n - 1);
    int to = std::clamp((top + height + height / 2) / pitch_ + 1, from + 1, n);
    to = std::max(to, std::min(n, from + MIN_ROWS));

    int focus_entry = -1, focus_button = 0;
    const bool had_focus = locate(QApplication::focusWidget(), focus_entry, focus_button);

    while (rows_.size() < to - from) {
        QPalette thumb_palette = palette();
        thumb_palette.setColor(QPalette::Window, QColor(0xf7ece6));
        auto* row = new GalleryRow(thumb_palette);
        row->setParent(this);
        row->hide();
        for (size_t i = 0; i < ACTIONS.size(); ++i) {
            QPushButton* b = row->buttons[i];
            b->installEventFilter(this);
            connect(b, &QPushButton::clicked, this, [this, row, i] {
                if (pressed && row->entry >= 0)
                    pressed(row->id, Action(i));
            });
        }
        // Rows made later still follow the others for Tab.
        if (!rows_.isEmpty())
            QWidget::setTabOrder(rows_.last()->buttons.back(), row->buttons.front());
        for (size_t i = 1; i < ACTIONS.size(); ++i)
            QWidget::setTabOrder(row->buttons[i - 1], row->buttons[i]);
        rows_.append(row);
    }
    // As wide as the page's column.
    const int width = this->width();
    for (int k = 0; k < rows_.size(); ++k) {
        GalleryRow* row = rows_[k];
        const int entry = from + k;
        if (entry >= to) {
            row->hide();
            row->entry = -1;
            row->id.clear();
            continue;
        }
        if (row->entry != entry) {
            row->show_entry(entry, book_[entry]);
            row->thumb->setPixmap(thumbnail ? thumbnail(book_[entry]) : QPixmap());
        }
        row->setGeometry(0, entry * pitch_, width, pitch_ - GAP);
        row->show();
    }
    first_ = from;
    shown_ = to - from;

    if (had_focus) {
        if (GalleryRow* row = row_of(focus_entry)) {
            row->buttons[size_t(focus_button)]->setFocus(Qt::OtherFocusReason);
        } else {
            parked_entry_ = focus_entry;
            parked_button_ = focus_button;
            setFocus(Qt::OtherFocusReason);
        }
    }
    placing_ = false;
}

void GalleryList::scroll_to(int entry)
{
    if (!scroll_ || !scroll_->widget())
        return;
    const QPoint at = mapTo(scroll_->widget(), QPoint(0, entry * pitch_));
    scroll_->ensureVisible(at.x(), at.y() + (pitch_ - GAP) / 2, 0, (pitch_ - GAP) / 2 + 4);
    place_rows();
}

void GalleryList::focus_entry(int entry, int button, Qt::FocusReason reason)
{
    parked_entry_ = -1;
    scroll_to(entry);
    if (GalleryRow* row = row_of(entry))
        row->buttons[size_t(button)]->setFocus(reason);
}

bool GalleryList::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
        place_rows();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool GalleryList::eventFilter(QObject* watched, QEvent* event)
{
    if (scroll_ && watched == scroll_->viewport()) {
        if (event->type() == QEvent::Resize)
            place_rows();
    } else if (event->type() == QEvent::FocusIn) {
        int entry = -1, button = 0;
        // A row reached from the keyboard comes into view.
        if (!placing_ && locate(static_cast<QWidget*>(watched), entry, button))
            scroll_to(entry);
    }
    return QWidget::eventFilter(watched, event);
}

bool GalleryList::focusNextPrevChild(bool next)
{
    int entry = -1, button = 0;
    if (placing_)
        return QWidget::focusNextPrevChild(next);
    if (QApplication::focusWidget() == this && parked_entry_ >= 0) {
        entry = parked_entry_;
        button = parked_button_;
    } else if (!locate(QApplication::focusWidget(), entry, button)) {
        return QWidget::focusNextPrevChild(next);
    }
    const int last = int(ACTIONS.size()) - 1;
    button += next ? 1 : -1;
    if (button > last) {
        ++entry;
        button = 0;
    } else if (button < 0) {
        --entry;
        button = last;
    }
    if (entry < 0 || entry >= book_.size()) {
        // Out of the list: on along the window's order from its end.
        parked_entry_ = -1;
        if (GalleryRow* edge = row_of(entry < 0 ? 0 : int(book_.size()) - 1))
            if (QApplication::focusWidget() == this)
                edge->buttons[size_t(entry < 0 ? 0 : last)]->setFocus(Qt::OtherFocusReason);
        return QWidget::focusNextPrevChild(next);
    }
    focus_entry(entry, button, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
