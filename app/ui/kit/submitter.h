#pragma once

#include "core/errors.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class BusyButton;
class Form;
class InlineError;

// Runs a page's action (a creation, a save, a sign-in) the one safe way:
// - one run at a time: a press while busy does nothing; the buttons show busy;
// - the form's fields are checked first, then the page's own check, whose text
//   shows in the inline error; nothing runs while either answers;
// - a failure becomes the user's text through userMessage() (failureLine()
//   after a word) and the page's FailureTexts, shown in the inline error (or
//   handed to onFailure);
// - after the page is gone nothing of it is touched. The work is a coroutine
//   that takes its values by value (the page may be gone after any await);
//   after an await, guard.check() stops it there when the page has closed.
//   A failure that may have landed (a lost answer) is still told then, in a
//   snack bar over the window, and what shows the write is read again.
//
//   QCoro::Task<> create(Submitter::Guard guard, ReservationDraft draft) {
//       co_await api.create(draft);
//       guard.check();
//       guard.closePage(true);
//   }
//   QCoro::Task<bool> Screen::_submit() {   // not a coroutine itself: see run()
//       return m_submit->run([guard = m_submit->guard(), d = draft()] { return create(guard, d); });
//   }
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
    // The word the text of a failure follows ("Erreur"): failureLine(), so that
    // a write whose outcome is unknown is said so, never as failed.
    void setFailureWord(QString word) { m_word = std::move(word); }
    // Reads again what shows the write (its list) once it may have landed
    // (answered 5xx, or its answer lost), also when the page has closed
    // meanwhile: it must not hold the page (a provider's invalidation).
    void setReadAgain(std::function<void()> readAgain) { m_readAgain = std::move(readAgain); }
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
    // it ran to its end. Call it from a plain function, not inside a co_await:
    // GCC 12 destroys a temporary argument of an awaited call twice.
    QCoro::Task<bool> run(Work work);
    // A run that did not start, for a page that refuses before calling run().
    static QCoro::Task<bool> refused();

    // Shows a problem in the inline error (empty clears it).
    void showError(const QString& text);
    // The text the inline error shows: empty, or none, while hidden.
    QString errorText() const;
    std::optional<QString> shownError() const;

    // Closes the page's own route with `result`, and whatever stands above it
    // (a picker still open), never another page.
    bool closePage(const QVariant& result = {});

    // Thrown by Guard::check() when the page has closed: the run ends quietly.
    struct PageClosed {};

    // What a work keeps of its page across awaits: a weak handle.
    class Guard {
    public:
        explicit Guard(QPointer<QWidget> page) : m_page(std::move(page)) {}
        QWidget* page() const { return m_page; }
        bool pageOpen() const { return isOpen(m_page); }
        // Throws PageClosed unless the page is still open.
        void check() const;
        // closePage() of the page, when still open.
        bool closePage(const QVariant& result = {}) const;

    private:
        QPointer<QWidget> m_page;
    };
    Guard guard() const { return Guard(m_page); }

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
    QString m_word;
    std::function<void(const QString&, std::exception_ptr)> m_onFailure;
    std::function<void()> m_readAgain;
    bool m_busy = false;
};
