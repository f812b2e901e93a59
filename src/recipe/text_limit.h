#pragma once

#include <QString>
#include <QValidator>

// Text limits count characters (code points), not UTF-16 units: an emoji
// is one character, as it is to the person typing it.
qsizetype character_count(QStringView text);
// The first `limit` characters of `text`; a surrogate pair is never split.
QString first_characters(const QString& text, qsizetype limit);

// Holds a text field to at most `limit` characters. An edit that would go
// past it keeps only as much of what was just typed or pasted (the
// characters before the cursor) as fits, as a field's own length limit does
// with UTF-16 units; text set from outside is cut at its end.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(qsizetype limit, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    qsizetype limit_;
};
