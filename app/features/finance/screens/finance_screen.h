#pragma once

#include "core/providers/provider.h"
#include "features/finance/finance_models.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class AppBar;
class ErrorView;
class PageScaffold;
class ProgressRing;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class _AnnualBarChart;
class _EmptyTransactions;
class _FilterChip;
class _SummaryCards;
class _SummaryCardsSkeleton;
template <class Record> class RecordList;

// The organisation's month of finance: the month's income, net and expenses,
// the year's chart, and the month's transactions by day with a filter by type;
// a transaction opens its detail (which can delete it), the add button the
// entry sheet. A main-screen tab (no way back) or a page opened from the hub.
//
// Object names for tests: "moisPrecedent", "moisSuivant", "moisLabel",
// "filtre_TOUTES", "filtre_ENTREE", "filtre_SORTIE", "transactions", "fab",
// "erreurTransactions", "chargementTransactions", "anneeIndisponible".
class FinanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit FinanceScreen(QWidget* parent = nullptr);

    FinancePeriod period() const { return m_periode; }
    QString filter() const { return m_filtre; }
    bool _isCurrentMonth() const;
    // The month shown, e.g. "Mars 2025".
    QString monthLabel() const;
    // What each part shows now: "cards" or "skeleton"; "chart", "loading" or
    // "unavailable"; "list", "empty", "loading" or "error".
    QString summaryState() const;
    QString yearState() const;
    QString listState() const;

    _SummaryCards* cards() const { return m_cards; }
    _AnnualBarChart* chart() const { return m_chart; }
    RecordList<FinanceTransaction>* list() const { return m_list; }
    _EmptyTransactions* emptyView() const { return m_empty; }
    ErrorView* errorView() const { return m_error; }
    // The day headers of the list, in order.
    QStringList dayHeaders() const;

    void _prevMonth();
    void _nextMonth();
    void _setFilter(const QString& filter);
    void _refresh();
    QCoro::Task<> _showAddTransaction();
    QCoro::Task<> _showTransactionDetail(FinanceTransaction transaction);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void moveTo(FinancePeriod period);
    void showSummary(const AsyncValue<FinanceSummary>& value);
    void showYear(const AsyncValue<QList<FinanceSummary>>& value);
    void showTransactions(const AsyncValue<QList<FinanceTransaction>>& value);
    void showRows();
    void showListPart(QWidget* part);

    FinancePeriod m_periode;
    QString m_filtre;
    Binding<AsyncValue<FinanceSummary>> m_summary;
    Binding<AsyncValue<QList<FinanceSummary>>> m_year;
    Binding<AsyncValue<QList<FinanceTransaction>>> m_transactions;

    PageScaffold* m_page;
    QToolButton* m_prev;
    QToolButton* m_next;
    QLabel* m_monthLabel;
    QStackedWidget* m_summaryStack;
    _SummaryCards* m_cards;
    _SummaryCardsSkeleton* m_skeleton;
    QLabel* m_yearTitle;
    QStackedWidget* m_yearStack;
    _AnnualBarChart* m_chart;
    QWidget* m_yearLoading;
    QLabel* m_yearUnavailable;
    QList<_FilterChip*> m_chips;
    QWidget* m_listLoading;
    ErrorView* m_error;
    _EmptyTransactions* m_empty;
    RecordList<FinanceTransaction>* m_list;
    QPushButton* m_fab;
};
