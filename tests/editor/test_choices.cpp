#include "editor/widgets.h"

#include <QtTest>

#define S QStringLiteral

namespace {

QStringList texts_of(const QComboBox& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.itemText(i);
    return texts;
}

} // namespace

class TestChoices : public QObject {
    Q_OBJECT
private slots:
    void kept_items_serve_the_next_list();
};

// A page built again hands its new list the items it kept while the names
// are the same; each list keeps its own choice, and a list whose items were
// replaced is left empty rather than holding freed ones.
void TestChoices::kept_items_serve_the_next_list()
{
    KeptChoices kept;
    const QStringList names = {S("当前角色"), S("小雪"), S("阿岚")}, ids = {S("current"), S("41"), S("7")};
    auto first = std::make_unique<QComboBox>();
    kept.fill(first.get(), names, ids, 2);
    QComboBox second;
    kept.fill(&second, names, ids, 0);
    QCOMPARE(second.model(), first->model());
    QCOMPARE(texts_of(second), names);
    QCOMPARE(first->currentIndex(), 2);
    QCOMPARE(second.currentIndex(), 0);
    QCOMPARE(second.itemData(1).toString(), S("41"));

    // Names as before but other data: new items.
    QComboBox third;
    kept.fill(&third, names, {S("current"), S("41"), S("8")}, 1);
    QVERIFY(third.model() != second.model());
    QCOMPARE(third.itemData(2).toString(), S("8"));
    QCOMPARE(first->count(), 0);
    QCOMPARE(second.count(), 0);
    QCOMPARE(third.currentText(), S("小雪"));

    // A list that goes leaves the kept items to the others.
    QComboBox fourth;
    kept.fill(&fourth, names, {S("current"), S("41"), S("8")}, 2);
    QCOMPARE(fourth.model(), third.model());
    first.reset();
    QCOMPARE(texts_of(fourth), names);
    QCOMPARE(fourth.currentText(), S("阿岚"));
}

QTEST_MAIN(TestChoices)
#include "test_choices.moc"
