#pragma once

#include "core/providers/async_value.h"

#include <QStackedWidget>
#include <exception>
#include <functional>

class EmptyView;
class ErrorView;

// Whether a failure had no answer (offline, refused or dropped connection,
// time-out): the one kind that reading the same thing again later may mend.
bool failureUnanswered(std::exception_ptr error);

// What a page or a list shows of something it loads: a turning ring while it
// loads, the failure with its error icon and "Réessayer" (the retry signal),
// an empty view, or the content.
//
//   auto* states = new AsyncStateView(list);
//   states->setEmpty(icons::event, u"Aucune réservation"_s);
//   connect(states, &AsyncStateView::retry, this, &Screen::reload);
//   states->follow(value, [](const QJsonArray& rows) { return rows.isEmpty(); });
class AsyncStateView : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { Loading, Error, Empty, Content };

    explicit AsyncStateView(QWidget* content, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QWidget* content() const { return m_content; }
    ErrorView* errorView() const { return m_error; }
    // The failure shown, empty unless in the error state.
    QString errorText() const;

    // Whether a failure offers "Réessayer": always (the default), or only when
    // the failure had no answer (offline, refused connection, time-out), for a
    // page where reading again cannot mend anything else.
    enum class Retry { Always, WhenUnanswered };
    void setRetry(Retry retry) { m_retry = retry; }

    void showLoading();
    void showError(const QString& message);
    // The failure `error`, worded as `message`; "Réessayer" as setRetry says.
    void showFailure(const QString& message, std::exception_ptr error);
    void showEmpty();
    void showContent();
    // What the empty state shows (nothing until set).
    void setEmpty(char32_t icon, const QString& title, const QString& subtitle = {});
    // A page's own empty state in place of the icon and titles.
    void setEmptyWidget(QWidget* empty);

    // Follows an async value: loading, its failure (its own text), or its
    // data, which counts as empty when `isEmpty` says so.
    template <class T> void follow(const AsyncValue<T>& value, std::function<bool(const T&)> isEmpty = {}) {
        switch (value.display()) {
        case AsyncDisplay::Loading:
            showLoading();
            return;
        case AsyncDisplay::Error:
            showFailure(value.errorMessage(), value.error());
            return;
        case AsyncDisplay::Data:
            if (isEmpty && isEmpty(value.value()))
                showEmpty();
            else
                showContent();
        }
    }

signals:
    void retry();
    void stateChanged(AsyncStateView::State state);

private:
    void setState(State state, QWidget* shown);

    QWidget* m_loading;
    ErrorView* m_error;
    QWidget* m_emptySlot;
    QWidget* m_empty = nullptr;
    QWidget* m_content;
    State m_state = State::Loading;
    Retry m_retry = Retry::Always;
};
