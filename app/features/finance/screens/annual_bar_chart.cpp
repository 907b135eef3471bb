/*
 * Draws twelve months of income and expenses as paired bars, with the shown month at full strength
 * and the others faded. setYear() is the entry point: it loads the values, rebuilds the amount
 * axis, selects the month and restyles through applyPalette(). The tooltip is a label over the
 * chart tied to one bar by `m_tipSet` and `m_tipIndex`, so it can be filled and placed again when
 * the data, palette or size changes.
 */
#include "features/finance/screens/annual_bar_chart.h"

#include "core/format/money_formatter.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_colors.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsLayout>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QStringList kMonths{u"Jan"_s, u"Fév"_s, u"Mar"_s, u"Avr"_s, u"Mai"_s, u"Jun"_s,
                          u"Jul"_s, u"Aoû"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Déc"_s};
// The opacity of the bars outside the shown month.
constexpr double kFaded = 0.55;

QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

} // namespace

_AnnualBarChart::_AnnualBarChart(QWidget* parent)
    : QChartView(parent), m_series(new QBarSeries), m_entrees(new QBarSet(u"Entrées"_s)),
      m_sorties(new QBarSet(u"Sorties"_s)), m_months(new QBarCategoryAxis), m_values(new QCategoryAxis),
      m_tooltip(plainLabel(QString(), this)) {
    setObjectName(u"_AnnualBarChart"_s);
    setFixedHeight(160);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"background: transparent;"_s);

    // Both sets get their twelve slots now, because setYear() replaces values by index and does
    // not append.
    for (int i = 0; i < 12; ++i) {
        m_entrees->append(0);
        m_sorties->append(0);
    }
    m_series->append(m_entrees);
    m_series->append(m_sorties);
    m_series->setBarWidth(0.7);

    auto* chart = new QChart;
    chart->addSeries(m_series);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 4, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    chart->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));

    m_months->append(kMonths);
    m_months->setGridLineVisible(false);
    m_months->setLineVisible(false);
    // An axis has to belong to the chart before the series can be attached to it; the same order
    // holds for the amounts below.
    chart->addAxis(m_months, Qt::AlignBottom);
    m_series->attachAxis(m_months);

    // Puts each label at the value that ends its range, not in the middle of the range, so the
    // text lines up with its grid line.
    m_values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_values->setLineVisible(false);
    chart->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_values);
    setChart(chart);

    m_tooltip->setObjectName(u"tooltip"_s);
    m_tooltip->setAlignment(Qt::AlignCenter);
    // The label lies over the bars; if it took the mouse, showing it could end the hover that
    // opened it.
    m_tooltip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tooltip->hide();

    connect(m_series, &QBarSeries::hovered, this, [this](bool on, int index, QBarSet* set) {
        if (on)
            _showTooltip(set, index);
        else
            _hideTooltip();
    });
    connect(m_series, &QBarSeries::clicked, this,
            [this](int index, QBarSet* set) { _showTooltip(set, index); });

    // Starts from a year of zeros, once the axes, sets and tooltip exist, since setYear() uses all
    // of them.
    setYear(QList<FinanceSummary>(12), 1);
}

QString _AnnualBarChart::_fmt(double v) {
    // As every amount of the application is written, the unit left out.
    return moneyFormatter(QString()).format(v).trimmed();
}

// The maximum starts at 1, so a year of zeros still gets a range of 0 to 1.3 and not an empty one.
// A highest amount of 1000 gives 1300, which leaves room above the tallest bar.
double _AnnualBarChart::maxYFor(const QList<FinanceSummary>& year) {
    double m = 1;
    for (const FinanceSummary& month : year)
        m = std::max({m, month.entrees, month.sorties});
    return 1.3 * m;
}

// `mois` counts from 1, bars from 0: March, 3, selects bar 2 in both sets. A list shorter than
// twelve leaves the remaining months at zero.
void _AnnualBarChart::setYear(const QList<FinanceSummary>& year, int mois) {
    m_year = year;
    m_mois = mois;
    for (int i = 0; i < 12; ++i) {
        const FinanceSummary month = year.value(i);
        m_entrees->replace(i, month.entrees);
        m_sorties->replace(i, month.sorties);
    }
    m_maxY = maxYFor(year);

    // Labels at 0 and every quarter, each amount once: a year of zeros has
    // only 0, and quarters of a few francs that round alike show one label.
    for (const QString& label : m_values->categoriesLabels())
        m_values->remove(label);
    m_valueLabels.clear();
    const bool amounts = std::any_of(year.cbegin(), year.cend(), [](const FinanceSummary& month) {
        return month.entrees != 0 || month.sorties != 0;
    });
    // The axis labels the end of each range: a first, empty one ends at 0.
    m_values->setStartValue(-m_maxY / 1000);
    // With a maximum of 1300 the steps fall at 0, 325, 650, 975 and 1300. They rise, so equal
    // texts are neighbours and comparing with the last label is enough.
    m_values->setRange(0, m_maxY);
    for (int step = 0; step <= (amounts ? 4 : 0); ++step) {
        const double at = m_maxY * step / 4;
        const QString text = _fmt(at);
        if (!m_valueLabels.isEmpty() && m_valueLabels.last() == text)
            continue;
        m_valueLabels << text;
        m_values->append(text, at);
    }

    m_entrees->deselectAllBars();
    m_sorties->deselectAllBars();
    m_entrees->selectBar(mois - 1);
    m_sorties->selectBar(mois - 1);
    applyPalette();
    // An open tooltip stays on its bar but must show the new amount, at the bar's new height.
    if (m_tipSet)
        _showTooltip(m_tipSet, m_tipIndex);
}

QStringList _AnnualBarChart::monthLabels() const {
    return kMonths;
}

// Safe to repeat: it derives every colour from the current palette, `m_mois` and `m_tipSet`, so it
// runs after a change to any of them.
void _AnnualBarChart::applyPalette() {
    const AppColorsData c = AppColors::of(this);
    m_entrees->setColor(withAlpha(c.success, kFaded));
    m_entrees->setBorderColor(Qt::transparent);
    m_entrees->setSelectedColor(c.success);
    m_sorties->setColor(withAlpha(c.error, kFaded));
    m_sorties->setBorderColor(Qt::transparent);
    m_sorties->setSelectedColor(c.error);

    QFont small = font();
    small.setPixelSize(10);
    m_values->setLabelsFont(small);
    m_values->setLabelsColor(c.textMuted);
    QPen grid(c.border, 1);
    grid.setDashPattern({4, 4});
    m_values->setGridLinePen(grid);
    m_values->setGridLineVisible(true);

    // Axis labels are drawn as rich text: the shown month gets the accent and weight.
    m_months->setLabelsFont(small);
    m_months->setLabelsColor(c.textMuted);
    QStringList labels;
    for (int i = 0; i < 12; ++i)
        labels << (i == m_mois - 1
                       ? u"<span style=\"color:%1; font-weight:900\">%2</span>"_s.arg(css(c.gold), kMonths[i])
                       : kMonths[i]);
    // The axis is rebuilt only when the month or accent colour has changed its labels; the old
    // ones are cleared first, as append() adds to what is there.
    if (labels != m_months->categories()) {
        m_months->clear();
        m_months->append(labels);
    }
    m_tooltip->setStyleSheet(u"background: %1; border-radius: 8px; padding: 6px 10px; font-size: 12px; "
                             "font-weight: 700; color: %2;"_s.arg(
                                 cssColor(c.surface), cssColor(m_tipSet == m_sorties ? c.error : c.success)));
}

// The order matters: the set is stored first because applyPalette() picks the text colour from it,
// and the label is sized after its text and style are set because placeTooltip() uses its
// dimensions.
void _AnnualBarChart::_showTooltip(QBarSet* set, int index) {
    if (!set || index < 0 || index >= 12)
        return _hideTooltip();
    m_tipSet = set;
    m_tipIndex = index;
    const bool entree = set == m_entrees;
    m_tooltip->setText((entree ? u"Entrées"_s : u"Sorties"_s) + u"\n"_s + fcfa(set->at(index)));
    applyPalette();
    m_tooltip->adjustSize();
    placeTooltip();
    m_tooltip->show();
    m_tooltip->raise();
}

void _AnnualBarChart::_hideTooltip() {
    m_tipSet = nullptr;
    m_tipIndex = -1;
    m_tooltip->hide();
}

QString _AnnualBarChart::tooltipText() const {
    // isVisible() is false while the chart itself is not on screen, so a chosen bar also counts as
    // an open tooltip.
    return m_tooltip->isVisible() || m_tipSet ? m_tooltip->text() : QString();
}

void _AnnualBarChart::placeTooltip() {
    if (!m_tipSet)
        return;
    // Above the bar, kept inside the chart.
    const QPointF top = chart()->mapToPosition(QPointF(m_tipIndex, m_tipSet->at(m_tipIndex)), m_series);
    const QPoint at = mapFromScene(top);
    // With a chart 300 wide, a tooltip 80 wide and a bar at 10, 10 - 40 = -30 becomes 0. The inner
    // max keeps the upper bound from going below 0 when the tooltip is wider than the chart, which
    // std::clamp does not allow.
    const int x = std::clamp(at.x() - m_tooltip->width() / 2, 0, std::max(0, width() - m_tooltip->width()));
    const int y =
        std::clamp(at.y() - m_tooltip->height() - 6, 0, std::max(0, height() - m_tooltip->height()));
    m_tooltip->move(x, y);
}

void _AnnualBarChart::changeEvent(QEvent* event) {
    QChartView::changeEvent(event);
    const auto type = event->type();
    // Restyled later: the application may be walking its widgets right now.
    if ((type == QEvent::StyleChange || type == QEvent::PaletteChange) && !m_restylePending) {
        // The flag merges a burst of style and palette events into one restyle. It is cleared
        // before applyPalette() runs, so a change raised from then on is queued again.
        m_restylePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_restylePending = false;
                applyPalette();
            },
            Qt::QueuedConnection);
    }
}

void _AnnualBarChart::resizeEvent(QResizeEvent* event) {
    // The base class resizes the chart first; the tooltip's position is then computed from the new
    // geometry.
    QChartView::resizeEvent(event);
    placeTooltip();
}
