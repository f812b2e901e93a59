/*
 * Drives the hair colour controls of EditorWindow as a user would, then reads back the look, the
 * history size, the captions, the feedback text and the saved swatch file. Tests with a window
 * declare a DataDir first, so that it outlives the window and can hold files for it to read. An
 * action may replace the panel, so most widgets are looked up again at each use, and deferred
 * deletions are flushed where old ones could still be found. The last two tests use an InlineSV
 * alone and check its signals and its pixels.
 */
#include "editor_fixture.h"
#include "editor/contour_mode.h"

#include "editor/inline_sv.h"
#include "render/portrait_view.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>

namespace {

// The look drawn with one hair layer hidden, so the other can be compared
// on its own.
QImage render_without(Look look, const QString& hidden_layer)
{
    // The look is a copy, so the caller's stays as it was. Inserting replaces an earlier "hidden"
    // entry, which leaves exactly one layer hidden.
    look.insert(u"hidden"_s, QJsonObject{{hidden_layer, true}});
    PortraitView view;
    view.look = look;
    return view.render_image(QSize(400, 330));
}

// The names cross over: hiding "fringe" leaves the back hair to compare, hiding "style" leaves the
// front hair.
QImage back_hair(const Look& look) { return render_without(look, u"fringe"_s); }
QImage front_hair(const Look& look) { return render_without(look, u"style"_s); }

void flush_deletions()
{
    // deleteLater() only queues an event; the null receiver delivers such events for all objects
    // now. Without this, findChildren could still return widgets of a panel that has been
    // replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The fringe category with "前后发同色" switched off and the palette in `mode`.
void unlinked_fringe(EditorWindow& w, const QString& mode)
{
    w.state().set_color_mode(mode);
    w.choose_group(u"fringe"_s);
    // findChildren returns a finished list, so a click that changes the panel does not disturb the
    // loop. Deletions are flushed only afterwards, because the list still holds the old pointers.
    for (Switch* s : panel(w)->findChildren<Switch*>())
        if (s->text() == u"前后发同色"_s)
            s->click();
    flush_deletions();
}

// Matches the title plus the two spaces that part it from the value, as in "色相  207°". Returns a
// null string when no caption fits, which makes a comparison with real text fail.
QString caption_text(EditorWindow& w, const QString& title)
{
    for (QLabel* l : panel(w)->findChildren<QLabel*>())
        if (l->text().startsWith(title + u"  "_s))
            return l->text();
    return {};
}

// Lists only the keys the look contains, in a fixed order. An exact comparison therefore also
// proves that the other channels are absent: a linked change must show no fringe key. Values are
// printed without rounding to whole numbers, so a stored 42.5 would show as 42.5.
QStringList channels(const EditorWindow& w)
{
    QStringList out;
    for (const QString& key : {u"hue"_s, u"hairSat"_s, u"hairValue"_s, u"fringeHue"_s,
                               u"fringeSat"_s, u"fringeValue"_s})
        if (w.look().contains(key))
            out << key + u'=' + QString::number(w.look().value(key).toDouble());
    return out;
}

// QVERIFY returns from this helper only. A failed open marks the test as failed, but the caller
// runs on.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that is missing, cannot be parsed or holds no array gives an empty array, so a test that
// expects entries fails on a comparison and not on a null access.
QJsonArray swatch_file(const EditorWindow& w)
{
    QFile f(w.swatch_file());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto parsed = parse_json(f.readAll());
    return parsed ? parsed->toArray() : QJsonArray();
}

// The texts come in the order findChildren meets the buttons, and callers compare that order with
// the list of colours, newest first.
QStringList swatch_buttons(EditorWindow& w)
{
    QStringList texts;
    for (QAbstractButton* b : panel(w)->findChildren<QAbstractButton*>(u"swatch"_s))
        texts << b->text();
    return texts;
}

// Delivers the event straight to the widget before returning, so the position may lie outside it.
// As usual in Qt, `button` is the one that caused the event and `held` the state after it: a
// release passes Qt::NoButton as held, a move passes it as button.
void send_mouse(QWidget* target, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                Qt::MouseButtons held)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A model point of the canvas clear of the figure, in the view's pixels.
QPoint canvas_corner(EditorWindow& w)
{
    // The transform depends on the view's current size, so ask for the point after the window is
    // shown and not before.
    return w.portrait()->base_transform(w.portrait()->size()).map(QPointF(8, 8)).toPoint();
}

} // namespace

class TestHairPalette : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each
    // row. Both names must change together.
    void modes_choose_their_layout_data();
    void modes_choose_their_layout();
    void linked_hue_recolours_both_hair_layers();
    void unlinked_fringe_leaves_back_hair_alone();
    void set_hair_rounds_halves_away_from_zero();
    void hex_codes_are_checked_data();
    void hex_codes_are_checked();
    void grey_keeps_the_current_hue_data();
    void grey_keeps_the_current_hue();
    void swatches_newest_first_without_repeats();
    void unreadable_swatch_file_reads_as_empty_data();
    void unreadable_swatch_file_reads_as_empty();
    void failed_swatch_write_reports_and_keeps_panel();
    void eyedropper_samples_the_preview();
    void square_signals_follow_the_pointer();
    void square_fill_and_marker_follow_values();
};

void TestHairPalette::modes_choose_their_layout_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("sliders");
    QTest::addColumn<bool>("square");
    QTest::addColumn<bool>("field");
    QTest::newRow("参数: three sliders") << u"参数"_s << QStringList{u"hue"_s, u"hairSat"_s, u"hairValue"_s} << false << false;
    QTest::newRow("色板: square and hue") << u"色板"_s << QStringList{u"hue"_s} << true << false;
    QTest::newRow("色号: field only") << u"色号"_s << QStringList{} << false << true;
}

void TestHairPalette::modes_choose_their_layout()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, sliders);
    QFETCH(bool, square);
    QFETCH(bool, field);
    DataDir data;
    EditorWindow w;
    // These channels make #49647a: blue is 0.48 * 255 = 122 (7a), red is 60% of that, 73 (49), and
    // hue 207 puts green between them at 100 (64).
    w.document().load(look_from(R"({"hue":207,"hairSat":40,"hairValue":48})"));
    w.build_panel();
    QVERIFY(press(&w, mode));
    // The mode survives a trip to another category.
    w.choose_group(u"face"_s);
    w.choose_group(u"fringe"_s);
    flush_deletions();
    QCOMPARE(w.state().color_mode(), mode);
    QCOMPARE(tint_of(find_button(panel(w), mode)), PALETTE_TINT);
    for (const QString& other : {u"参数"_s, u"色板"_s, u"色号"_s})
        if (other != mode)
            QCOMPARE(tint_of(find_button(panel(w), other)), NO_TINT);
    // Collects the sliders that exist, so one too many fails the comparison just as a missing one
    // does.
    QStringList shown;
    for (const QString& key : {u"hue"_s, u"hairSat"_s, u"hairValue"_s})
        if (slider(w, key))
            shown << key;
    QCOMPARE(shown, sliders);
    QCOMPARE(bool(part<InlineSV>(w, u"sv_control"_s)), square);
    QCOMPARE(bool(part<QLineEdit>(w, u"hex_input"_s)), field);
    // The colour strip is expected in all three modes, unlike the controls checked above.
    QVERIFY(part<QFrame>(w, u"hair_strip"_s));
    QCOMPARE(part<QFrame>(w, u"hair_strip"_s)->palette().color(QPalette::Window).name(), u"#49647a"_s);
    if (field) {
        QCOMPARE(part<QLineEdit>(w, u"hex_input"_s)->text(), u"#49647a"_s);
        QCOMPARE(part<QLineEdit>(w, u"hex_input"_s)->placeholderText(), u"#RRGGBB"_s);
    }
    // The hue is shown in degrees, the other two channels in percent.
    if (!sliders.isEmpty()) {
        QCOMPARE(slider(w, u"hue"_s)->maximum(), 360);
        QCOMPARE(caption_text(w, u"色相"_s), u"色相  207°"_s);
    }
    if (sliders.size() == 3)
        QCOMPARE(caption_text(w, u"饱和度"_s), u"饱和度  40%"_s);
}

void TestHairPalette::linked_hue_recolours_both_hair_layers()
{
    DataDir data;
    EditorWindow w;
    w.choose_group(u"fringe"_s);
    const Look before = w.look();
    QSlider* hue = slider(w, u"hue"_s);
    QVERIFY(hue);
    hue->setValue(40);
    // Moving the hue alone writes all three channels, the other two at 100. No fringe key appears
    // while the fringe is linked.
    QCOMPARE(channels(w), (QStringList{u"hue=40"_s, u"hairSat=100"_s, u"hairValue=100"_s}));
    QCOMPARE(w.document().history().size(), 1);
    QCOMPARE(caption_text(w, u"色相"_s), u"色相  40°"_s);
    QVERIFY(back_hair(w.look()) != back_hair(before));
    QVERIFY(front_hair(w.look()) != front_hair(before));
}

void TestHairPalette::unlinked_fringe_leaves_back_hair_alone()
{
    DataDir data;
    EditorWindow w;
    unlinked_fringe(w, u"色板"_s);
    // Once unlinked, the panel offers the fringe's own key in place of the shared one.
    QVERIFY(!slider(w, u"hue"_s));
    QSlider* hue = slider(w, u"fringeHue"_s);
    QVERIFY(hue);
    // Both baselines are taken after the switch was clicked, so later differences come from the
    // colour changes alone.
    const QImage back = back_hair(w.look());
    QImage front = front_hair(w.look());

    hue->setValue(328);
    QCOMPARE(caption_text(w, u"色相"_s), u"色相  328°"_s);
    QVERIFY(part<InlineSV>(w, u"sv_control"_s));
    QSignalSpy started(part<InlineSV>(w, u"sv_control"_s), &InlineSV::started);
    // Counted after the hue step, so that only the gesture on the square is measured.
    const int entries = w.document().history().size();
    // A press in the square's top-right corner picks (1, 1).
    send_mouse(part<InlineSV>(w, u"sv_control"_s), QEvent::MouseButtonPress, QPointF(part<InlineSV>(w, u"sv_control"_s)->width(), 0),
               Qt::LeftButton, Qt::LeftButton);
    send_mouse(part<InlineSV>(w, u"sv_control"_s), QEvent::MouseButtonRelease, QPointF(part<InlineSV>(w, u"sv_control"_s)->width(), 0),
               Qt::LeftButton, Qt::NoButton);
    QCOMPARE(started.size(), 1);
    // The corner holds the saturation and brightness the fringe already had:
    // a gesture that changes nothing leaves no step.
    QCOMPARE(w.document().history().size(), entries);
    QCOMPARE(channels(w), (QStringList{u"fringeHue=328"_s, u"fringeSat=100"_s, u"fringeValue=100"_s}));
    QVERIFY(front_hair(w.look()) != front);
    // The baseline moves on to the new hue; the next comparison must show the effect of saturation
    // and brightness, not of the hue again.
    front = front_hair(w.look());
    QCOMPARE(back_hair(w.look()), back);

    // Emitting the signal directly leaves out the pointer arithmetic and tests the window's
    // answer: the fractions are stored as percentages, 0.42 as 42, and reach the square again as
    // its marker position.
    emit part<InlineSV>(w, u"sv_control"_s)->picked(0.42, 0.73);
    QCOMPARE(channels(w), (QStringList{u"fringeHue=328"_s, u"fringeSat=42"_s, u"fringeValue=73"_s}));
    QCOMPARE(part<InlineSV>(w, u"sv_control"_s)->saturation, 0.42);
    QCOMPARE(part<InlineSV>(w, u"sv_control"_s)->brightness, 0.73);
    QVERIFY(front_hair(w.look()) != front);
    QCOMPARE(back_hair(w.look()), back);

    // The sliders of "参数" drive the same three keys.
    QVERIFY(press(&w, u"参数"_s));
    // Each slider is fetched just before its use, so no pointer has to survive the change made by
    // the one before.
    slider(w, u"fringeHue"_s)->setValue(202);
    slider(w, u"fringeSat"_s)->setValue(43);
    slider(w, u"fringeValue"_s)->setValue(62);
    QCOMPARE(channels(w), (QStringList{u"fringeHue=202"_s, u"fringeSat=43"_s, u"fringeValue=62"_s}));
    QCOMPARE(back_hair(w.look()), back);
}

void TestHairPalette::set_hair_rounds_halves_away_from_zero()
{
    DataDir data;
    EditorWindow w;
    // All three inputs are halves that rounding to even would send the other way, to 164, 42 and
    // 0.
    w.set_hair(164.5, 42.5, 0.5);
    QCOMPARE(channels(w), (QStringList{u"hue=165"_s, u"hairSat=43"_s, u"hairValue=1"_s}));
    // Sliders and captions follow without recording history.
    QCOMPARE(slider(w, u"hue"_s)->value(), 165);
    QCOMPARE(slider(w, u"hairSat"_s)->value(), 43);
    QCOMPARE(caption_text(w, u"饱和度"_s), u"饱和度  43%"_s);
    QCOMPARE(w.document().history().size(), 0);
}

void TestHairPalette::hex_codes_are_checked_data()
{
    QTest::addColumn<QString>("text");
    // Chooses how the code is submitted, with the Return key or with the button. Both kinds of
    // row, accepted and refused, use each way at least once.
    QTest::addColumn<bool>("enter");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lower case with #") << u"#49647a"_s << true << true;
    QTest::newRow("upper case without #") << u"49647A"_s << false << true;
    // Blanks are dropped at the ends only; the row with a blank inside must be refused.
    QTest::newRow("blanks around") << u"  #49647a \t"_s << true << true;
    QTest::newRow("five digits") << u"#49647"_s << false << false;
    QTest::newRow("seven digits") << u"#49647aa"_s << true << false;
    QTest::newRow("not a hex digit") << u"#49647g"_s << false << false;
    QTest::newRow("two #") << u"##49647a"_s << true << false;
    QTest::newRow("blank inside") << u"#496 47a"_s << false << false;
    QTest::newRow("empty") << QString() << true << false;
}

void TestHairPalette::hex_codes_are_checked()
{
    QFETCH(QString, text);
    QFETCH(bool, enter);
    QFETCH(bool, accepted);
    DataDir data;
    EditorWindow w;
    unlinked_fringe(w, u"色号"_s);
    const Look before = w.look();
    // Compared as a difference, since unlinking the fringe may already have left a step.
    const int entries = w.document().history().size();
    QVERIFY(part<QLineEdit>(w, u"hex_input"_s));
    part<QLineEdit>(w, u"hex_input"_s)->setText(text);
    if (enter)
        QTest::keyClick(part<QLineEdit>(w, u"hex_input"_s), Qt::Key_Return);
    else
        QVERIFY(press(&w, u"应用色号"_s));
    if (accepted) {
        // The way back from #49647a (73, 100, 122): hue 240 - 60 * 27 / 49 = 206.9, saturation 49
        // / 122 = 40.2%, brightness 122 / 255 = 47.8%, each rounded.
        QCOMPARE(w.look().value(u"fringeHue"_s).toInt(), 207);
        QCOMPARE(w.look().value(u"fringeSat"_s).toInt(), 40);
        QCOMPARE(w.look().value(u"fringeValue"_s).toInt(), 48);
        QCOMPARE(w.look().value(u"hue"_s), before.value(u"hue"_s));
        // Whatever was typed, the field ends up with the "#" and lower-case digits.
        QCOMPARE(part<QLineEdit>(w, u"hex_input"_s)->text(), u"#49647a"_s);
        QCOMPARE(w.document().history().size(), entries + 1);
    } else {
        QCOMPARE(w.feedback_label()->text(), u"请输入六位十六进制色号"_s);
        // A refused code must leave the whole look alone, not just the fringe channels.
        QCOMPARE(w.look(), before);
        QCOMPARE(w.document().history().size(), entries);
    }
}

void TestHairPalette::grey_keeps_the_current_hue_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("hex code") << u"hex"_s;
    QTest::newRow("swatch") << u"swatch"_s;
    QTest::newRow("eyedropper") << u"eyedropper"_s;
}

void TestHairPalette::grey_keeps_the_current_hue()
{
    QFETCH(QString, source);
    DataDir data;
    // Must exist before the panel is built, or there is no swatch button to press.
    write_file(data.path(u"hair-swatches.json"_s), R"(["#808080"])");
    EditorWindow w;
    // The background is the same grey, so the eyedropper samples #808080 from an empty part of the
    // canvas and all three sources can share one expectation.
    w.document().load(look_from(R"({"bg":"#808080","hairSat":70,"hue":123})"));
    w.build_panel();
    if (source == u"hex"_s) {
        QVERIFY(press(&w, u"色号"_s));
        part<QLineEdit>(w, u"hex_input"_s)->setText(u"#808080"_s);
        QVERIFY(press(&w, u"应用色号"_s));
    } else if (source == u"swatch"_s) {
        QVERIFY(press(&w, u"#808080"_s));
    } else {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(press(&w, u"吸管"_s));
        QTest::mouseClick(w.portrait(), Qt::LeftButton, {}, canvas_corner(w));
        flush_deletions();
    }
    // Grey has no hue of its own, so 123 has to survive where a plain conversion could put 0.
    // Saturation falls from 70 to 0, and 128 / 255 gives a brightness of 50.
    QCOMPARE(channels(w), (QStringList{u"hue=123"_s, u"hairSat=0"_s, u"hairValue=50"_s}));
    QCOMPARE(w.document().history().size(), 1);
}

void TestHairPalette::swatches_newest_first_without_repeats()
{
    DataDir data;
    EditorWindow w;
    w.state().set_color_mode(u"色号"_s);
    w.build_panel();
    QVERIFY(swatch_buttons(w).isEmpty());
    // Applies a code and then saves it. The second press stores the current colour, so the order
    // matters. A QVERIFY that fails in here leaves the lambda only.
    auto add = [&w](const QString& code) {
        part<QLineEdit>(w, u"hex_input"_s)->setText(code);
        QVERIFY(press(&w, u"应用色号"_s));
        QVERIFY(press(&w, u"＋"_s));
    };
    // Whole-number channels cannot hold this colour exactly (they give
    // #ba5432); the palette still shows and saves it as typed.
    add(u"#BB5533"_s);
    QCOMPARE(swatch_file(w), QJsonArray{u"#bb5533"_s});
    QCOMPARE(swatch_buttons(w), QStringList{u"#bb5533"_s});
    QCOMPARE(part<QLineEdit>(w, u"hex_input"_s)->text(), u"#bb5533"_s);
    // Saving the same colour twice in a row must not add a second entry.
    QVERIFY(press(&w, u"＋"_s));
    QCOMPARE(swatch_file(w), QJsonArray{u"#bb5533"_s});

    QStringList expected{u"#bb5533"_s};
    for (int i = 1; i <= 16; ++i) {
        // Multiplying keeps each byte apart, as 16 * 0x0f = 0xf0 is the largest: the codes run
        // from #0f0a03 to #f0a030 with no carry, no repeat and always six digits.
        const QString code = u"#%1"_s.arg(i * 0x0f0a03, 6, 16, QLatin1Char('0'));
        add(code);
        expected.prepend(code);
    }
    // The seventeenth colour pushed the oldest out.
    expected.removeLast();
    // One colour plus sixteen makes seventeen, and the list holds sixteen.
    QCOMPARE(swatch_file(w).toVariantList().size(), 16);
    QCOMPARE(swatch_file(w), QJsonArray::fromStringList(expected));
    QCOMPARE(swatch_buttons(w), expected);

    // A repeat of an older colour moves it to the front, once.
    add(expected.at(5));
    // Index 0 is i = 16, so index 5 is i = 11, #a56e21. The length stays at sixteen because the
    // old place is given up.
    expected.move(5, 0);
    QCOMPARE(swatch_file(w), QJsonArray::fromStringList(expected));

    // A swatch button applies its colour with one history entry.
    const int entries = w.document().history().size();
    QVERIFY(!find_button(panel(w), u"#bb5533"_s)); // pushed out above
    // The last entry is #0f0a03 while the current colour is #a56e21, so this press is a real
    // change and must leave a step.
    QVERIFY(press(&w, expected.last()));
    QCOMPARE(w.document().history().size(), entries + 1);
    QCOMPARE(part<QLineEdit>(w, u"hex_input"_s)->text(), expected.last());
}

void TestHairPalette::unreadable_swatch_file_reads_as_empty_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<bool>("kept_aside");
    // Empty content stands for no file at all: the test then writes none.
    QTest::newRow("missing") << QByteArray() << QStringList{} << false;
    QTest::newRow("not JSON") << QByteArray("[\"#ffffff\"") << QStringList{} << true;
    // Valid JSON, but not a list, so nothing can be read from it.
    QTest::newRow("a map") << QByteArray(R"({"0":"#ffffff"})") << QStringList{} << true;
    // Texts that are no full colour code are still read and written back. Nothing is lost, so no
    // copy is needed.
    QTest::newRow("hand-edited entries") << QByteArray(R"(["#fff", "rose"])")
                                         << QStringList{u"#fff"_s, u"rose"_s} << false;
    // The number is left out while its neighbours are read. Saving would lose it, hence the copy.
    QTest::newRow("an entry that is no text") << QByteArray(R"(["#fff", 12, "rose"])")
                                              << QStringList{u"#fff"_s, u"rose"_s} << true;
}

void TestHairPalette::unreadable_swatch_file_reads_as_empty()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, read);
    QFETCH(bool, kept_aside);
    DataDir data;
    if (!content.isEmpty())
        write_file(data.path(u"hair-swatches.json"_s), content);
    EditorWindow w;
    QCOMPARE(w.read_swatches(), read);
    QCOMPARE(swatch_buttons(w), read);
    // Reading alone says nothing; the message comes with the save that replaces the file.
    QCOMPARE(w.feedback_label()->text(), QString());
    // An entry that is no colour is shown but cannot be applied.
    for (QAbstractButton* b : panel(w)->findChildren<QAbstractButton*>(u"swatch"_s))
        QCOMPARE(b->isEnabled(), b->text() != u"rose"_s);
    QVERIFY(press(&w, u"＋"_s));
    // #00ffbf is the colour of a new window's look, hue 165 at full saturation and brightness. It
    // goes in front of the entries that could be read.
    QCOMPARE(swatch_file(w), QJsonArray::fromStringList(QStringList{u"#00ffbf"_s} + read));
    // What could not be read is kept beside, whole, before it is replaced.
    const QStringList copies =
        QDir(data.dir.path()).entryList({u"hair-swatches.json.*.unreadable"_s}, QDir::Files);
    QCOMPARE(copies.size(), kept_aside ? 1 : 0);
    if (kept_aside) {
        // Compared byte for byte with the original, including the entries that reading left out.
        QCOMPARE(read_all(data.path(copies.first())), content);
        QCOMPARE(w.feedback_label()->text(), u"原来无法完整读取的色样文件已另存为 "_s + copies.first());
    }
    // Told once: the next save makes no copy and says nothing of one.
    w.feedback_label()->clear();
    QVERIFY(press(&w, u"＋"_s));
    QCOMPARE(QDir(data.dir.path()).entryList({u"hair-swatches.json.*.unreadable"_s}, QDir::Files), copies);
    QCOMPARE(w.feedback_label()->text(), QString());
}

void TestHairPalette::failed_swatch_write_reports_and_keeps_panel()
{
    DataDir data;
    // A plain file stands where the swatch path needs a folder, so the write below must fail
    // whatever the rights of the user running the test.
    write_file(data.path(u"blocker"_s), "a file, not a folder");
    EditorWindow w;
    w.set_swatch_path(data.path(u"blocker/hair-swatches.json"_s));
    // QPointer turns null once the strip is destroyed, so the check after the press does not touch
    // a dead widget.
    const QPointer<QWidget> strip = part<QFrame>(w, u"hair_strip"_s);
    QVERIFY(press(&w, u"＋"_s));
    QCOMPARE(w.feedback_label()->text(), u"色样保存失败"_s);
    // Not rebuilt: the same widgets are still shown.
    QVERIFY(strip);
    // Also catches a new strip put beside the old one.
    QCOMPARE(part<QFrame>(w, u"hair_strip"_s), strip.data());
    QVERIFY(swatch_buttons(w).isEmpty());
}

void TestHairPalette::eyedropper_samples_the_preview()
{
    DataDir data;
    EditorWindow w;
    // The look sets the background, so the colour under the sampled point is known.
    w.document().load(look_from(R"({"bg":"#3a4354"})"));
    w.build_panel();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // With the brush active, a press that got past the eyedropper would begin a stroke, which the
    // checks further down would notice.
    w.set_tool(ToolId::Brush);
    QVERIFY(press(&w, u"吸管"_s));
    QVERIFY(w.state().sampling_hair());
    QCOMPARE(w.feedback_label()->text(), u"点击右侧预览取色"_s);
    const QPoint corner = canvas_corner(w);

    // Other buttons and motion leave the eyedropper waiting.
    QTest::mouseClick(w.portrait(), Qt::RightButton, {}, corner);
    QTest::mouseMove(w.portrait(), corner + QPoint(3, 3));
    QVERIFY(w.state().sampling_hair());
    QCOMPARE(w.document().history().size(), 0);
    // So does the outline tab of the custom contour mode, which takes all input.
    w.contour_mode()->on = true;
    QTest::mouseClick(w.portrait(), Qt::LeftButton, {}, corner);
    QVERIFY(w.state().sampling_hair());
    w.contour_mode()->on = false;

    // Only the press is sent here, because sampling must be complete before the button is
    // released. The release later on must add no second step.
    QTest::mousePress(w.portrait(), Qt::LeftButton, {}, corner);
    flush_deletions();
    QVERIFY(!w.state().sampling_hair());
    QCOMPARE(w.document().history().size(), 1);
    QCOMPARE(w.feedback_label()->text(), u"已采样预览颜色"_s);
    // #3a4354 in HSV, rounded.
    QCOMPARE(channels(w), (QStringList{u"hue=219"_s, u"hairSat=31"_s, u"hairValue=33"_s}));
    // The press was the eyedropper's alone: no stroke began.
    QVERIFY(!w.state().drawing());
    QVERIFY(!w.look().contains(u"ink"_s));
    QTest::mouseRelease(w.portrait(), Qt::LeftButton, {}, corner);
    QCOMPARE(w.document().history().size(), 1);

    // A press outside the image only clears the flag.
    for (const QPointF outside : {QPointF(-0.5, 10), QPointF(w.portrait()->width(), 10)}) {
        QVERIFY(press(&w, u"吸管"_s));
        const Look before = w.look();
        // Called directly, since a fractional position outside the widget is not something a
        // simulated click can give.
        w.on_draw_input(EditorWindow::Pointer::Press, outside, Qt::LeftButton);
        QVERIFY(!w.state().sampling_hair());
        QCOMPARE(w.look(), before);
        QCOMPARE(w.document().history().size(), 1);
    }
}

void TestHairPalette::square_signals_follow_the_pointer()
{
    InlineSV square;
    square.resize(400, 200);
    // Both signals write to one list, so their order is checked along with their values.
    QStringList log;
    connect(&square, &InlineSV::started, &square, [&log] { log << u"started"_s; });
    connect(&square, &InlineSV::picked, &square,
            [&log](double s, double v) {
                // Six significant digits hide floating-point noise: 1 - 160 / 200 prints as 0.2.
                log << u"picked %1 %2"_s.arg(s, 0, 'g', 6).arg(v, 0, 'g', 6);
            });

    // Neither hovering nor the right button may start a pick.
    send_mouse(&square, QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::NoButton);
    send_mouse(&square, QEvent::MouseButtonPress, QPointF(100, 50), Qt::RightButton, Qt::RightButton);
    send_mouse(&square, QEvent::MouseButtonRelease, QPointF(100, 50), Qt::RightButton, Qt::NoButton);
    QCOMPARE(log, QStringList{});

    // 100 / 400 gives a saturation of 0.25. Brightness runs upwards while y runs downwards, so y =
    // 50 of 200 gives 1 - 0.25 = 0.75.
    send_mouse(&square, QEvent::MouseButtonPress, QPointF(100, 50), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(square.dragging);
    send_mouse(&square, QEvent::MouseMove, QPointF(300, 160), Qt::NoButton, Qt::LeftButton);
    // Beyond the edges the pick stays at the nearest edge.
    send_mouse(&square, QEvent::MouseMove, QPointF(-30, 260), Qt::NoButton, Qt::LeftButton);
    // Released away from the last move on purpose: a pick here would log 0.3 and 0.95, but a
    // release only ends the drag.
    send_mouse(&square, QEvent::MouseButtonRelease, QPointF(120, 10), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!square.dragging);
    send_mouse(&square, QEvent::MouseMove, QPointF(90, 90), Qt::NoButton, Qt::NoButton);
    QCOMPARE(log, (QStringList{u"started"_s, u"picked 0.25 0.75"_s, u"picked 0.75 0.2"_s,
                               u"picked 0 0"_s}));
    // The marker moves only when told.
    QCOMPARE(square.saturation, 1.0);
    QCOMPARE(square.brightness, 1.0);
}

void TestHairPalette::square_fill_and_marker_follow_values()
{
    InlineSV square;
    // Odd sizes put the middle of the square at the centre of pixel (100, 60), so that one pixel
    // can be compared exactly.
    square.resize(201, 121);
    // The hue is a fraction of the circle here, not degrees as in the look: 1 / 3 is 120 degrees,
    // green.
    square.set_values(1.0 / 3, 0.5, 0.5);
    // grab() renders the widget without a window being shown.
    QImage image = square.grab().toImage();
    QCOMPARE(image.pixelColor(0, 0).name(), u"#ffffff"_s);
    QCOMPARE(image.pixelColor(200, 0).name(), u"#00ff00"_s);
    QCOMPARE(image.pixelColor(0, 120).name(), u"#000000"_s);
    // Right edge at half brightness: full saturation leaves red and blue at 0 and green at 128.
    // The centre below, at half saturation, lifts both to 64, which gives #408040.
    QCOMPARE(image.pixelColor(200, 60).name(), u"#008000"_s);
    // The rings sit on (100.5, 60.5); inside them the fill shows through.
    QCOMPARE(image.pixelColor(100, 60).name(), u"#408040"_s);
    QVERIFY(image.pixelColor(105, 60).name() != u"#408040"_s);
    QVERIFY(image.pixelColor(95, 60).name() != u"#408040"_s);
    QVERIFY(image.pixelColor(100, 70).name() != u"#408040"_s);

    // The same square is used again, so a fill kept from the former hue would still be green in
    // this corner.
    square.set_values(0, 0.5, 0.5);
    image = square.grab().toImage();
    QCOMPARE(image.pixelColor(200, 0).name(), u"#ff0000"_s);
}

// Supplies main() with a QApplication, which widgets need, so each test file builds as a program
// of its own. The .moc include comes last because it needs the complete Q_OBJECT class declared in
// this source file.
QTEST_MAIN(TestHairPalette)
#include "test_hair_palette.moc"
