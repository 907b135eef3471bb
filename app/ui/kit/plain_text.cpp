#include "ui/kit/plain_text.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <limits>

namespace {

// A label of the data never sets a width of its own: a name, an address or a
// reference pasted without a space would otherwise make the label, and every
// layout above it up to the window, at least as wide as the whole text. Past
// its width, a wrapped label breaks its text anywhere and a one-line label
// cuts it with an ellipsis. Text that fits is left to QLabel, pixel for pixel.
class PlainLabel : public QLabel {
public:
    explicit PlainLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

    QSize minimumSizeHint() const override {
        QSize size = QLabel::minimumSizeHint();
        if (!text().isEmpty())
            size.setWidth(
                qMin(size.width(), frameWidthAround() + fontMetrics().averageCharWidth() * kShortest));
        return size;
    }

    QSize sizeHint() const override {
        const QSize natural = QLabel::sizeHint();
        // QLabel lays wrapped text out about 80 characters wide, unless a word is longer.
        const int wide = frameWidthAround() + fontMetrics().averageCharWidth() * 80;
        if (!wordWrap() || natural.width() <= wide)
            return natural;
        return {wide, heightForWidth(wide)};
    }

    int heightForWidth(int width) const override {
        const int inside = width - frameWidthAround();
        if (!wordWrap() || !overflows(inside))
            return QLabel::heightForWidth(width);
        const int tall = std::numeric_limits<int>::max() / 4;
        const QRect box = fontMetrics().boundingRect(QRect(0, 0, inside, tall), Qt::TextWrapAnywhere, text());
        const QMargins around = contentsMargins();
        return box.height() + around.top() + around.bottom() + 2 * margin();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QRect box = textBox();
        if (!overflows(box.width())) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        QStyleOption option;
        option.initFrom(this);
        const int direction = text().isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        const Qt::Alignment aligned =
            QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
        if (wordWrap()) {
            style()->drawItemText(&painter, box, Qt::TextWrapAnywhere | int(aligned) | direction,
                                  option.palette, isEnabled(), text(), foregroundRole());
            return;
        }
        QStringList lines = text().split(u'\n');
        for (QString& line : lines)
            line = fontMetrics().elidedText(line, Qt::ElideRight, box.width());
        style()->drawItemText(&painter, box, int(aligned) | direction, option.palette, isEnabled(),
                              lines.join(u'\n'), foregroundRole());
    }

private:
    static constexpr int kShortest = 6;

    // What the label paints itself, when QLabel would let the text run past `width`.
    bool overflows(int width) const {
        if (text().isEmpty() || width <= 0)
            return false;
        if (!wordWrap()) {
            const QStringList lines = text().split(u'\n');
            return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                return fontMetrics().horizontalAdvance(line) > width;
            });
        }
        const int tall = std::numeric_limits<int>::max() / 4;
        return fontMetrics().boundingRect(QRect(0, 0, width, tall), Qt::TextWordWrap, text()).width() > width;
    }
    QRect textBox() const {
        return contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    }
    int frameWidthAround() const {
        const QMargins around = contentsMargins();
        return around.left() + around.right() + 2 * margin();
    }
};

} // namespace

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(parent);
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
