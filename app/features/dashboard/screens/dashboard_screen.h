#pragma once

#include "core/providers/async_value.h"
#include "features/dashboard/dashboard_providers.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class ClockTimer;
class DashboardBody;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

// A failed load: a no-connection icon, the title, "Vérifiez votre connexion et
// réessayez." and "Réessayer".
class DashboardErrorView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardErrorView(const QString& title, QWidget* parent = nullptr);
    QString title() const;
    void setTitle(const QString& title);
    QPushButton* retryButton() const { return m_retry; }

signals:
    void retry();

private:
    QLabel* m_title;
    QPushButton* m_retry;
};

// While the dashboard loads from nothing: a placeholder of itself whose
// message changes every 3 seconds, and after 30 seconds the slow-server error
// (the load goes on). Its timers live as long as the view.
class DashboardLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardLoadingView(QWidget* parent = nullptr);
    ~DashboardLoadingView() override;

    static const QStringList& messages();
    static QString slowTitle();
    int index() const { return m_index; }
    bool isSlow() const { return m_slow; }
    QString message() const;

signals:
    void retry();

private:
    QWidget* skeleton();
    void next();

    int m_index = 0;
    bool m_slow = false;
    QStackedWidget* m_stack;
    QLabel* m_message;
    QVariantAnimation* m_fade = nullptr;
    std::unique_ptr<ClockTimer> m_cycle;
    std::unique_ptr<ClockTimer> m_slowTimer;
};

// An organisation without a space: a welcome that leads to the first one.
class DashboardEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardEmptyView(QWidget* parent = nullptr);
    void setFirstName(const QString& firstName);
    QString greeting() const;

private:
    QLabel* m_greeting;
};

// The "Accueil" tab: a greeting with today's date, the conditional cards,
// four figures, the shortcuts and the upcoming reservations, drawn from
// dashboardProvider; a placeholder while it loads from nothing, an error with
// "Réessayer", or the welcome of an organisation without a space.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget* parent = nullptr);

    // "loading", "error", "empty" or "body".
    QString state() const;
    DashboardLoadingView* loadingView() const { return m_loading; }
    // Made when first shown: null until then.
    DashboardErrorView* errorView() const { return m_error; }
    DashboardEmptyView* emptyView() const { return m_empty; }
    DashboardBody* body() const { return m_body; }

    static QString errorTitle(std::exception_ptr error);
    static void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void apply(const AsyncValue<DashboardData>& value);
    void dropLoading();

    QStackedWidget* m_stack;
    QPointer<DashboardLoadingView> m_loading;
    DashboardErrorView* m_error = nullptr;
    DashboardEmptyView* m_empty = nullptr;
    DashboardBody* m_body = nullptr;
    bool m_following = false;
};
