#include "features/pos/selling/selling_style.h"

#include "ui/kit/palette_style.h"
#include "ui/list/row_canvas.h"

#include "ui/kit/plain_text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace pos_selling {

IconRow iconRow(const QString& objectName, char32_t icon, int iconSize, IconLabel::PaletteField colour,
                const QString& text, QMargins margins, int spacing, QWidget* parent) {
    IconRow row;
    row.button = new QPushButton(parent);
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
    for (const auto& [name, value] : vars)
        sheet.replace(name, value);
    return sheet;
}

void followSellingStyle(QWidget* widget) {
    followPalette(widget, [](const AppColorsData& c) {
        const QString s = uR"(
QFrame#_TicketBar { background: @surface; border: none; border-bottom: 1px solid @border; }
QScrollArea#ticketsScroll, QWidget#ticketsStrip { background: transparent; }
QPushButton[ticketTab] { border-radius: 10px; padding: 0; }
QPushButton[ticketTab="current"] { background: @goldTint; border: 1px solid @gold; }
QPushButton[ticketTab="other"] { background: @card; border: 1px solid @border; }
QLabel[ticketTab="current"] { color: @gold; font-weight: 700; font-size: 13px; }
QLabel[ticketTab="other"] { color: @muted; font-weight: 700; font-size: 13px; }
QLabel#badge { border-radius: 8px; padding: 0 5px; font-size: 11px; font-weight: 700; }
QLabel#badge[ticketTab="current"] { background: @gold; color: @bg; }
QLabel#badge[ticketTab="other"] { background: @muted; color: @card; }
QToolButton#ajouterTicket { background: @goldTint; color: @gold; border: 1px solid @goldLine; border-radius: 8px; }
QPushButton[sellingTitle] { background: transparent; border: none; text-align: left; padding: 0; }
QLabel[sellingTitle="main"] { font-size: 16px; font-weight: 700; color: @text; }
QLabel[sellingTitle="sub"] { font-size: 12px; color: @muted; }
QFrame#offlineStrip { background: @error; }
QFrame#offlineStrip QLabel { color: #ffffff; font-size: 13px; }
QFrame#stockFaible { background: @warningTint; border: 1px solid @warningLine; border-radius: 8px; }
QLabel#stockFaibleTexte { color: @warning; font-size: 12px; font-weight: 600; }
QPushButton[catChip] { border-radius: 16px; padding: 6px 12px; font-size: 13px; }
QPushButton[catChip="off"] { background: @card; color: @text; border: 1px solid @border; font-weight: 400; }
QPushButton[catChip="on"] { background: @goldTint; color: @gold; border: 1px solid @gold; font-weight: 700; }
QLabel[sellingTone="error"], QPushButton[sellingTone="error"] { color: @error; }
QFrame#_PanierPanel { background: @card; border: none; border-left: 1px solid @border; }
QFrame#_PanierBar { background: @card; border: none; border-top: 1px solid @border; }
QPushButton[panierRow] { background: transparent; border: none; border-radius: 8px; padding: 0; text-align: left; }
QPushButton[panierRow]:hover { background: @goldTint; }
QLabel[panierTone="muted"] { color: @muted; font-size: 13px; }
QLabel[panierTone="gold"] { color: @gold; font-size: 13px; font-weight: 700; }
QLabel[panierTone="success"] { color: @success; font-size: 13px; font-weight: 700; }
QLabel[panierTone="strike"] { color: @error; font-size: 13px; }
QLabel[panierTone="strikeError"] { color: @error; font-size: 12px; }
QLabel[panierTone="net"] { color: @gold; font-size: 20px; font-weight: 800; }
QLabel[panierTone="barNet"] { color: @text; font-size: 18px; font-weight: 800; }
QLabel[panierTone="barNetSuccess"] { color: @success; font-size: 18px; font-weight: 800; }
QLabel[panierTone="successSmall"] { color: @success; font-size: 11px; }
QToolButton[panierDelete="true"] { background: @errorTint; color: @error; border: none; border-radius: 12px; }
QPushButton[barChip] { border-radius: 12px; padding: 4px 10px; font-size: 12px; font-weight: 700; }
QPushButton[barChip="muted"] { background: transparent; color: @muted; border: 1px solid @border; }
QPushButton[barChip="success"] { background: @successTint; color: @success; border: 1px solid @success; }
QPushButton[barChip="gold"] { background: @goldTint; color: @gold; border: 1px solid @gold; }
QPushButton[barChip] QLabel { color: @muted; font-size: 12px; }
QPushButton[barChip="gold"] QLabel { color: @gold; }
QPushButton[menuRow] { background: transparent; border: none; border-radius: 10px; text-align: left; padding: 0; }
QPushButton[menuRow]:hover { background: @goldTint; }
QLabel[menuRow="plain"] { color: @text; font-size: 14px; }
QLabel[menuRow="danger"] { color: @error; font-size: 14px; }
QLabel#fleche { color: @muted; }
QPushButton[ticketTab="current"] QLabel#fleche { color: @gold; }
)"_s;
        return withPalette(s, c);
    });
}

} // namespace pos_selling

OneLineLabel::OneLineLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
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
    QLabel::resizeEvent(event);
    elide();
}

void OneLineLabel::elide() {
    setText(QFontMetrics(font()).elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width())));
}
