#pragma once

#include <QCoroTask>
#include <QWidget>
#include <optional>

class BusyButton;
class CaptionedField;
class Form;
class InlineError;
class PasswordField;
class QCheckBox;
class QFrame;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class Submitter;

// The page of a user without a session: sign-in with a marketplace or an
// application account, and the ways to registration, joining a team and the
// legal texts. From 900 pixels of width the wide (always light) layout shows,
// below it the narrow one; both drive the same form.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);

    static constexpr int kWideFrom = 900;
    // Shown while the system keychain refuses this run's credentials.
    static inline const QString kKeychainLockedText =
        QStringLiteral("Trousseau verrouillé : la connexion ne durera que cette session");
    bool isWide() const { return m_wide; }
    bool isBusy() const;
    // The error shown above the main button, or none.
    std::optional<QString> errorText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildNarrow();
    QWidget* buildWide();
    QWidget* buildLinks(bool wide);
    void applyLayout(bool wide);
    QCoro::Task<bool> _ssoSubmit();

    QStackedWidget* m_layouts;
    QWidget* m_form;
    QVBoxLayout* m_narrowSlot;
    QVBoxLayout* m_narrowColumn;
    QVBoxLayout* m_wideSlot;
    QLineEdit* m_identifier;
    CaptionedField* m_identifierField;
    PasswordField* m_password;
    CaptionedField* m_passwordField;
    QCheckBox* m_stay;
    InlineError* m_error;
    QFrame* m_keychainNotice;
    BusyButton* m_button;
    Form* m_checks;
    Submitter* m_submit;
    bool m_wide = false;
};
