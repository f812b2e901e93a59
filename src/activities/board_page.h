#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>

class MergeBoard;
class PageKit;

// The merge board page "合成棋盘": the performer strip with its feedback,
// the scores, the 5 x 5 tiles and "重开棋盘". It draws the board and hands
// the pressed tile to it.
class BoardPage : public QObject {
    Q_OBJECT
public:
    BoardPage(PageKit& kit, MergeBoard& board);

    // Fills the kit's body.
    void build();
    void merge(int index);

private:
    PageKit& kit_;
    MergeBoard& board_;
    QPointer<QLabel> feedback_;
};
