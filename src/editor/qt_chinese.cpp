#include "editor/qt_chinese.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool load_qt_chinese(const QString& dir)
{
    // One translator for the application, however many windows are made.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    // Dates, sizes and numbers in the dialogs follow the same language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), dir) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
