#pragma once

#include <QList>
#include <QString>
#include <array>
#include <functional>

class PanelStore;

// The merge board: a 5 x 5 grid of token levels (0 is the blocked cell),
// the score of this game and the best score, kept in the panel's store.
// No widgets.
class MergeBoard {
public:
    explicit MergeBoard(PanelStore& store);

    static const std::array<int, 25> START;
    // The token picture of a level, and the token's name.
    static QString token(int level);
    static QString token_name(int level);
    // Every message of a merge starts with this.
    static const QString MERGED;

    const QList<int>& grid() const { return grid_; }
    void set_grid(const QList<int>& grid) { grid_ = grid; }
    qint64 score() const { return score_; }
    qint64 best() const;

    // Merges the tokens of the pressed cell's level among its eight
    // neighbours (rows do not wrap) into it, one level up; each neighbour
    // taken is refilled with level 1, or level 2 when the random source
    // draws 0.75 or more. Scores (members + 1) × level × 10. A new best is
    // stored; `best_written` gets the store's answer (a best that could
    // not be stored stays in memory and goes with the next write).
    // Returns the message: empty when nothing can be pressed there.
    QString merge(int index, std::function<void(bool)> best_written = {});
    // A new game on the starting grid; the best stays.
    void restart();

    // Uniform numbers in [0, 1) for the refills.
    std::function<double()> random;

private:
    PanelStore& store_;
    QList<int> grid_;
    qint64 score_ = 0;
};
