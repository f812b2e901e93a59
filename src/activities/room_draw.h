#pragma once

#include <QSize>

class FigureSurface;
class MeetingRoom;
class QFont;
class QPainter;

// The meeting room's picture beneath its figures, `size` pixels large: wall,
// floor, window, shelf and bunting, a shadow under each figure of `surface`
// (none without one), and while the two touch, the speaker's bubble in
// `font` at 15 pixels.
void draw_room(QPainter& p, QSize size, const MeetingRoom& room, const FigureSurface* surface, const QFont& font);
