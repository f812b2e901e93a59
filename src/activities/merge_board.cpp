/*
 * Runs a merging game on a 5 by 5 grid held as a flat list, row after row. A press gathers the
 * equal neighbours, refills them, raises the pressed cell and adds to the score. The best score
 * lives in the store and is written only when the running score passes it.
 */
#include "activities/merge_board.h"

#include "activities/panel_store.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

const std::array<int, 25> MergeBoard::START = {
    0, 1, 1, 2, 1, //
    1, 1, 2, 1, 1, //
    2, 1, 1, 3, 1, //
    1, 2, 1, 1, 2, //
    1, 1, 2, 1, 1,
};

const QString MergeBoard::MERGED = u"合成 "_s;

namespace {

// Level 1 and up: the token's picture key, and its name, which is that of
// the gift with the same picture. Level 5 and above share the last.
struct Token {
    QString key;
    QString name;
};
const QList<Token> TOKENS = {
    {u"star"_s, u"星星"_s}, {u"ribbon"_s, u"蝴蝶结"_s}, {u"flower"_s, u"花朵"_s},
    {u"heart"_s, u"爱心"_s}, {u"hat"_s, u"礼帽"_s}};

const Token& token_of(int level)
{
    // Needs level 1 or more, which both callers ensure. Level 7 gives min(7, 5) - 1 = 4, the last
    // token.
    return TOKENS[std::min<qsizetype>(level, TOKENS.size()) - 1];
}

} // namespace

MergeBoard::MergeBoard(PanelStore& store) : store_(store), grid_(START.begin(), START.end())
{
    random = [] { return QRandomGenerator::global()->generateDouble(); };
}

QString MergeBoard::token(int level)
{
    return level <= 0 ? QString() : token_of(level).key;
}

QString MergeBoard::token_name(int level)
{
    return level <= 0 ? QString() : token_of(level).name;
}

qint64 MergeBoard::best() const
{
    return store_.data().best;
}

QString MergeBoard::merge(int index, std::function<void(bool)> best_written)
{
    if (index < 0 || index >= grid_.size())
        return {};
    const int level = grid_[index];
    if (level == 0)
        return {};
    const int row = index / 5, column = index % 5;
    QList<int> members;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const int r = row + dr, c = column + dc;
            // Row and column are checked apart: from index 4, column 5 is skipped instead of
            // reaching index 5 in the next row.
            if ((dr == 0 && dc == 0) || r < 0 || r > 4 || c < 0 || c > 4)
                continue;
            if (grid_[r * 5 + c] == level)
                members.append(r * 5 + c);
        }
    if (members.isEmpty())
        return u"附近没有同级棋子。"_s;
    // All members were gathered first, so a refilled cell cannot join this merge.
    for (int m : members)
        grid_[m] = random() < 0.75 ? 1 : 2;
    grid_[index] = level + 1;
    // Uses the level before the raise: three neighbours of level 2 give (3 + 1) * 2 * 10 = 80.
    const qint64 points = qint64(members.size() + 1) * level * 10;
    score_ += points;
    // Without a new best nothing is written and best_written is never called.
    if (score_ > store_.data().best) {
        store_.data().best = score_;
        store_.write(std::move(best_written));
    }
    return MERGED + QString::number(level + 1) + u" 级！＋"_s + QString::number(points) + u" 分"_s;
}

void MergeBoard::restart()
{
    grid_ = QList<int>(START.begin(), START.end());
    score_ = 0;
}
