#pragma once

#include "editor/virtual_list.h"

#include <QPixmap>
#include <QString>
#include <functional>

class QScrollArea;
struct GalleryEntry;

// The gallery's entries as a list of rows with "编辑", "碰面", "入镜" and
// "移除" each, one to a line. Only the rows in view are widgets (see
// VirtualList); a screen reader finds each button by its text and its
// entry's name.
class GalleryList : public VirtualList {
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

protected:
    QWidget* make_cell() override;
    QAbstractButton* button(QWidget* cell, int b) const override;
    void show_item(QWidget* cell, int item) override;
    void pressed_button(int item, int b) override;

private:
    const QList<GalleryEntry> book_;
};
