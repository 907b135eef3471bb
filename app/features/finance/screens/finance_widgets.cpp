/*
 * The finance page's small building blocks: the three summary cards with their placeholders, the
 * legend entries, the filter chips and the empty view, plus two helpers for forms and labels. They
 * hold no finance data source; the owner pushes values in through setSummary, follow and
 * setFilter, and each widget only redraws or rewords itself. Colours are passed as palette roles,
 * pointers to members of AppColorsData, and turned into real colours when a palette is at hand, so
 * one widget serves every theme.
 */
#include "features/finance/screens/finance_widgets.h"

#include "core/format/money_formatter.h"
#include "features/finance/screens/finance_icons.h"
#include "features/finance/screens/transaction_tile.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/list/row_canvas.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared by the cards and the placeholders, which must be equally tall to swap without a jump. The
// finance screen gives the stack that holds them the same 86 pixels, so the two numbers have to
// change together.
constexpr int kCardHeight = 86;
constexpr int kCardRadius = 14;

// The grouped digits alone: the formatter leaves a space where the symbol would be.
QString amountText(double value) {
    return moneyFormatter(QString()).format(value).trimmed();
}

} // namespace

// The card has a label, an icon and a colour from the start, but its value stays empty until
// setValue is called.
_StatCard::_StatCard(const QString& label, char32_t icon, PaletteRole color, QWidget* parent)
    : QWidget(parent), m_label(label), m_icon(icon), m_color(color) {
    setFixedHeight(kCardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
}

// Icon and colour come with each value because the net card changes both with the sign. The card
// is painted by hand, so the amount is also put in the accessible description, with its unit, for
// screen readers; update then schedules the repaint.
void _StatCard::setValue(const QString& value, char32_t icon, PaletteRole color) {
    m_value = value;
    m_icon = icon;
    m_color = color;
    setAccessibleDescription(value + u" FCFA"_s);
    update();
}

// The role is looked up in the current palette on each paint, so no colour is stored that a theme
// change would leave out of date.
void _StatCard::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    const QColor tone = c.*m_color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(tone, 0.20), 1));
    p.setBrush(withAlpha(tone, 0.08));
    // A one pixel pen is centred on its path, so the rectangle is drawn in by half a pixel: on a
    // card 86 high the outline runs from 0.5 to 85.5 and its stroke fills whole pixel rows.
    // Without this, half of the line would fall outside the widget and be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);

    const QRect inner = rect().adjusted(12, 12, -12, -10);
    const QFont labelFont = RowCanvas::font(font(), 12, QFont::DemiBold);
    const QFont valueFont = RowCanvas::font(font(), 18, QFont::ExtraBold);
    const QFont unitFont = RowCanvas::font(font(), 11, QFont::Normal);
    const int labelH = QFontMetrics(labelFont).height();
    const int valueH = QFontMetrics(valueFont).height();

    p.setPen(tone);
    p.setFont(materialIconFont(14));
    p.drawText(QRect(inner.left(), inner.top(), 16, labelH), Qt::AlignCenter, materialIcon(m_icon));
    p.setFont(labelFont);
    // The label starts 20 pixels in, past the 16 pixel icon box and a gap of 4. On a card 120 wide
    // the inner width is 96, which leaves 76 for the label before it is elided.
    const QRect labelBox(inner.left() + 20, inner.top(), inner.width() - 20, labelH);
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(labelFont).elidedText(shownPart(m_label), Qt::ElideRight, labelBox.width()));
    p.setFont(valueFont);
    // QRect::bottom is the last row inside the rectangle, not the one after it, so adding 4 leaves
    // 3 free rows: a label 15 high from y = 12 ends at 26 and the value starts at 30. The unit
    // line further down adds 1 and so follows the value directly.
    const QRect valueBox(inner.left(), labelBox.bottom() + 4, inner.width(), valueH);
    p.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(valueFont).elidedText(shownPart(m_value), Qt::ElideRight, valueBox.width()));
    p.setPen(c.textMuted);
    p.setFont(unitFont);
    p.drawText(QRect(inner.left(), valueBox.bottom() + 1, inner.width(), QFontMetrics(unitFont).height()),
               Qt::AlignLeft | Qt::AlignVCenter, u"FCFA"_s);
}

_SummaryCards::_SummaryCards(QWidget* parent) : QWidget(parent) {
    setObjectName(u"_SummaryCards"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The positions are fixed: 0 is income, 1 the net and 2 expenses. setSummary writes by the
    // same indexes, so a change of order has to be made in both.
    m_cards[0] = new _StatCard(u"Entrées"_s, finance_icons::arrowDownward, &AppColorsData::success, this);
    m_cards[1] = new _StatCard(u"Solde net"_s, finance_icons::trendingUp, &AppColorsData::gold, this);
    m_cards[2] = new _StatCard(u"Sorties"_s, finance_icons::arrowUpward, &AppColorsData::error, this);
    for (_StatCard* card : m_cards)
        row->addWidget(card, 1);
}

// The net is written without its sign, which the icon and colour carry instead: -25,000 shows the
// digits of 25,000 with the downward trend in the error colour. Zero counts as positive and keeps
// the gold colour.
void _SummaryCards::setSummary(const FinanceSummary& s) {
    m_cards[0]->setValue(amountText(s.entrees), finance_icons::arrowDownward, &AppColorsData::success);
    const bool positive = s.net >= 0;
    m_cards[1]->setValue(amountText(std::abs(s.net)),
                         positive ? finance_icons::trendingUp : finance_icons::trendingDown,
                         positive ? &AppColorsData::gold : &AppColorsData::error);
    m_cards[2]->setValue(amountText(s.sorties), finance_icons::arrowUpward, &AppColorsData::error);
}

// Repeats the margins, spacing and equal stretch of _SummaryCards, so the three empty frames stand
// exactly where the cards will appear.
_SummaryCardsSkeleton::_SummaryCardsSkeleton(QWidget* parent) : QWidget(parent) {
    setObjectName(u"_SummaryCardsSkeleton"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (int i = 0; i < 3; ++i) {
        auto* box = new QFrame(this);
        box->setProperty("card", true);
        box->setFixedHeight(kCardHeight);
        row->addWidget(box, 1);
    }
}

_LegendDot::_LegendDot(PaletteRole color, const QString& label, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* dot = new IconLabel(0xe061, 10, color, this); // a filled circle
    row->addWidget(dot);
    row->addWidget(textLabel(label, TextStyle::BodySmall, this));
}

// The value serves both as the key compared in follow and as the end of the object name, so
// changing it also changes the name by which the chip is found.
_FilterChip::_FilterChip(const QString& label, const QString& value, QWidget* parent)
    : QPushButton(label, parent), m_value(value) {
    setObjectName(u"filtre_"_s + value);
    setProperty("roleChip", true);
    setCursor(Qt::PointingHandCursor);
}

// The chip is not checkable, so a click alone does not alter its look. The owner calls this on all
// its chips with the new choice, which marks the matching one and clears the others.
void _FilterChip::follow(const QString& selected) {
    setStyleProperty(this, "selected", selected == m_value);
}

_EmptyTransactions::_EmptyTransactions(QWidget* parent) : QWidget(parent) {
    setObjectName(u"_EmptyTransactions"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 32, 0, 32);
    column->setSpacing(8);
    auto* icon = new IconLabel(finance_icons::receiptLong, 48, &AppColorsData::border, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_message = textLabel(QString(), TextStyle::BodyMuted, this);
    m_message->setObjectName(u"message"_s);
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);
    QLabel* hint = textLabel(u"Appuyez sur + pour en ajouter une"_s, TextStyle::BodySmall, this);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    // Gives the message a text from the start, so the view is not blank if it is shown before its
    // owner sets a filter.
    setFilter(finance_list::kToutes);
}

// A value other than the two types, kToutes included, gets the general wording.
void _EmptyTransactions::setFilter(const QString& filter) {
    if (filter == finance::kEntree)
        m_message->setText(u"Aucune entrée ce mois"_s);
    else if (filter == finance::kSortie)
        m_message->setText(u"Aucune sortie ce mois"_s);
    else
        m_message->setText(u"Aucune transaction ce mois"_s);
}

QString _EmptyTransactions::message() const {
    return m_message->text();
}

// The failure handler receives the finished text and ignores the exception. It captures nothing,
// so it does not depend on the form or its widgets still being there when it runs.
void failuresInSnackBar(Submitter* submit) {
    submit->setFailureTexts({.refusal = FailureTexts::Refusal::TextForm});
    submit->setFailureWord(u"Erreur"_s);
    submit->setOnFailure(
        [](const QString& text, std::exception_ptr) { showSnackBar(text, SnackKind::Error); });
}

// The style sheet is built by a function that followPalette calls with a palette; its settings are
// captured by value because they are locals of this call. A size or weight of 0 or less is left
// out, and the label then keeps its own: 14 and 0 give a colour and "font-size: 14px;" but no
// weight.
void colourLabel(QLabel* label, PaletteRole color, int pixelSize, int weight) {
    followPalette(label, [color, pixelSize, weight](const AppColorsData& c) {
        QString sheet = u"color: "_s + cssColor(c.*color) + u";"_s;
        if (pixelSize > 0)
            sheet += QStringLiteral(" font-size: %1px;").arg(pixelSize);
        if (weight > 0)
            sheet += QStringLiteral(" font-weight: %1;").arg(weight);
        return sheet;
    });
}
