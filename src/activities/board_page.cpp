/*
 * Shows the merge board and turns presses on its tiles into moves of the MergeBoard model, which
 * holds the grid and the scores. A merge puts its result into the kit's message and opens page 3
 * again, which replaces the widgets and calls build() anew; other replies go to the feedback line
 * and leave the page standing. The save of a new best reports through a callback, which adds to
 * the message and to the label of the latest build. That message is shared with the other pages,
 * so its beginning is tested before it is treated as a merge result.
 */
#include "activities/board_page.h"

#include "activities/merge_board.h"
#include "activities/page_kit.h"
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

// The bounce starts and ends at this height, which is also where the performer is first placed, so
// it doesn't jump.
constexpr int PERFORMER_TOP = 8;
const QString& MERGED = MergeBoard::MERGED;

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
                                     : MergeBoard::token_name(level) + u" "_s + QString::number(level) + u" 级"_s);
        setMinimumSize(55, 47);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setEnabled(level != 0);
        setCursor(level ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Has the tile repainted when the mouse enters or leaves; the hover fill in paintEvent
        // relies on it.
        setAttribute(Qt::WA_Hover);
        if (level && !picture.isNull()) {
            setIcon(QIcon(QPixmap::fromImage(picture)));
            QSize size = picture.size();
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
        // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside the
        // widget.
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
    // Called for each step of the bounce. place() works out the left edge again from the current
    // width, so a resize during the bounce holds.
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
        // Ends at 8 + 128 = 136, the performer's lower edge at rest, and is centred under its
        // width of 155 (25 + 105 + 25). It doesn't use top_, so the ground stays still while the
        // performer jumps.
        p.drawEllipse(QRectF(start + 25, 8 + 128 - 14, 105, 14));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    int top_ = PERFORMER_TOP;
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

// The kit is the QObject parent and deletes this page; kit and board are held by reference and
// must stay alive while it is used.
BoardPage::BoardPage(PageKit& kit, MergeBoard& board) : QObject(&kit), kit_(kit), board_(board) {}

// Makes the move in the model and shows its reply: a merge result rebuilds the page, any other
// text is just said, and an empty reply does nothing.
void BoardPage::merge(int index)
{
    // The callback reads the message as it stands when the save reports, since another one may
    // have replaced the merge result; the note is then left out.
    const QString said = board_.merge(index, [this](bool ok) {
        // A new best that cannot be saved stays in memory and goes to the
        // file with the next save that works.
        if (ok || !kit_.message.startsWith(MERGED))
            return;
        kit_.say(kit_.message + u"（最高分未保存）"_s);
        if (feedback_)
            feedback_->setText(kit_.message);
    });
    if (said.startsWith(MERGED)) {
        // Set before opening, because build() and the status line both take their text from it.
        kit_.message = said;
        // The pressed tile is among the widgets this replaces; open_page deletes them later, so
        // returning into its click handler is still possible.
        kit_.open(3);
    } else if (!said.isEmpty()) {
        kit_.say(said);
    }
}

void BoardPage::build()
{
    auto* strip = new BoardStrip;
    strip->setObjectName(u"BoardStrip"_s);
    strip->setMinimumHeight(145);
    strip->performer = kit_.portrait(kit_.get_look());
    strip->performer->setObjectName(u"BoardPerformer"_s);
    strip->performer->setParent(strip);
    strip->performer->setGeometry(12, PERFORMER_TOP, 155, 128);
    strip->performer->show();
    auto* feedback = new QLabel(kit_.message.startsWith(MERGED) ? kit_.message : u"点一颗棋子，附近的同级伙伴会聚过来！"_s,
                                strip);
    feedback->setObjectName(u"BoardFeedback"_s);
    feedback->setWordWrap(true);
    feedback->setGeometry(175, 38, 200, 78);
    feedback->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont big = feedback->font();
    big.setPixelSize(18);
    big.setBold(kit_.message.startsWith(MERGED));
    feedback->setFont(big);
    QPalette ink = feedback->palette();
    ink.setColor(QPalette::WindowText, QColor(0x4f5d3f));
    feedback->setPalette(ink);
    strip->feedback = feedback;
    // Kept for the save callback in merge(), which changes the text without a rebuild.
    feedback_ = feedback;
    kit_.body()->addWidget(strip);

    // A press on a tab clears the message first, so coming back to the board that way doesn't
    // repeat the bounce.
    if (kit_.message.startsWith(MERGED)) {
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
        bounce->start(QAbstractAnimation::DeleteWhenStopped);
    }

    kit_.label(kit_.body(), u"得分 "_s + QString::number(board_.score()) + u" · 最高 "_s + QString::number(board_.best()))
        ->setAlignment(Qt::AlignCenter);
    kit_.label(kit_.body(), u"点选棋子，吸附相邻八格中的同级棋子。"_s)->setAlignment(Qt::AlignCenter);

    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* grid_host = new QWidget;
    grid_host->setObjectName(u"BoardGrid"_s);
    auto* grid = new QGridLayout(grid_host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const QList<int>& levels = board_.grid();
    for (int i = 0; i < levels.size(); ++i) {
        const int level = levels[i];
        auto* tile = new Tile(level, level ? kit_.icon(MergeBoard::token(level)) : QImage());
        // The tile's position in the list is the index the model expects, whatever level it shows.
        connect(tile, &QPushButton::clicked, this, [this, i] { merge(i); });
        grid->addWidget(tile, i / 5, i % 5);
    }
    centre->addStretch(1);
    centre->addWidget(grid_host);
    centre->addStretch(1);
    kit_.body()->addWidget(holder);

    // Centred under the grid, as the labels above it are.
    auto* below = new QWidget;
    auto* actions = new QHBoxLayout(below);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    kit_.body()->addWidget(below);
    kit_.button(actions, u"重开棋盘"_s, [this] {
        // The new message lacks the merge prefix, so the rebuilt strip returns to the hint and the
        // performer stays at rest.
        board_.restart();
        kit_.message = u"新棋盘已就位。"_s;
        kit_.open(3);
    });
    actions->addStretch(1);
}

#include "board_page.moc"
