#pragma once

#include "core/providers/provider.h"
#include "features/espaces/calendrier_espace.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

// One month of days, Monday first: reserved days in the accent colour,
// blocked days in the error colour (reserved wins), today with an info border.
class CalendarGrid : public QWidget {
    Q_OBJECT
public:
    explicit CalendarGrid(QWidget* parent = nullptr);
    void setMonth(int year, int month, QSet<int> reserved, QSet<int> blocked);
    void setToday(const QDate& today) {
        m_today = today;
        update();
    }

    int dayCount() const;
    // Empty cells before the 1st.
    int leadingBlanks() const;
    struct Look {
        QColor fill; // invalid: none
        QColor text;
        bool bold = false;
        bool todayBorder = false;
    };
    Look look(int day) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_year = 2000;
    int m_month = 1;
    QSet<int> m_reserved;
    QSet<int> m_blocked;
    QDate m_today;
};

// The "Calendrier" tab of a space: the month shown, its reserved and blocked
// days, and "Bloquer des dates".
class CalendrierTab : public QWidget {
    Q_OBJECT
public:
    explicit CalendrierTab(QString espaceId, QWidget* parent = nullptr);

    int year() const { return m_year; }
    int month() const { return m_month; }
    QString title() const;
    // "loading", "error" or "data".
    QString bodyState() const;
    CalendarGrid* grid() const { return m_grid; }

    void _prev();
    void _next();
    QCoro::Task<> _showBlocageForm();
    bool blocking() const { return m_blocking; }

private:
    void _watch();
    void _show(const AsyncValue<CalendrierMois>& value);

    QString m_id;
    int m_year;
    int m_month;
    Binding<AsyncValue<CalendrierMois>> m_value;
    QLabel* m_title;
    QStackedWidget* m_body;
    QWidget* m_loading;
    QWidget* m_error;
    CalendarGrid* m_grid;
    // A blocking under way, from its form to the backend's answer: a second
    // tap meanwhile opens nothing and sends nothing.
    bool m_blocking = false;
};
