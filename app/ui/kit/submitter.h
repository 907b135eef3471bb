#pragma once

#include "core/errors.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class BusyButton;
class Form;
class InlineError;

// Runs a page's action (a creation, a save, a sign-in) the one safe way:
// - one run at a time: a press while busy does nothing; the buttons show busy;
// - the form's fields are checked first, then the page's own check, whose text
//   shows in the inline error; nothing runs while either answers;
// - a failure becomes the user's text through userMessage() and the page's
//   FailureTexts, shown in the inline error (or handed to onFailure);
// - after the page is gone nothing of it is touched. Inside the work, await
//   with step() to stop there when the page closed meanwhile.
//
//   m_submit = new Submitter(this);
//   m_submit->addButton(button);
//   m_submit->setErrorView(error);
//   m_submit->run([this]() -> QCoro::Task<> {
//       co_await m_submit->step(api.create(draft));
//       m_submit->closePage(true);
//   });
class Submitter : public QObject {
    Q_OBJECT
public:
    using Work = std::function<QCoro::Task<>()>;
    using Check = std::function<QString()>; // the problem, empty when none

    explicit Submitter(QWidget* page);

    void addButton(BusyButton* button);
    void setForm(Form* form) { m_form = form; }
    void setCheck(Check check) { m_check = std::move(check); }
    void setErrorView(InlineError* view) { m_errorView = view; }
    void setFailureTexts(FailureTexts texts) { m_texts = std::move(texts); }
    // Takes the failure instead of the inline error (e.g. a snack bar).
    void setOnFailure(std::function<void(const QString&, std::exception_ptr)> handler) {
        m_onFailure = std::move(handler);
    }

    bool isBusy() const { return m_busy; }
    // The page exists and is on the navigator (a page closed by the navigator
    // is deleted a moment later).
    bool pageOpen() const { return isOpen(m_page); }
    static bool isOpen(const QPointer<QWidget>& page);
    QWidget* page() const { return m_page; }

    // Runs `work` unless busy or refused by the checks. Resolves with whether
    // it ran to its end.
    QCoro::Task<bool> run(Work work);

    // Shows a problem in the inline error (empty clears it).
    void showError(const QString& text);
    QString errorText() const;

    // Awaits `task`, then stops the run quietly when the page has closed.
    template <class T> QCoro::Task<T> step(QCoro::Task<T> task) {
        QPointer<QWidget> page = m_page;
        T value = co_await std::move(task);
        if (!isOpen(page))
            throw PageClosed();
        co_return value;
    }
    QCoro::Task<> step(QCoro::Task<> task);

    // Closes the page's own route with `result`, and whatever stands above it
    // (a picker still open), never another page.
    bool closePage(const QVariant& result = {});

    // Thrown by step() when the page closed during the await.
    struct PageClosed {};

signals:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);

    QPointer<QWidget> m_page;
    QList<QPointer<BusyButton>> m_buttons;
    Form* m_form = nullptr;
    Check m_check;
    QPointer<InlineError> m_errorView;
    FailureTexts m_texts;
    std::function<void(const QString&, std::exception_ptr)> m_onFailure;
    bool m_busy = false;
};
