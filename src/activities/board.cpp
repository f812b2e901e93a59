/*
 * Plays and draws the merge board, a 5 by 5 grid of levelled tiles below a strip with a portrait
 * and a feedback text. A press on a tile runs _merge, which changes board, score, best and message
 * and ends with _page(3); _board_ui builds its widgets from those same members, so they must be
 * complete by then. The widgets keep no game state of their own. How message begins decides
 * whether the strip celebrates a merge or shows the standing hint.
 */
#include "activities/activities.h"

#include "activities/figure_surface.h"
#include "activities/panel_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int PERFORMER_TOP = 8;
// Doubles as a marker: _merge starts its result with it, and _board_ui looks for it to choose the
// bold text and the bounce.
const QString MERGED = u"合成 "_s;

// Level 1 and up: the token's picture key, and its name, which is that of
// the gift with the same picture. Level 5 and above share the last.
const QList<Named> TOKENS = {
    {u"star"_s, u"星星"_s}, {u"ribbon"_s, u"蝴蝶结"_s}, {u"flower"_s, u"花朵"_s},
    {u"heart"_s, u"爱心"_s}, {u"hat"_s, u"礼帽"_s}};

// Needs a level of 1 or more, as 0 would index -1. Level 3 gives entry 2, the flower; level 7 is
// capped to 5 and gives entry 4, the hat.
const Named& token_of(int level)
{
    return TOKENS[std::min<qsizetype>(level, TOKENS.size()) - 1];
}

// One cell of the board: a rounded tile with its token's picture and level,
// looking the same whether it can be pressed or not.
class Tile : public QPushButton {
public:
    Tile(int level, const QImage& picture) : level_(level)
    {
        setText(level == 0 ? u"×"_s : QString::number(level));
        setToolTip(level == 0 ? u"阻挡格"_s : QString::number(level) + u" 级"_s);
        // The text shows only the level; the token is in the picture.
        setAccessibleName(level == 0 ? u"阻挡格"_s
                                     : token_of(level).text + u" "_s + QString::number(level) + u" 级"_s);
        setMinimumSize(55, 47);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setEnabled(level != 0);
        setCursor(level ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAttribute(Qt::WA_Hover);
        if (level && !picture.isNull()) {
            setIcon(QIcon(QPixmap::fromImage(picture)));
            QSize size = picture.size();
            // Fits the picture into 25 by 25 undistorted: 100 by 60 becomes 25 by 15.
            size.scale(25, 25, Qt::KeepAspectRatio);
            setIconSize(size);
        }
    }
    QSize sizeHint() const override { return QSize(64, 52); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = level_ ? QColor(0xfff9ed) : QColor(0xb8b6c1);
        if (level_ && isDown())
            fill = QColor(0xf6ead2);
        else if (level_ && underMouse())
            fill = QColor(0xfff3dc);
        p.setPen(QPen(QColor(0xd6c7b6), 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        QFont f = font();
        f.setBold(true);
        // A blocked tile looks the same although it is disabled.
        paint_face(p, *this, f, QColor(0x665663), 4);
    }

private:
    int level_;
};

// The strip above the board: the performer and the feedback label, kept
// centred as one group 340 wide. The performer's top is a property so the
// bounce can animate it while a resize keeps placing it across.
class BoardStrip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int performer_top READ performer_top WRITE set_performer_top)
public:
    QWidget* performer = nullptr;
    QLabel* feedback = nullptr;

    int performer_top() const { return top_; }
    void set_performer_top(int top)
    {
        top_ = top;
        place();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe7edd9));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        // A soft ground for the performer to land on.
        const int start = std::max(8, (width() - 340) / 2);
        p.setBrush(QColor(0xd6e2c3));
        p.drawEllipse(QRectF(start + 25, 8 + 128 - 14, 105, 14));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    int top_ = PERFORMER_TOP;
    // In a strip 600 wide the group starts at (600 - 340) / 2 = 130, with the label at 286; a
    // narrow strip keeps a left margin of 8. The children are assigned after construction, hence
    // the null checks.
    void place()
    {
        const int start = std::max(8, (width() - 340) / 2);
        if (performer)
            performer->move(start, top_);
        if (feedback)
            feedback->move(start + 156, 38);
    }
};

} // namespace

// Row by row, so a cell is row * 5 + column. The 0 is the blocked cell: merges skip it and refills
// are 1 or 2, so it stays blocked for the whole game.
const std::array<int, 25> ActivitiesPanel::START = {
    0, 1, 1, 2, 1, //
    1, 1, 2, 1, 1, //
    2, 1, 1, 3, 1, //
    1, 2, 1, 1, 2, //
    1, 1, 2, 1, 1,
};

QString ActivitiesPanel::token(int level)
{
    return level <= 0 ? QString() : token_of(level).key;
}

// Merges the pressed tile with the equal tiles among its eight neighbours. The pressed cell rises
// one level and each absorbed cell is refilled. There is one round per press: equal tiles further
// away, or refills that now match, wait for another press. An index off the board or a blocked
// cell changes nothing.
void ActivitiesPanel::_merge(int index)
{
    if (index < 0 || index >= board.size())
        return;
    const int level = board[index];
    if (level == 0)
        return;
    const int row = index / 5, column = index % 5;
    QList<int> members;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const int r = row + dr, c = column + dc;
            // Row and column are checked apart because the flat index would wrap: from cell 5 (row
            // 1, column 0), column -1 would reach cell 4, at the far end of row 0.
            if ((dr == 0 && dc == 0) || r < 0 || r > 4 || c < 0 || c > 4)
                continue;
            if (board[r * 5 + c] == level)
                members.append(r * 5 + c);
        }
    if (members.isEmpty()) {
        _say(u"附近没有同级棋子。"_s);
        return;
    }
    // With random uniform in [0, 1), three refills in four are level 1 and the rest level 2. The
    // pressed cell isn't among the members.
    for (int m : members)
        board[m] = random() < 0.75 ? 1 : 2;
    board[index] = level + 1;
    // The pressed tile counts too: a level 2 tile with three equal neighbours scores (3 + 1) * 2 *
    // 10 = 80 and becomes level 3.
    const qint64 points = qint64(members.size() + 1) * level * 10;
    score += points;
    message = MERGED + QString::number(level + 1) + u" 级！＋"_s + QString::number(points) + u" 分"_s;
    if (score > best) {
        best = score;
        // A new best that cannot be saved stays in memory and goes to the
        // file with the next save that works.
        if (!_save_data())
            message += u"（最高分未保存）"_s;
    }
    // Comes last so that the page is built with the final message, including a failed save.
    _page(3);
}

void ActivitiesPanel::_board_ui()
{
    auto* strip = new BoardStrip;
    strip->setObjectName(u"BoardStrip"_s);
    strip->setMinimumHeight(145);
    strip->performer = _portrait(get_look());
    strip->performer->setObjectName(u"BoardPerformer"_s);
    // setParent leaves a widget hidden, so the show() below is needed for the portrait to appear.
    strip->performer->setParent(strip);
    strip->performer->setGeometry(12, PERFORMER_TOP, 155, 128);
    strip->performer->show();
    auto* feedback = new QLabel(message.startsWith(MERGED) ? message : u"点一颗棋子，附近的同级伙伴会聚过来！"_s,
                                strip);
    feedback->setObjectName(u"BoardFeedback"_s);
    feedback->setWordWrap(true);
    feedback->setGeometry(175, 38, 200, 78);
    feedback->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont big = feedback->font();
    big.setPixelSize(18);
    big.setBold(message.startsWith(MERGED));
    feedback->setFont(big);
    QPalette ink = feedback->palette();
    ink.setColor(QPalette::WindowText, QColor(0x4f5d3f));
    feedback->setPalette(ink);
    strip->feedback = feedback;
    body_->addWidget(strip);

    // Another message, such as the one for a new board, leaves the performer at rest and the hint
    // in the label.
    if (message.startsWith(MERGED)) {
        auto* bounce = new QSequentialAnimationGroup(strip);
        auto* up = new QPropertyAnimation(strip, "performer_top", bounce);
        up->setDuration(120);
        up->setStartValue(PERFORMER_TOP);
        up->setEndValue(1);
        up->setEasingCurve(QEasingCurve::OutQuad);
        auto* down = new QPropertyAnimation(strip, "performer_top", bounce);
        down->setDuration(180);
        down->setStartValue(1);
        down->setEndValue(PERFORMER_TOP);
        down->setEasingCurve(QEasingCurve::OutBounce);
        bounce->addAnimation(up);
        bounce->addAnimation(down);
        // The group deletes itself when done; as a child of the strip it also goes if the strip is
        // destroyed in mid-bounce.
        bounce->start(QAbstractAnimation::DeleteWhenStopped);
    }

    _label(body_, u"得分 "_s + QString::number(score) + u" · 最高 "_s + QString::number(best))
        ->setAlignment(Qt::AlignCenter);
    _label(body_, u"点选棋子，吸附相邻八格中的同级棋子。"_s)->setAlignment(Qt::AlignCenter);

    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* grid_host = new QWidget;
    grid_host->setObjectName(u"BoardGrid"_s);
    auto* grid = new QGridLayout(grid_host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (int i = 0; i < board.size(); ++i) {
        const int level = board[i];
        auto* tile = new Tile(level, level ? _icon(token(level)) : QImage());
        // The index is captured by value and is the same row * 5 + column position that _merge
        // takes apart.
        connect(tile, &QPushButton::clicked, this, [this, i] { _merge(i); });
        grid->addWidget(tile, i / 5, i % 5);
    }
    centre->addStretch(1);
    centre->addWidget(grid_host);
    centre->addStretch(1);
    body_->addWidget(holder);

    // Centred under the grid, as the labels above it are.
    auto* below = new QWidget;
    auto* actions = new QHBoxLayout(below);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    body_->addWidget(below);
    // Restarting restores the starting grid and clears the score, but leaves the best score as it
    // is.
    _button(actions, u"重开棋盘"_s, [this] {
        board = QList<int>(START.begin(), START.end());
        score = 0;
        message = u"新棋盘已就位。"_s;
        _page(3);
    });
    actions->addStretch(1);
}

#include "board.moc"
