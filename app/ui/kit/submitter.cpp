#include "ui/kit/submitter.h"

#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QApplication>

Submitter::Submitter(QWidget* page) : QObject(page), m_page(page) {}

void Submitter::addButton(BusyButton* button) {
    m_buttons.append(button);
    button->setBusy(m_busy);
}

void Submitter::setBusy(bool busy) {
    m_busy = busy;
    for (const QPointer<BusyButton>& button : std::as_const(m_buttons))
        if (button)
            button->setBusy(busy);
    emit busyChanged(busy);
}

void Submitter::showError(const QString& text) {
    if (m_errorView)
        m_errorView->setText(text);
}

QString Submitter::errorText() const {
    return m_errorView && !m_errorView->isHidden() ? m_errorView->text() : QString();
}

QCoro::Task<bool> Submitter::refused() {
    co_return false;
}

std::optional<QString> Submitter::shownError() const {
    if (!m_errorView || m_errorView->isHidden())
        return std::nullopt;
    return m_errorView->text();
}

QCoro::Task<bool> Submitter::run(Work work) {
    if (m_busy)
        co_return false;
    if (m_form && !m_form->validate())
        co_return false;
    if (m_check) {
        if (const QString problem = m_check(); !problem.isEmpty()) {
            showError(problem);
            co_return false;
        }
    }
    // This object goes with the page: after an await only `self` may be read,
    // and what tells a write that may have landed is taken now.
    QPointer<Submitter> self(this);
    const FailureTexts texts = m_texts;
    const QString word = m_word;
    const std::function<void()> readAgain = m_readAgain;
    setBusy(true);
    showError({});
    std::exception_ptr failure;
    bool closed = false;
    try {
        co_await work();
    } catch (const PageClosed&) {
        closed = true;
    } catch (...) {
        failure = std::current_exception();
    }
    const bool mayHaveChanged = uncertainWrite(failure);
    if (mayHaveChanged && readAgain) {
        // While its form is open, a retry from it is the same action, under
        // the key no read has settled: its list is read once the form has gone.
        if (QWidget* page = self && !closed && self->pageOpen() ? self->page() : nullptr)
            QObject::connect(page, &QObject::destroyed, qApp, [readAgain] { readAgain(); });
        else
            readAgain();
    }
    const QString text = !failure         ? QString()
                         : word.isEmpty() ? userMessage(failure, texts)
                                          : failureLine(word, failure, texts);
    if (!self || closed || !self->pageOpen()) {
        // The page closed while the write was on its way: the user, who may
        // take it for given up, is told it may have been recorded.
        if (mayHaveChanged)
            showSnackBar(text, SnackKind::Warning);
        co_return !failure && !closed;
    }
    setBusy(false);
    if (!failure)
        co_return true;
    if (m_onFailure)
        m_onFailure(text, failure);
    else
        showError(text);
    co_return false;
}

void Submitter::Guard::check() const {
    if (!pageOpen())
        throw PageClosed();
}

bool Submitter::Guard::closePage(const QVariant& result) const {
    Navigator* nav = Navigator::instance();
    return pageOpen() && nav && nav->close(m_page, result);
}

bool Submitter::isOpen(const QPointer<QWidget>& page) {
    if (!page)
        return false;
    const Navigator* nav = Navigator::instance();
    return !nav || nav->contains(page);
}

bool Submitter::closePage(const QVariant& result) {
    return guard().closePage(result);
}
