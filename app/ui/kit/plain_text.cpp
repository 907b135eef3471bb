#include "ui/kit/plain_text.h"

#include "core/format/bidi_text.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <algorithm>
#include <limits>

namespace {

// A label of the data never sets a width of its own: a name, an address or a
// reference pasted without a space would otherwise make the label, and every
// layout above it up to the window, at least as wide as the whole text. Past
// its width, a wrapped label breaks its text anywhere and a one-line label
// cuts it with an ellipsis. Text of either direction keeps the label's
// alignment. Text that fits is left to QLabel, pixel for pixel.
// Text longer than kShownLength never reaches QLabel's own layout, which
// measures and draws the whole text: the label measures and paints shownPart.
class PlainLabel : public QLabel {
public:
    explicit PlainLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

    QSize minimumSizeHint() const override {
        QSize size = bounded() ? measured(QWIDGETSIZE_MAX) : QLabel::minimumSizeHint();
        if (!text().isEmpty())
            size.setWidth(
                qMin(size.width(), frameWidthAround() + fontMetrics().averageCharWidth() * kShortest));
        return size;
    }

    QSize sizeHint() const override {
        const QSize natural = bounded() ? measured(QWIDGETSIZE_MAX) : QLabel::sizeHint();
        // QLabel lays wrapped text out about 80 characters wide, unless a word is longer.
        const int wide = frameWidthAround() + fontMetrics().averageCharWidth() * 80;
        if (!wordWrap() || natural.width() <= wide)
            return natural;
        return {wide, heightForWidth(wide)};
    }

    int heightForWidth(int width) const override {
        const int inside = width - frameWidthAround();
        if (!wordWrap())
            return bounded() ? measured(QWIDGETSIZE_MAX).height() : QLabel::heightForWidth(width);
        if (overflows(inside))
            return measured(inside, Qt::TextWrapAnywhere).height();
        return bounded() ? measured(inside, Qt::TextWordWrap).height() : QLabel::heightForWidth(width);
    }

protected:
    // Selecting a text past the bound would hand the whole of it to QLabel's
    // text document, laid out at the first click or focus: such a text is
    // shown, not selectable.
    bool event(QEvent* event) override {
        if (bounded() && event->type() == QEvent::ShortcutOverride)
            return QFrame::event(event);
        return QLabel::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        bounded() ? QFrame::mousePressEvent(event) : QLabel::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        bounded() ? QFrame::mouseMoveEvent(event) : QLabel::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        bounded() ? QFrame::mouseReleaseEvent(event) : QLabel::mouseReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        bounded() ? QFrame::contextMenuEvent(event) : QLabel::contextMenuEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        bounded() ? QFrame::keyPressEvent(event) : QLabel::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        bounded() ? QFrame::focusInEvent(event) : QLabel::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        bounded() ? QFrame::focusOutEvent(event) : QLabel::focusOutEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        const QRect box = textBox();
        const QString shown = layouts().shown;
        const bool rightToLeft = shown.isRightToLeft();
        const bool overflowing = overflows(box.width());
        // QLabel would also align a text by its own direction: an Arabic name
        // set left would stand at the far right of its row, apart from the rest.
        if (!bounded() && !overflowing && rightToLeft == (layoutDirection() == Qt::RightToLeft)) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        QStyleOption option;
        option.initFrom(this);
        const int direction = rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        const Qt::Alignment aligned = QStyle::visualAlignment(layoutDirection(), alignment());
        if (wordWrap()) {
            const int wrap = overflowing ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
            style()->drawItemText(&painter, box, wrap | int(aligned) | direction, option.palette, isEnabled(),
                                  shown, foregroundRole());
            return;
        }
        style()->drawItemText(&painter, box, int(aligned) | direction, option.palette, isEnabled(),
                              elidedLines(box.width()), foregroundRole());
    }

private:
    static constexpr int kShortest = 6;
    static constexpr qsizetype kRemembered = 8;

    struct Layout {
        int width;
        int flags;
        QRect box;
    };
    struct Elided {
        int width;
        QString text;
    };
    struct Layouts {
        QString shown;
        QFont font;
        QList<Layout> boxes;
        QList<Elided> elided;
    };
    mutable Layouts m_layouts;

    bool bounded() const { return text().size() > kShownLength; }
    // What the label paints itself, when QLabel would let the text run past `width`.
    bool overflows(int width) const {
        if (text().isEmpty() || width <= 0)
            return false;
        return laidOut(wordWrap() ? width : QWIDGETSIZE_MAX, wordWrap() ? Qt::TextWordWrap : 0).width() >
               width;
    }
    // The size of shownPart laid out `inside` pixels wide, the label's frame and margins around it.
    QSize measured(int inside, int flags = 0) const {
        const QRect box = laidOut(inside, flags);
        const QMargins around = contentsMargins();
        return {box.width() + frameWidthAround(),
                box.height() + around.top() + around.bottom() + 2 * margin()};
    }
    // Laying out is the dear step (shaping, colour emoji decoded from their
    // pictures), and a label asks the same few widths again and again for its
    // hints, its height for a width and its painting: each is laid out once
    // per shown text and font.
    QRect laidOut(int width, int flags) const {
        const Layouts& known = layouts();
        for (const Layout& layout : known.boxes)
            if (layout.width == width && layout.flags == flags)
                return layout.box;
        const int tall = std::numeric_limits<int>::max() / 4;
        const QRect box = fontMetrics().boundingRect(QRect(0, 0, width, tall), flags, known.shown);
        remember(m_layouts.boxes, Layout{width, flags, box});
        return box;
    }
    // Each line of a one-line label, cut with an ellipsis to `width`.
    QString elidedLines(int width) const {
        const Layouts& known = layouts();
        for (const Elided& cut : known.elided)
            if (cut.width == width)
                return cut.text;
        QStringList lines = known.shown.split(u'\n');
        for (QString& line : lines)
            line = fontMetrics().elidedText(line, Qt::ElideRight, width);
        const QString text = lines.join(u'\n');
        remember(m_layouts.elided, Elided{width, text});
        return text;
    }
    const Layouts& layouts() const {
        QString shown = shownPart(text());
        if (shown != m_layouts.shown || font() != m_layouts.font)
            m_layouts = {std::move(shown), font(), {}, {}};
        return m_layouts;
    }
    // A window being resized asks for many widths: only the last few are kept.
    template <typename Entries, typename Entry> static void remember(Entries& entries, Entry entry) {
        if (entries.size() >= kRemembered)
            entries.removeFirst();
        entries.append(std::move(entry));
    }
    QRect textBox() const {
        return contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    }
    int frameWidthAround() const {
        const QMargins around = contentsMargins();
        return around.left() + around.right() + 2 * margin();
    }
};

// Fits a widget's text to its width again whenever that width or its font changes.
class WidthFit : public QObject {
public:
    WidthFit(QWidget* widget, const char* name) : QObject(widget) {
        setObjectName(QLatin1String(name));
        widget->installEventFilter(this);
    }

protected:
    virtual void fit() = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            fit();
        return false;
    }
};

// Lays a label's text out again on at most so many lines when its width changes.
class LineFit : public WidthFit {
public:
    LineFit(QLabel* label, const QString& text, int most) : WidthFit(label, "lineFit"), m_label(label) {
        set(text, most);
    }
    void set(const QString& text, int most) {
        m_text = text;
        m_most = most;
        fit();
    }

private:
    void fit() override {
        const int width = m_label->contentsRect().width();
        const QString text =
            linesWithin(m_text, m_label->font(), width > 0 ? width : QWIDGETSIZE_MAX, m_most).join(u'\n');
        if (m_label->text() != text)
            m_label->setText(text);
    }

    QLabel* m_label;
    QString m_text;
    int m_most = 1;
};

// Keeps a button's text on the one line its width gives, cut with an ellipsis.
class ButtonFit : public WidthFit {
public:
    ButtonFit(QAbstractButton* button, const QString& text)
        : WidthFit(button, "buttonFit"), m_button(button) {
        set(text);
    }
    void set(const QString& text) {
        m_text = text;
        m_button->setToolTip(QString());
        m_button->setText(text);
        // What the button draws around its text: its padding, frame and icon.
        m_chrome = m_button->sizeHint().width() - m_button->fontMetrics().horizontalAdvance(text);
        fit();
    }

private:
    void fit() override {
        if (m_button->width() <= 0)
            return;
        const QString shown = elidedWithin(m_text, m_button->fontMetrics(), m_button->width() - m_chrome);
        if (m_button->text() != shown)
            m_button->setText(shown);
        // The whole text stays a hover away.
        m_button->setToolTip(shown == m_text ? QString() : m_text);
    }

    QAbstractButton* m_button;
    QString m_text;
    int m_chrome = 0;
};

} // namespace

void showOnOneLine(QAbstractButton* button, const QString& text) {
    QSizePolicy policy = button->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    button->setSizePolicy(policy);
    if (QObject* fit = button->findChild<QObject*>(QStringLiteral("buttonFit"), Qt::FindDirectChildrenOnly))
        static_cast<ButtonFit*>(fit)->set(text);
    else
        new ButtonFit(button, text);
}

QString elidedWithin(const QString& text, const QFontMetrics& metrics, int width) {
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    if (shown == text)
        return shown;
    // Qt keeps the direction controls of the part it cut off after its "…"
    // (an isolate's closing PDI): the ellipsis is placed again by the text kept.
    qsizetype end = shown.size();
    while (end > 0 && isDirectionControl(shown.at(end - 1)))
        --end;
    if (end == 0 || shown.at(end - 1) != QChar(0x2026))
        return shown;
    return endedWithEllipsis(shown.left(end - 1));
}

QStringList linesWithin(const QString& text, const QFont& font, int width, int most) {
    // One paragraph: a line break in a name is a space.
    const QString shown = shownPart(text).simplified();
    const int room = std::max(1, width);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (lines.size() + 1 >= std::max(1, most)) {
            const QString rest = shown.mid(line.textStart()).trimmed();
            lines << elidedWithin(rest, QFontMetrics(font), room);
            break;
        }
        lines << shown.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void showInLines(QLabel* label, const QString& text, int most) {
    label->setWordWrap(false);
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
    if (QObject* fit = label->findChild<QObject*>(QStringLiteral("lineFit"), Qt::FindDirectChildrenOnly))
        static_cast<LineFit*>(fit)->set(text, most);
    else
        new LineFit(label, text, most);
}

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
