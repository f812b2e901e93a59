#pragma once

#include "recipe/look.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QSize>
#include <QString>
#include <functional>

class LookPictures;
class LookPortrait;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// The controls both pages of the gifts panel are built from; each appends
// what it makes to `parent`.
QPushButton* page_button(QLayout* parent, const QString& title, std::function<void()> action);
// The same button on its own, placed and connected by the caller; unless
// `styled`, it takes its style from a parent given page_button_style(),
// which many buttons share far more cheaply than a style each.
QPushButton* page_button(const QString& title, bool styled = true);
QString page_button_style();
QLabel* page_label(QLayout* parent, const QString& text, bool heading = false);
// A label holding names, on one line: a long name is cut with "…" and read
// out whole.
QLabel* page_name_label(QLayout* parent, const QString& text, bool heading = false);
// Text fields and option lists.
void style_input(QWidget* control);
// Disables the button of the current tab, filter or sheet, which then wears
// the chosen tint and reads as chosen (checked; selected, for a `tab`)
// rather than unavailable.
void mark_current(QPushButton* button, bool current, bool tab = false);

// The portraits of the panel's pages, drawn beside the interface thread by
// one LookPictures. A page asks for each portrait under the key of the
// character it shows ("current", a gallery id): the portrait shows the last
// picture drawn for that key, stretched, or "正在绘制…" while there is none,
// until its own picture comes in; a look drawn before at the same size is
// shown at once.
class PagePortraits : public QObject {
    Q_OBJECT
public:
    explicit PagePortraits(QObject* parent = nullptr);
    ~PagePortraits() override;

    // A new portrait of `look`, `size` times the scale large, with its
    // background, added to `parent`.
    LookPortrait* portrait(QLayout* parent, const QString& key, const Look& look, QSize size);
    // Portraits grow with the page: every portrait shown, and those made
    // later, are `scale` times the size asked for, and drawn again so.
    void set_scale(double scale);
    // The pictures of the panel, faces included.
    LookPictures& pictures() { return *pictures_; }
    // Pictures asked for and not yet in.
    int pending() const;

private:
    friend class LookPortrait;
    struct Last {
        Look look;
        QImage picture;
        quint64 asked = 0; // the newest picture asked for under this key
    };
    // Shows the last picture of the view's character when it is the one
    // wanted, else asks for it.
    void ask(LookPortrait* view);
    static QSize pixels(const LookPortrait* view);

    LookPictures* pictures_;
    // By key; a few dozen characters' worth, the oldest dropped first.
    QCache<QString, Last> last_{64};
    quint64 next_ask_ = 0;
    double scale_ = 1.0;
    // The portraits alive, which a new scale resizes.
    QList<LookPortrait*> shown_;
};

// A portrait drawn by PagePortraits.
class LookPortrait : public QWidget {
    Q_OBJECT
public:
    const Look& look() const { return look_; }
    // The picture shown is this look's, at this size.
    bool ready() const { return ready_; }
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class PagePortraits;
    LookPortrait(const Look& look, QSize size);
    Look look_;
    QString key_;
    QSize base_; // as asked for, before the scale
    QImage picture_;
    bool ready_ = false;
    bool asking_ = false;
};
