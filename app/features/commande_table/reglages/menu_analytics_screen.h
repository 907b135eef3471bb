#pragma once

#include "core/providers/provider_container.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class AsyncStateView;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
namespace reglages {
class ChoiceChips;
}

// The day's 24 hours as bars: the busiest hours in the accent colour (every
// hour that shares the peak), the others in the info colour at 55 %; 0h, 6h,
// 12h and 18h written below. Painted from the palette of the moment; a change
// of figures animates over 150 ms.
class HoursBarChart : public QWidget {
public:
    explicit HoursBarChart(QWidget* parent = nullptr);

    // The counts of hours 0 to 23.
    void setCounts(const QList<qint64>& counts);
    const QList<qint64>& counts() const { return m_counts; }
    qint64 peak() const;
    // The top of the scale: the peak (at least 1) times 1.2.
    double top() const;
    bool highlighted(int hour) const;
    QColor barColor(int hour) const;
    // The bar of `hour` as drawn once the animation has ended.
    QRectF barRect(int hour) const;
    static QStringList axisLabels();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF barAt(int hour, double count, double top) const;

    QList<qint64> m_counts;
    QList<qint64> m_from;
    double m_fromTop = 1.2;
    QVariantAnimation* m_animation;
};

// The digital menu's figures for one space over 7, 30 or 90 days: revenue,
// orders and average basket, revenue by pickup mode, the busy hours and the
// best sellers, as the backend computes them.
class MenuAnalyticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit MenuAnalyticsScreen(QString espaceId, QWidget* parent = nullptr);

    int days() const { return m_days; }
    void setDays(int days);
    // Reads the figures of the current period again.
    void _refresh();

    AsyncStateView* states() const { return m_states; }
    reglages::ChoiceChips* periodes() const { return m_periodes; }
    QWidget* content() const { return m_content; }
    HoursBarChart* chart() const { return m_chart; }

    // The rows below the period strip for one answer.
    QWidget* _content(const QJsonObject& answer);
    HoursBarChart* _hoursChart(const QJsonArray& heures);
    QWidget* _kpi(const QString& label, const QString& value, const QString& tone);
    QWidget* _titre(const QString& text);

private:
    void show(const AsyncValue<QJsonObject>& value);

    QString m_espaceId;
    int m_days = 30;
    reglages::ChoiceChips* m_periodes;
    AsyncStateView* m_states;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
    QToolButton* m_refresh;
    // One chart across answers, so that a change of figures animates.
    HoursBarChart* m_chart;
    Binding<AsyncValue<QJsonObject>> m_figures;
};
