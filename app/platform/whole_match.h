#pragma once

#include <QRegularExpression>
#include <QString>

// A pattern that a text must match from its first character to its last.
// "^…$" does not say that: "$" also matches before a final line feed, so
// "^[0-9]{4}$" takes "1234\n". The pattern is anchored at the text's very
// start and end instead (\A and \z).
inline QRegularExpression wholeTextPattern(const QString& pattern,
                                           QRegularExpression::PatternOptions options = {}) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
}
