#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QScrollArea;
class GalleryRow;
struct GalleryEntry;

// The gallery's entries as a list of rows with "编辑", "碰面", "入镜" and
// "移除" each. Only the rows in view of the scroll area (and half a view
// either side) are widgets; they are handed other entries as the list
// scrolls, so a gallery of thousands opens, changes and scrolls at the cost
// of a screenful. Their buttons are real buttons: Tab and Shift+Tab walk
// through every entry's buttons in order, scrolling the row they reach into
// view, and a screen reader finds each by its text and its entry's name.
class GalleryList : public QWidget {
    Q_OBJECT
public:
    GalleryList(QScrollArea* scroll, const QList<GalleryEntry>& book, QWidget* parent = nullptr);
    ~GalleryList() override;

    // A thumbnail's size.
    static constexpr QSize THUMBNAIL{66, 55};
    enum Action { Edit, Meet, Join, Remove };
    // A row's button was pressed.
    std::function<void(const QString& id, Action action)> pressed;
    // A row shows this entry now; `thumbnail` gives its picture, or a null
    // one while it is not drawn yet.
    std::function<QPixmap(const GalleryEntry& entry)> thumbnail;
    // Puts a picture that has arrived into the row of that entry, if shown.
    void show_thumbnail(const QString& id, const QPixmap& picture);

    // Fills the rows for the part in view; call once the handlers are set.
    void place_rows();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointer<QScrollArea> scroll_;
    const QList<GalleryEntry> book_;
    QList<GalleryRow*> rows_;
    int first_ = 0; // the entry of rows_[0]
    int shown_ = 0; // rows in use from rows_[0]
    int pitch_ = 0; // a row's height and the gap below it
    // An entry whose button had the focus when it scrolled away: Tab goes
    // on from there.
    int parked_entry_ = -1;
    int parked_button_ = 0;
    bool placing_ = false;

    GalleryRow* row_of(int entry) const;
    // The entry and button index of a button of a row; false for others.
    bool locate(const QWidget* widget, int& entry, int& button) const;
    // Scrolls entry into view and gives its button the focus.
    void focus_entry(int entry, int button, Qt::FocusReason reason);
    void scroll_to(int entry);
};
