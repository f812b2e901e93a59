#pragma once

#include <QString>

// The user data directory: Qt's AppDataLocation for the application name
// "Pinbloom" (on Linux ~/.local/share/Pinbloom, following XDG_DATA_HOME).
// Created on first use.
QString data_dir();
QString data_path(const QString& file_name);
// Points the data directory elsewhere (tests); empty restores the default.
void set_data_dir(const QString& dir);

// The asset directory is the folder that holds "assets/". Looked up in this
// order: PINBLOOM_ASSET_DIR, beside the executable, share/Pinbloom of the
// prefix the executable is installed in, then the installed data directories
// (for example /usr/share/Pinbloom).
QString asset_dir();
// `relative` such as "assets/face-soft.png" or "assets/gifts/star.svg".
QString asset_path(const QString& relative);
void set_asset_dir(const QString& dir);
