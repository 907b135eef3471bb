#pragma once

#include "core/offline/pending_write.h"
#include "features/profile/sign_out.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class BusyButton;
class PasswordField;
class QLabel;
class QLineEdit;

// The profile's dialogs and sheets. Each closes its own route; the page that
// opened it checks that it is still shown before acting on the answer.

// One field to change: the label as title, the current value, "Annuler" (no
// value) and "Enregistrer" (the text trimmed, once `check` passes: its
// refusal stays under the field and the dialog open).
class _EditDialog : public SheetScaffold {
    Q_OBJECT
public:
    // The field's check, made for the dialog's line edit (checks::email).
    using FieldCheck = std::function<CaptionedField::Check(const QLineEdit*)>;
    _EditDialog(const QString& label, const QString& value, QWidget* parent = nullptr)
        : _EditDialog(label, value, {}, parent) {}
    _EditDialog(const QString& label, const QString& value, const FieldCheck& check,
                QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    // The trimmed text, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> ask(QString label, QString value, FieldCheck check = {});

private:
    QLineEdit* m_field;
};

// First and last name, both sent trimmed after "Enregistrer".
class _NameDialog : public SheetScaffold {
    Q_OBJECT
public:
    _NameDialog(const QString& firstName, const QString& lastName, QWidget* parent = nullptr);
    struct Names {
        QString firstName;
        QString lastName;
    };
    static QCoro::Task<std::optional<Names>> ask(QString firstName, QString lastName);

private:
    QLineEdit* m_first;
    QLineEdit* m_last;
};

// The three password fields, each masked with its own eye. "Confirmer" closes
// with the texts as typed, "Annuler" with false; the fields are emptied as the
// dialog closes.
class _ChangePasswordDialog : public SheetScaffold {
    Q_OBJECT
public:
    explicit _ChangePasswordDialog(QWidget* parent = nullptr);
    struct Passwords {
        QString current;
        QString next;
        QString confirmation;
    };
    PasswordField* current() const { return m_current; }
    PasswordField* next() const { return m_next; }
    PasswordField* confirmation() const { return m_confirmation; }
    // The texts after "Confirmer"; none for "Annuler" or a dismissal.
    static QCoro::Task<std::optional<Passwords>> ask();

private:
    void wipe();

    PasswordField* m_current;
    PasswordField* m_next;
    PasswordField* m_confirmation;
};

// "Voulez-vous vous déconnecter ?", what has not been sent yet with a way to
// send it first, and what stays on this device for the account, with a way to
// erase it (asked twice; what the device keeps for other accounts stays, and the
// second question says so). Closes with the choice; Annuler too when the session
// ended while sending (the work then stays on the device, and a note says so).
class _SignOutDialog : public SheetScaffold {
    Q_OBJECT
public:
    enum class Choice { Annuler, Deconnecter, Effacer };
    explicit _SignOutDialog(sign_out::UnsentWork work, QList<sign_out::HeldKind> held = {},
                            QWidget* parent = nullptr);
    BusyButton* sendFirst() const { return m_sendFirst; }
    QLabel* unsentLabel() const { return m_unsent; }
    QLabel* heldLabel() const { return m_held; }
    static QCoro::Task<Choice> ask(sign_out::UnsentWork work, QList<sign_out::HeldKind> held = {});

private:
    QCoro::Task<> confirmErasing();
    QCoro::Task<> send();
    // Tells the refusals of queued writes kept untold for this session (a
    // replay nobody could tell, the sending just made): erased or set aside
    // with the account, they would go unsaid. Whether there were any.
    bool tellKeptRefusals();
    void showWork(const sign_out::UnsentWork& work, bool afterSending);
    // Reads again what waits (a replay nobody waits for sent or dropped writes
    // under it), unless its own sending is under way: that one shows what it left.
    QCoro::Task<> followWork();
    // The session ended while sending: says what the device keeps (`left`) for that account.
    static QCoro::Task<> tellSessionEnded(sign_out::UnsentWork before, sign_out::UnsentWork left);

    QLabel* m_unsent;
    QLabel* m_refused;
    QLabel* m_held;
    BusyButton* m_sendFirst;
    QPushButton* m_erase;
    sign_out::UnsentWork m_work;
    pending_queue::Refusals m_refusedShown;
    QList<sign_out::HeldKind> m_heldKinds;
};

// The language sheet: "Français" (chosen) and "English"; either only closes it.
class _LanguageSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _LanguageSheet(QWidget* parent = nullptr);
};

// "Tavik Event", its version and what it does.
class _AboutDialog : public SheetScaffold {
    Q_OBJECT
public:
    explicit _AboutDialog(QWidget* parent = nullptr);
    static constexpr const char* kVersion = "Version 1.0.2";
};
