#include "ui/kit/plain_text.h"

#include <QLabel>

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* textLabel(const QString& text, TextStyle style, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

QLabel* spacedHeading(const QString& text, TextStyle style) {
    QLabel* label = textLabel(text, style);
    QFont f = label->font();
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(f);
    return label;
}
