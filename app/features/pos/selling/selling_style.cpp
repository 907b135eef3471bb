/*
 * Holds the shared looks of the selling screen: icon rows, palette names in style sheets, the
 * style marker, and a label that shortens its text. A row made by iconRow is a button whose size
 * comes from its inner layout, and the button owns that layout and both labels. OneLineLabel keeps
 * the full text apart from the displayed one and shortens it afresh at each new text or width.
 */
#include "features/pos/selling/selling_style.h"

#include "ui/kit/palette_style.h"
#include "ui/list/row_canvas.h"

#include "ui/kit/plain_text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace pos_selling {

QSize RowButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}

IconRow iconRow(const QString& objectName, char32_t icon, int iconSize, IconLabel::PaletteField colour,
                const QString& text, QMargins margins, int spacing, QWidget* parent) {
    IconRow row;
    row.button = new RowButton(parent);
    row.button->setObjectName(objectName);
    row.button->setCursor(Qt::PointingHandCursor);
    row.line = new QHBoxLayout(row.button);
    row.line->setContentsMargins(margins);
    row.line->setSpacing(spacing);
    // A button sizes itself by its own text: the row's content sets its least size.
    row.line->setSizeConstraint(QLayout::SetMinimumSize);
    row.icon = new IconLabel(icon, iconSize, colour, row.button);
    row.icon->setObjectName(u"icon"_s);
    row.icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row.line->addWidget(row.icon);
    row.text = plainLabel(text, row.button);
    row.text->setObjectName(u"text"_s);
    row.text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stretch gives the spare width to the text, so the icon stays at the left edge.
    row.line->addWidget(row.text, 1);
    return row;
}

QString withPalette(QString sheet, const AppColorsData& c) {
    // Longer names first, so that "@gold" does not cut into "@goldTint".
    const std::pair<QString, QString> vars[] = {
        {u"@goldTint"_s, cssColor(withAlpha(c.gold, 0.15))},
        {u"@goldLine"_s, cssColor(withAlpha(c.gold, 0.40))},
        {u"@goldThin"_s, cssColor(withAlpha(c.gold, 0.30))},
        {u"@goldCart"_s, cssColor(withAlpha(c.gold, 0.10))},
        {u"@errorTint"_s, cssColor(withAlpha(c.error, 0.10))},
        {u"@successTint"_s, cssColor(withAlpha(c.success, 0.12))},
        {u"@successLine"_s, cssColor(withAlpha(c.success, 0.35))},
        {u"@warningTint"_s, cssColor(withAlpha(c.warning, 0.12))},
        {u"@warningLine"_s, cssColor(withAlpha(c.warning, 0.35))},
        {u"@infoTint"_s, cssColor(withAlpha(c.info, 0.15))},
        {u"@surface"_s, cssColor(c.surface)},
        {u"@border"_s, cssColor(c.border)},
        {u"@muted"_s, cssColor(c.textMuted)},
        {u"@error"_s, cssColor(c.error)},
        {u"@warning"_s, cssColor(c.warning)},
        {u"@success"_s, cssColor(c.success)},
        {u"@info"_s, cssColor(c.info)},
        {u"@card"_s, cssColor(c.card)},
        {u"@text"_s, cssColor(c.textPrimary)},
        {u"@gold"_s, cssColor(c.gold)},
        {u"@bg"_s, cssColor(c.background)},
        {u"@whatsapp"_s, u"#25d366"_s},
    };
    // Replacements run one after the other over the whole sheet, so a new name that begins with an
    // existing one must be listed before it. Names not listed stay as they are.
    for (const auto& [name, value] : vars)
        sheet.replace(name, value);
    return sheet;
}

// Qt does not match style rules again when a dynamic property changes, so call this before the
// widget is first polished.
void useSellingStyle(QWidget* widget) {
    widget->setProperty("sellingStyle", true);
}

void setShown(QWidget* widget, bool shown) {
    // An explicit hide outlasts the showing of the window, so a widget hidden earlier still needs
    // setVisible(true), even while its window is not visible.
    if (shown && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && !widget->window()->isVisible())
        return;
    widget->setVisible(shown);
}

} // namespace pos_selling

OneLineLabel::OneLineLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets the layout alone decide the width; a long text cannot push its
    // neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void OneLineLabel::setFullText(const QString& text) {
    m_full = RowCanvas::oneLine(text);
    setToolTip(m_full);
    elide();
}

QSize OneLineLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void OneLineLabel::resizeEvent(QResizeEvent* event) {
    // Starts again from m_full, so a label that grows wider gets back the words it had lost.
    QLabel::resizeEvent(event);
    elide();
}

void OneLineLabel::elide() {
    const int width = std::max(0, contentsRect().width());
    const QFontMetrics metrics(font());
    // Eliding measures all the text it is given: a long one (the names of every
    // product low on stock) is first cut to a head already wider than the label,
    // which elides to the same line.
    QString text = m_full;
    // At a width of 200 the head is 108 characters. It replaces the text only if it measures more
    // than 200; with narrower letters the whole text is kept, since cutting could drop words that
    // fit.
    if (const qsizetype most = width / 2 + 8; text.size() > most) {
        QString head = text.left(most);
        if (metrics.horizontalAdvance(head) > width)
            text = std::move(head);
    }
    setText(metrics.elidedText(text, Qt::ElideRight, width));
}
