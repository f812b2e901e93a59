#include "editor/color_button.h"
#include "editor/editor_window.h"
#include "editor/qt_chinese.h"
#include "recipe/paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#define S QStringLiteral

namespace {

bool has_han(const QString& text)
{
    for (const char32_t c : text.toUcs4())
        if (QChar::script(c) == QChar::Script_Han)
            return true;
    return false;
}

// A name such as "HTML" stays as it is in every language.
bool acronym(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetter() && !(c.isUpper() && c.unicode() < 128))
            return false;
    return true;
}

// The texts of the dialog's buttons and labels the user sees that have
// letters in them, and of those the ones that are not in Chinese.
QStringList words_of(const QWidget& dialog, QStringList* foreign)
{
    QStringList texts;
    for (const auto* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&dialog))
            texts << button->text();
    for (const auto* label : dialog.findChildren<QLabel*>())
        if (label->isVisibleTo(&dialog))
            texts << label->text();
    QStringList words;
    for (const QString& text : std::as_const(texts)) {
        if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        words << text;
        if (!has_han(text) && !acronym(text))
            *foreign << text;
    }
    return words;
}

QString button_text(const QWidget& dialog, QDialogButtonBox::ButtonRole role)
{
    const auto* box = dialog.findChild<QDialogButtonBox*>();
    if (box)
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role)
                return b->text();
    return {};
}

// The window's own import dialog and the colour dialog of its first colour
// button, opened as a user opens them.
struct Dialogs {
    EditorWindow window;
    QFileDialog* file = nullptr;
    QColorDialog* colour = nullptr;

    Dialogs()
    {
        window.show();
        window.pick_file(S("import"));
        file = window.file_dialog();
        if (ColorButton* picker = window.findChild<ColorButton*>()) {
            picker->click();
            colour = picker->findChild<QColorDialog*>();
        }
    }
};

} // namespace

class TestQtChinese : public QObject {
    Q_OBJECT
    QTemporaryDir data_;
private slots:
    void initTestCase();
    void cleanupTestCase();
    void missing_translation_changes_nothing();
    void dialogs_read_chinese();
};

// The window keeps its files in a folder of the test's own.
void TestQtChinese::initTestCase()
{
    QVERIFY(data_.isValid());
    set_data_dir(data_.path());
}

void TestQtChinese::cleanupTestCase()
{
    set_data_dir(QString());
}

// Run first, before any window installs the translation.
void TestQtChinese::missing_translation_changes_nothing()
{
    QTemporaryDir empty;
    QVERIFY(!load_qt_chinese(empty.path()));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QCOMPARE(button_text(dialog, QDialogButtonBox::RejectRole), S("Cancel"));
}

// The window installs the translation itself, so its dialogs read Chinese
// however it is started.
void TestQtChinese::dialogs_read_chinese()
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(dir + S("/qtbase_zh_CN.qm")))
        QSKIP("Qt's Chinese translation is not installed (qt6-translations-l10n)");
    Dialogs dialogs;
    QVERIFY(dialogs.file);
    QVERIFY(dialogs.colour);
    QVERIFY(dialogs.file->isVisible());
    QVERIFY(dialogs.colour->isVisible());
    for (QWidget* dialog : {static_cast<QWidget*>(dialogs.file), static_cast<QWidget*>(dialogs.colour)}) {
        QStringList foreign;
        const QStringList words = words_of(*dialog, &foreign);
        QVERIFY2(words.size() >= 4, qPrintable(words.join(S(" | "))));
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(S(" | "))));
        const QString cancel = button_text(*dialog, QDialogButtonBox::RejectRole);
        QVERIFY2(has_han(cancel), qPrintable(cancel));
    }
}

QTEST_MAIN(TestQtChinese)
#include "test_qt_chinese.moc"
