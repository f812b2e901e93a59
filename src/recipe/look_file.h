#pragma once

#include <QJsonObject>
#include <QString>

// Reading a look file the user picked: an editable PNG (extension "png" in
// any case) or a recipe JSON file. Pure and thread-safe, so a caller may run
// it away from the interface thread.
struct LookFileResult {
    bool ok = false;
    QString error;      // the user-facing message when not ok
    QJsonObject recipe; // a recipe that passed `valid` when ok
};

inline const QString MSG_UNREADABLE = QStringLiteral("无法读取参数文件");
inline const QString MSG_NOT_OUR_RECIPE = QStringLiteral("请选择本游戏 Vessa 版导出的参数文件");

bool is_png_name(const QString& path);
LookFileResult read_look_file(const QString& path);
