/*
 * Stacks four pages (ring, failure, empty slot, content) and raises one at a time. The public show
 * methods all go through setState, which keeps the page and the recorded state together. The empty
 * slot is a permanent page whose inner widget can be replaced, so the stack itself does not change
 * after construction.
 */
#include "ui/kit/async_state_view.h"

#include "core/api/api_exception.h"
#include "ui/widgets/empty_view.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/progress_ring.h"

#include <QPushButton>
#include <QVBoxLayout>

// Rethrowing is how the type held by an exception_ptr is read. A null pointer counts as answered,
// so showError() under Retry::WhenUnanswered hides the retry button.
bool failureUnanswered(std::exception_ptr error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const NetworkException&) {
        return true;
    } catch (...) {
        return false;
    }
}

AsyncStateView::AsyncStateView(QWidget* content, QWidget* parent)
    : QStackedWidget(parent), m_loading(new QWidget(this)), m_error(new ErrorView({}, this)),
      m_emptySlot(new QWidget(this)), m_content(content) {
    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new ProgressRing(28, 2.5, QColor(), m_loading), 0, Qt::AlignCenter);
    auto* empty = new QVBoxLayout(m_emptySlot);
    empty->setContentsMargins(0, 0, 0, 0);
    for (QWidget* page : {m_loading, static_cast<QWidget*>(m_error), m_emptySlot, m_content})
        addWidget(page);
    connect(m_error, &ErrorView::retry, this, &AsyncStateView::retry);
    // Matches the initial m_state, so a first showLoading() emits nothing.
    setCurrentWidget(m_loading);
}

QString AsyncStateView::errorText() const {
    return m_state == State::Error ? m_error->message() : QString();
}

// The page is raised even when the state is unchanged, but stateChanged goes out only on a real
// change: a second failure in a row updates the message silently.
void AsyncStateView::setState(State state, QWidget* shown) {
    setCurrentWidget(shown);
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void AsyncStateView::showLoading() {
    setState(State::Loading, m_loading);
}

void AsyncStateView::showError(const QString& message) {
    showFailure(message, nullptr);
}

void AsyncStateView::showFailure(const QString& message, std::exception_ptr error) {
    m_error->setMessage(message);
    if (m_retry == Retry::WhenUnanswered)
        m_error->retryButton()->setVisible(failureUnanswered(error));
    setState(State::Error, m_error);
}

void AsyncStateView::showEmpty() {
    setState(State::Empty, m_emptySlot);
}

void AsyncStateView::showContent() {
    setState(State::Content, m_content);
}

void AsyncStateView::setEmpty(char32_t icon, const QString& title, const QString& subtitle) {
    setEmptyWidget(new EmptyView(icon, title, subtitle));
}

void AsyncStateView::setEmptyWidget(QWidget* empty) {
    // The previous widget is deleted here, so `empty` must be a different one. On the first call
    // m_empty is null and the delete does nothing.
    delete m_empty;
    m_empty = empty;
    m_emptySlot->layout()->addWidget(m_empty);
}
