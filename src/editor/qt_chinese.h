#pragma once

#include <QLibraryInfo>
#include <QString>

// Qt's own dialogs and standard buttons (the file dialog, the colour
// dialog) in Simplified Chinese, whatever the system language: installs
// Qt's translation "qtbase_zh_CN" from `dir` into the application, once,
// and makes Chinese the default locale. The editor window calls it when it
// is made, so every dialog it opens reads Chinese. False when the
// translation is not there; the dialogs then stay as Qt wrote them and the
// app runs on.
bool load_qt_chinese(const QString& dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
