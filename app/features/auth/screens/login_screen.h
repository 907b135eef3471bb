#pragma once

#include "ui/theme/app_colors.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QAction;
class QVBoxLayout;
class ProgressRing;

// The page of a user without a session: sign-in with a marketplace or an
// application account, and the ways to registration, joining a team and the
// legal texts. From 900 pixels of width the wide (always light) layout shows,
// below it the narrow one; both drive the same form.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);

    static constexpr int kWideFrom = 900;
    bool isWide() const { return m_wide; }
    bool isBusy() const { return m_busy; }
    // The error shown above the main button, or none.
    std::optional<QString> errorText() const { return m_error; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Style = std::function<QString(const AppColorsData&)>;
    // A widget whose style sheet is built from the palette and rebuilt when the theme changes.
    template <class W> W* themed(W* widget, Style style);
    void restyle();
    QWidget* buildForm();
    QWidget* buildNarrow();
    QWidget* buildWide();
    QWidget* buildLinks(bool wide);
    void applyLayout(bool wide);
    void applyNarrowMargins();
    void refresh();
    bool validate();
    QCoro::Task<> _ssoSubmit();

    QStackedWidget* m_layouts;
    QWidget* m_form;
    QVBoxLayout* m_narrowSlot;
    QVBoxLayout* m_narrowColumn;
    QVBoxLayout* m_wideSlot;
    QLineEdit* m_identifier;
    QLabel* m_identifierError;
    QLineEdit* m_password;
    QAction* m_eye;
    QLabel* m_passwordError;
    QCheckBox* m_stay;
    QWidget* m_errorBox;
    QLabel* m_errorLabel;
    QPushButton* m_submit;
    ProgressRing* m_spinner;

    std::vector<std::pair<QPointer<QWidget>, Style>> m_themed;
    bool m_wide = false;
    bool m_obscure = true;
    bool m_stayConnected = true;
    bool m_busy = false;
    std::optional<QString> m_error;
};
