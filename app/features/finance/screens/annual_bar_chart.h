#pragma once

#include "features/finance/finance_models.h"

#include <QChartView>
#include <QList>
#include <QStringList>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QLabel;

// The year's twelve months as pairs of bars, income then expenses, with the
// shown month's bars opaque and the others faded; values on the left every
// quarter of the axis, month names below (the shown month's in the accent);
// hovering or clicking a bar shows its value. Coloured from the palette, again
// after each theme change.
class _AnnualBarChart : public QChartView {
    Q_OBJECT
public:
    explicit _AnnualBarChart(QWidget* parent = nullptr);

    // The year (twelve months, January first) and the month shown (1 to 12).
    void setYear(const QList<FinanceSummary>& year, int mois);

    // An axis amount as the application writes amounts, without the unit:
    // 1,300,000 -> "1 300 000" (narrow no-break spaces), 999.6 -> "1 000".
    static QString _fmt(double v);
    // The top of the value axis: 1.3 times the largest monthly figure (at least 1).
    static double maxYFor(const QList<FinanceSummary>& year);

    double maxY() const { return m_maxY; }
    // The value axis' labels, bottom up, and the month labels, as shown.
    QStringList valueLabels() const { return m_valueLabels; }
    QStringList monthLabels() const;
    int highlightedMonth() const { return m_mois; }
    QBarSet* entrees() const { return m_entrees; }
    QBarSet* sorties() const { return m_sorties; }
    QBarSeries* series() const { return m_series; }

    // Shows the value of bar `index` of `set` ("Entrées\n975 000 FCFA"), or hides it.
    void _showTooltip(QBarSet* set, int index);
    void _hideTooltip();
    // The tooltip's text, empty while hidden.
    QString tooltipText() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyPalette();
    void placeTooltip();

    QBarSeries* m_series;
    QBarSet* m_entrees;
    QBarSet* m_sorties;
    QBarCategoryAxis* m_months;
    QCategoryAxis* m_values;
    QLabel* m_tooltip;
    QBarSet* m_tipSet = nullptr;
    int m_tipIndex = -1;
    QList<FinanceSummary> m_year;
    QStringList m_valueLabels;
    double m_maxY = 1.3;
    int m_mois = 1;
    bool m_restylePending = false;
};
