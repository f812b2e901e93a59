#include "recipe/text_limit.h"

#include <algorithm>

namespace {

// The index just past the character that starts at `i`.
qsizetype next_character(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? i + 2
                                                                                            : i + 1;
}

// The index where the character that ends at `i` starts.
qsizetype previous_character(QStringView text, qsizetype i)
{
    return i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate() ? i - 2 : i - 1;
}

} // namespace

qsizetype character_count(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); i = next_character(text, i))
        ++n;
    return n;
}

QString first_characters(const QString& text, qsizetype limit)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < limit && end < text.size(); ++n)
        end = next_character(text, end);
    return end < text.size() ? text.left(end) : text;
}

CharacterLimit::CharacterLimit(qsizetype limit, QObject* parent) : QValidator(parent), limit_(limit)
{
}

QValidator::State CharacterLimit::validate(QString& input, int& pos) const
{
    qsizetype excess = character_count(input) - limit_;
    if (excess <= 0)
        return Acceptable;
    // What was just typed or pasted ends at the cursor; its last characters
    // go first.
    qsizetype cut = std::clamp<qsizetype>(pos, 0, input.size());
    qsizetype from = cut;
    for (; excess > 0 && from > 0; --excess)
        from = previous_character(input, from);
    input.remove(from, cut - from);
    pos = int(from);
    // Anything still over (text whose cursor was at its start) goes at the end.
    if (excess > 0)
        input = first_characters(input, limit_);
    return Acceptable;
}
