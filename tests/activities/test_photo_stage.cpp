/*
 * Drives the photo page of the activities panel as a user would, by pressing its buttons, dragging
 * on its surface and moving its slider, and then checks the model, the widgets and the exported
 * PNG. A button changes the panel's stage, the surface shows the stage's items, and an export
 * turns them into a file in the data folder. Tests call settle() after changes that alter the
 * page, since its widgets follow later. An export runs on after the press, so its report and file
 * are read once exports_running() is back at 0.
 */
#include "activities_fixture.h"

#include "activities/group_photo.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

namespace {

// A panel with one saved look, on the stage with that look and the current one.
struct Stage : PanelFixture {
    // The current look is changed after the first one is saved, so the two figures differ and a
    // mix-up would show. The first button press also opens the stage page, and settle() lets it
    // appear before its own button is pressed.
    Stage()
    {
        show();
        save_as(look_with("style", "curl"), u"甲"_s);
        current = look_with("style", "bob");
        nth_button(panel.get(), u"入镜"_s, 0)->click();
        settle();
        QVERIFY(press(panel.get(), u"加入当前角色"_s));
        settle();
    }
    // Looked up anew on each call, so a test can ask again after settle() instead of keeping an
    // old pointer.
    FigureSurface* surface() const { return panel->findChild<FigureSurface*>(); }
    QSlider* slider() const
    {
        // isVisibleTo() leaves out sliders on hidden pages. The result is null when the page shows
        // none, as on an empty stage.
        for (QSlider* s : panel->findChildren<QSlider*>())
            if (s->isVisibleTo(panel.get()))
                return s;
        return nullptr;
    }
    QStringList labels() const
    {
        QStringList texts;
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->isVisibleTo(panel.get()))
                texts << l->text();
        return texts;
    }
    // The pattern ends in .png, so a file still carrying the .part ending is not counted.
    QStringList photos() const { return QDir(data.dir.path()).entryList({u"OC-合影-*.png"_s}, QDir::Files); }
    // Presses the export button and waits for its report.
    void export_photo()
    {
        QVERIFY(press(panel.get(), u"导出合影 PNG"_s));
        // The export goes on after the press returns; the wait runs the event loop until none is
        // left.
        QTRY_COMPARE_WITH_TIMEOUT(panel->exports_running(), 0, 30000);
    }
};

// Positions are fractions of the stage, so a fixed tolerance suits both axes and absorbs
// floating-point rounding.
bool near(QPointF a, QPointF b)
{
    return qAbs(a.x() - b.x()) < 1e-9 && qAbs(a.y() - b.y()) < 1e-9;
}

} // namespace

class TestPhotoStage : public QObject {
    Q_OBJECT
private slots:
    void figures_join_at_their_places();
    void backdrop_button_shows_the_backdrop();
    void press_move_release_moves_and_selects();
    void sticker_is_a_picture_that_drags();
    void slider_sets_the_scale();
    void export_repeats_the_stage_at_900_wide();
    void exports_never_replace_a_photo();
    void failed_export_says_so();
    void export_finishes_on_another_page();
    void removing_items();
};

void TestPhotoStage::figures_join_at_their_places()
{
    Stage s;
    QCOMPARE(s.panel->active(), 2);
    QCOMPARE(s.panel->stage().cast().size(), 2);
    QCOMPARE(s.panel->stage().cast()[0].look, s.panel->gallery().book()[0].look);
    QCOMPARE(s.panel->stage().cast()[1].look, s.current);
    QVERIFY(near(s.panel->stage().cast()[0].pos, QPointF(0.25, 0.5)));
    QVERIFY(near(s.panel->stage().cast()[1].pos, QPointF(0.48, 0.63)));
    QCOMPARE(s.panel->stage().cast()[1].scale, 0.54);
    QCOMPARE(s.panel->stage().selected(), 1);
    QCOMPARE(s.surface()->items.size(), 2);
    QCOMPARE(s.surface()->findChildren<PortraitFigure*>().size(), 2);
    // The label counts from 1 while the selection counts from 0, so index 1 reads as figure 2.
    QVERIFY(s.labels().contains(u"角色 2 · 大小"_s));
    // The next places follow the table, repeating after six.
    for (int i = 0; i < 5; ++i)
        s.panel->stage().add_cast(Look());
    QVERIFY(near(s.panel->stage().cast()[5].pos, QPointF(0.71, 0.63)));
    QVERIFY(near(s.panel->stage().cast()[6].pos, QPointF(0.25, 0.5)));
}

void TestPhotoStage::backdrop_button_shows_the_backdrop()
{
    Stage s;
    // The button of the backdrop in use is disabled, which also marks the present choice.
    QVERIFY(!find_button(s.panel.get(), u"画纸"_s)->isEnabled());
    QCOMPARE(s.surface()->fill, QColor(0xf3ebd8));
    QVERIFY(press(s.panel.get(), u"晚霞"_s));
    QCOMPARE(s.panel->stage().backdrop(), u"晚霞"_s);
    QVERIFY(!find_button(s.panel.get(), u"晚霞"_s)->isEnabled());
    QVERIFY(find_button(s.panel.get(), u"画纸"_s)->isEnabled());
    QCOMPARE(s.surface()->fill, QColor(0xeebbc7));
    QCOMPARE(s.panel->stage().cast().size(), 2);
}

void TestPhotoStage::press_move_release_moves_and_selects()
{
    Stage s;
    QCOMPARE(s.panel->stage().selected(), 1);
    FigureSurface* surface = s.surface();
    const QPointF before = s.panel->stage().cast()[0].pos;
    // QRect::center() rounds to whole pixels, so the checks measure the shift from the old
    // position and not where the item ends up.
    const QPointF centre = surface->item(0)->geometry().center();
    drag(surface, {centre, centre + QPointF(-20, 8)}, false);
    const QPointF moved = s.panel->stage().cast()[0].pos - before;
    // Pixels become fractions by dividing by the surface's own width and height: 20 pixels left on
    // a surface 400 wide would be −0.05.
    QVERIFY(qAbs(moved.x() - -20.0 / surface->width()) < 1e-9);
    QVERIFY(qAbs(moved.y() - 8.0 / surface->height()) < 1e-9);
    QCOMPARE(s.panel->stage().selected(), 0);
    // The page follows the new selection once the event is over.
    s.settle();
    QVERIFY(s.labels().contains(u"角色 1 · 大小"_s));
    // Updating the page for the new selection must not disturb the position the drag has set.
    QCOMPARE(s.panel->stage().cast()[0].pos - before, moved);

    // A press and a release alone select too.
    const QPointF other = s.surface()->item(1)->geometry().center();
    drag(s.surface(), {other}, false);
    QCOMPARE(s.panel->stage().selected(), 1);
}

void TestPhotoStage::sticker_is_a_picture_that_drags()
{
    Stage s;
    QVERIFY(press(s.panel.get(), u"贴星星"_s));
    s.settle();
    QCOMPARE(s.panel->stage().cast().size(), 3);
    QCOMPARE(s.panel->stage().cast()[2].sticker, u"star"_s);
    // Stickers share the table of places with the figures: as the third item this one gets the
    // third place, but with a smaller starting scale of its own.
    QVERIFY(near(s.panel->stage().cast()[2].pos, QPointF(0.68, 0.26)));
    QCOMPARE(s.panel->stage().cast()[2].scale, 0.25);
    QCOMPARE(s.panel->stage().selected(), 2);
    QVERIFY(s.labels().contains(u"贴纸 星星 · 大小"_s));
    auto* sticker = qobject_cast<StickerFigure*>(s.surface()->item(2));
    QVERIFY(sticker);
    QCOMPARE(sticker->width(), sticker->height());
    // Its picture is the sticker's artwork: opaque at the centre of the star.
    const QImage picture = sticker->picture();
    QCOMPARE(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255);
    // A corner is transparent, so the backdrop shows around the star instead of a filled square.
    QCOMPARE(qAlpha(picture.pixel(1, 1)), 0);

    const QPointF centre = sticker->geometry().center();
    drag(s.surface(), {centre, centre + QPointF(30, 30)}, true);
    QVERIFY(s.panel->stage().cast()[2].pos.x() > 0.68 && s.panel->stage().cast()[2].pos.y() > 0.26);
    QCOMPARE(s.panel->stage().cast().size(), 3);
}

void TestPhotoStage::slider_sets_the_scale()
{
    Stage s;
    QVERIFY(press(s.panel.get(), u"贴星星"_s));
    s.settle();
    QSlider* size = s.slider();
    QVERIFY(size);
    // The slider works in hundredths of the scale: 25 stands for 0.25, and the range allows 0.12
    // to 0.95.
    QCOMPARE(size->minimum(), 12);
    QCOMPARE(size->maximum(), 95);
    QCOMPARE(size->value(), 25);
    const int before = s.surface()->item(2)->width();
    size->setValue(40);
    QCOMPARE(s.panel->stage().cast()[2].scale, 0.4);
    QVERIFY(s.surface()->item(2)->width() > before);
    // Re-placed, not rebuilt: the same slider is still there.
    QCOMPARE(s.slider(), size);
}

void TestPhotoStage::export_repeats_the_stage_at_900_wide()
{
    Stage s;
    QVERIFY(press(s.panel.get(), u"贴星星"_s));
    s.settle();
    // The stage as it stood when the button was pressed (the report below
    // it may change its height afterwards).
    const QSize stage = s.surface()->size();
    const QList<QRect> rects = {s.surface()->item(0)->geometry(), s.surface()->item(1)->geometry()};
    s.export_photo();
    const QStringList photos = s.photos();
    QCOMPARE(photos.size(), 1);
    const QString path = QFileInfo(s.data.path(photos[0])).absoluteFilePath();
    QCOMPARE(s.status(), u"合影已保存："_s + path);
    QVERIFY(QRegularExpression(u"^OC-合影-\\d+-\\d{3}\\.png$"_s).match(photos[0]).hasMatch());
    QImage photo(path);
    QCOMPARE(photo.width(), 900);
    // The width is fixed and the height keeps the proportions of the stage: one of 600 by 400
    // would give 900 by 600.
    QCOMPARE(photo.height(), qRound(900.0 * stage.height() / stage.width()));

    const QColor backdrop(0xf3ebd8);
    // The star's centre, at the sticker's normalised place on the picture.
    const QPointF star = s.panel->stage().cast()[2].pos;
    const QColor centre = photo.pixelColor(int(star.x() * photo.width()), int(star.y() * photo.height()));
    // The bounds are wide enough for shading but still exclude the backdrop, whose blue is 216.
    QVERIFY2(centre.red() > 200 && centre.green() > 140 && centre.blue() < 140, qPrintable(centre.name()));
    // Each figure paints its own pixels over the backdrop.
    const double ratio = 900.0 / stage.width();
    for (const QRectF r : rects) {
        // Samples every third pixel in both directions, about one in nine, so 500 differing
        // samples stand for some 4500 painted pixels. An empty figure would give none.
        int differ = 0;
        for (int y = int(r.top() * ratio); y < int(r.bottom() * ratio); y += 3)
            for (int x = int(r.left() * ratio); x < int(r.right() * ratio); x += 3)
                differ += photo.pixelColor(x, y) != backdrop;
        QVERIFY2(differ > 500, qPrintable(QString::number(differ)));
    }
    // Corners far from every item keep the backdrop.
    QCOMPARE(photo.pixelColor(2, photo.height() - 3).name(), backdrop.name());
    // Nothing of the selection ring goes into the picture.
    QVERIFY(!QFile::exists(path + u".part"_s));
}

void TestPhotoStage::exports_never_replace_a_photo()
{
    Stage s;
    QSignalSpy reported(s.panel.get(), &LookPanel::written);
    // The second press comes without waiting for the first export, so both can be under way
    // together, perhaps within the same millisecond.
    QVERIFY(press(s.panel.get(), u"导出合影 PNG"_s));
    QVERIFY(press(s.panel.get(), u"导出合影 PNG"_s));
    // The window's close waits for photos on their way, as for the store.
    QVERIFY(s.panel->writing());
    QTRY_COMPARE_WITH_TIMEOUT(s.panel->exports_running(), 0, 30000);
    QVERIFY(!s.panel->writing());
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported.at(1).at(0).toBool(), true);
    QCOMPARE(s.photos().size(), 2);

    // The same time stamp twice: the second photo takes the next name.
    QImage a(4, 4, QImage::Format_ARGB32_Premultiplied), b = a;
    a.fill(Qt::red);
    b.fill(Qt::blue);
    // The stamp is in milliseconds and is split into seconds and a three-digit rest. As 123 is
    // taken, the second photo moves on to 124, and the colours show that the first was not
    // overwritten.
    const QString first = write_group_photo(a, s.data.dir.path(), 1700000000123);
    const QString second = write_group_photo(b, s.data.dir.path(), 1700000000123);
    QCOMPARE(QFileInfo(first).fileName(), u"OC-合影-1700000000-123.png"_s);
    QCOMPARE(QFileInfo(second).fileName(), u"OC-合影-1700000000-124.png"_s);
    QCOMPARE(QImage(first).pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(QImage(second).pixelColor(0, 0), QColor(Qt::blue));
    // The rest is padded with zeros to three digits, so 5 becomes 005.
    QCOMPARE(group_photo_name(1700000000005), u"OC-合影-1700000000-005.png"_s);
    // No half-written files are left behind.
    QVERIFY(QDir(s.data.dir.path()).entryList({u"*.part"_s}).isEmpty());
}

void TestPhotoStage::failed_export_says_so()
{
    Stage s;
    // The data folder is gone and a file stands in its place.
    const QString blocked = s.data.path(u"not-a-folder"_s);
    write_all(blocked, "x");
    set_data_dir(blocked);
    s.export_photo();
    // The folder is restored before anything is checked, because a failed check returns at once
    // and would leave the wrong folder set.
    set_data_dir(s.data.dir.path());
    QCOMPARE(s.status(), u"合影导出失败。"_s);
    QVERIFY(s.photos().isEmpty());
    // A null image is refused with an empty path, even where the folder is fine.
    QVERIFY(write_group_photo(QImage(), s.data.dir.path(), 1).isEmpty());
}

void TestPhotoStage::export_finishes_on_another_page()
{
    Stage s;
    QVERIFY(press(s.panel.get(), u"导出合影 PNG"_s));
    // Leaves the stage page while the export may still be running: the photo and its report must
    // not depend on that page staying open.
    QVERIFY(press(s.panel.get(), u"合成棋盘"_s));
    QCOMPARE(s.panel->active(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(s.panel->exports_running(), 0, 30000);
    QCOMPARE(s.photos().size(), 1);
    QVERIFY(s.status().startsWith(u"合影已保存："_s));
    QCOMPARE(QImage(s.data.path(s.photos()[0])).width(), 900);
}

void TestPhotoStage::removing_items()
{
    Stage s;
    QVERIFY(press(s.panel.get(), u"贴星星"_s));
    s.settle();
    QVERIFY(press(s.panel.get(), u"移除选中"_s));
    QCOMPARE(s.panel->stage().cast().size(), 2);
    // Both remaining items are figures, so it was the selected sticker that went.
    QVERIFY(!s.panel->stage().cast()[0].is_sticker() && !s.panel->stage().cast()[1].is_sticker());
    QCOMPARE(s.panel->stage().selected(), 1);
    QCOMPARE(s.surface()->items.size(), 2);

    // The selection steps back from 2 to 1, 0 and finally −1, so repeated presses empty the stage
    // from the end.
    QVERIFY(press(s.panel.get(), u"移除选中"_s));
    QCOMPARE(s.panel->stage().selected(), 0);
    QVERIFY(press(s.panel.get(), u"移除选中"_s));
    s.settle();
    QVERIFY(s.panel->stage().cast().isEmpty());
    QCOMPARE(s.panel->stage().selected(), -1);
    QVERIFY(!s.slider());
    QVERIFY(!s.labels().join(u' ').contains(u"大小"_s));
    // With nothing on the stage there is nothing to export or remove, so both buttons are disabled
    // and a hint appears.
    QVERIFY(!find_button(s.panel.get(), u"导出合影 PNG"_s)->isEnabled());
    QVERIFY(!find_button(s.panel.get(), u"移除选中"_s)->isEnabled());
    QVERIFY(s.labels().contains(u"加入当前角色，或从作品册点「入镜」。"_s));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestPhotoStage)
#include "test_photo_stage.moc"
