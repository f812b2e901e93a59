#pragma once

#include "recipe/look.h"

#include <QString>

// Reading a look file the user picked: an editable PNG (extension "png" in
// any case) or a recipe JSON file. Pure and thread-safe, so a caller may run
// it away from the interface thread.
struct LookFileResult {
    bool ok = false;
    QString error;      // the user-facing message when not ok
    Look recipe; // a recipe that passed `valid` when ok
};

inline const QString MSG_UNREADABLE = QStringLiteral("无法读取参数文件");
inline const QString MSG_NOT_OUR_RECIPE = QStringLiteral("请选择本游戏 Vessa 版导出的参数文件");

bool is_png_name(const QString& path);
// A file the user picked, within the import's limits (`MAX_FILE` for a PNG,
// `MAX_RECIPE` for a recipe file).
LookFileResult read_look_file(const QString& path);

// The saved look "oc-look.json", read whatever size "保存造型" gave it:
// `valid` bounds neither free keys nor the text of numbers, so the bound is
// memory. MAX_SAVED_LOOK holds every ink layer filled to `valid`'s limits
// with whole-number points (16 layers x 1000 marks x 8192 points, about
// 1.8 GB of text) beside an imported look; a machine with less than sixteen
// times the file's size in memory refuses it (saved_look_limit).
constexpr qint64 MAX_SAVED_LOOK = 2LL * 1024 * 1024 * 1024;
qint64 saved_look_limit();
LookFileResult read_saved_look(const QString& path);
