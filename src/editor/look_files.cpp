#include "editor/editor_window.h"

#include "core/executor.h"
#include "core/file_writer.h"
#include "recipe/look_file.h"
#include "recipe/recipe_png.h"
#include "recipe/store.h"
#include "render/portrait_view.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <memory>

namespace {

struct FileActionSettings {
    QFileDialog::AcceptMode mode;
    QString filter;
    QString suggested;
    QString suffix;
};

FileActionSettings settings_for(const QString& action)
{
    if (action == QLatin1String("photo"))
        return {QFileDialog::AcceptSave, QStringLiteral("PNG 图片 (*.png)"),
                QStringLiteral("OC造型.png"), QStringLiteral("png")};
    if (action == QLatin1String("share"))
        return {QFileDialog::AcceptSave, QStringLiteral("OC 造型参数 (*.json)"),
                QStringLiteral("OC造型.json"), QStringLiteral("json")};
    return {QFileDialog::AcceptOpen, QStringLiteral("造型参数或本作可编辑 PNG (*.json *.png)"),
            QString(), QString()};
}

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

void EditorWindow::pick_file(const QString& action)
{
    file_action = action;
    if (!dialog) {
        dialog = new QFileDialog(this);
        // Qt's own dialog looks and behaves the same on every desktop.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setDirectory(QDir::home());
        dialog->setWindowModality(Qt::WindowModal);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
            if (!path.isEmpty())
                on_file(file_action, path);
        });
        // Enter accepts the dialog while the name field's completion list is
        // open; the list would stay on screen over the editor and eat a click.
        connect(dialog, &QDialog::finished, dialog, [d = dialog] {
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                if (QCompleter* completer = name->completer())
                    completer->popup()->hide();
        });
    }
    const FileActionSettings s = settings_for(action);
    dialog->setAcceptMode(s.mode);
    dialog->setFileMode(s.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    dialog->setNameFilter(s.filter);
    dialog->setDefaultSuffix(s.suffix);
    dialog->selectFile(s.suggested);
    if (s.suggested.isEmpty()) {
        // selectFile keeps the previous action's name when given none.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->clear();
    }
    dialog->setWindowTitle(s.mode == QFileDialog::AcceptOpen ? QStringLiteral("导入")
                                                              : QStringLiteral("保存"));
    const QSize size(width() * 8 / 10, height() * 8 / 10);
    dialog->resize(size);
    dialog->move(mapToGlobal(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2)));
    dialog->open();
}

void EditorWindow::on_file(const QString& action, const QString& path)
{
    if (action == QLatin1String("photo"))
        export_photo(path);
    else if (action == QLatin1String("share"))
        share_look(path);
    else if (action == QLatin1String("import"))
        import_look(path);
}

void EditorWindow::export_photo(const QString& path)
{
    // The picture must carry no editing overlay.
    view->nodes_for.clear();
    view->custom_axis = false;
    view->custom_points = false;
    view->custom_preview.clear();
    view->selection_loop.clear();
    // Draw the frame now, so what is read back is what the screen showed
    // without the overlays, caches caught up.
    view->repaint();
    const QImage picture = preview_image();
    refresh();
    view->selection_loop = selection_loop;
    view->update();

    // Encoding and writing run beside the interface; the picture and the
    // recipe are taken now.
    const Look r = recipe(look());
    feedback->setText(QStringLiteral("正在保存…"));
    auto result = std::make_shared<WriteResult>(WriteResult::Ok);
    files->write(
        path,
        [picture, r] {
            const QByteArray png = png_bytes(picture);
            if (png.isEmpty())
                return QByteArray();
            const recipe_png::EncodeResult encoded = recipe_png::encode(png, r);
            return encoded.ok ? encoded.data : QByteArray();
        },
        [this, path, result](bool ok) {
            feedback->setText(ok ? QStringLiteral("图片已保存，可再次导入编辑")
                                 : write_failure_text(QStringLiteral("图片导出失败"), path, *result));
        },
        keeping_result(write_chosen_file, result));
}

void EditorWindow::share_look(const QString& path)
{
    write_json(path, QStringLiteral("参数文件已保存，可发给朋友导入"), QStringLiteral("参数导出失败"));
}

QFuture<QString> EditorWindow::import_look(const QString& path)
{
    // Reading, decoding and validating a file near the size limits takes
    // long enough to be felt, so it runs beside the interface; only the
    // result is applied here.
    if (const QString held = import_held(); !held.isEmpty()) {
        feedback->setText(held);
        return QtFuture::makeReadyFuture(held);
    }
    const int generation = ++import_generation;
    ++import_running_;
    feedback->setText(QStringLiteral("正在读取…"));
    auto answer = std::make_shared<QPromise<QString>>();
    answer->start();
    import_answers_.append(answer);
    // Delivered on this thread, and dropped if the window is gone by then.
    executor::then(executor::beside([path] { return read_look_file(path); }), this,
                   [this, generation](const LookFileResult& result) { finish_import(generation, result); });
    return answer->future();
}

void EditorWindow::answer_imports()
{
    const QString message = feedback->text();
    for (const std::shared_ptr<QPromise<QString>>& answer : std::exchange(import_answers_, {})) {
        answer->addResult(message);
        answer->finish();
    }
}

void EditorWindow::finish_import(int generation, const LookFileResult& result)
{
    --import_running_;
    // A newer import replaced this one while it was being read.
    if (generation != import_generation)
        return;
    // Read while the close asked about the look, which stays as it was.
    if (const QString held = import_held(); !held.isEmpty())
        feedback->setText(held);
    else if (!result.ok)
        feedback->setText(result.error);
    else if (set_look(recipe_look(result.recipe)))
        feedback->setText(QStringLiteral("已导入造型，可继续编辑"));
    answer_imports();
}
