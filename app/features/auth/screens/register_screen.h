#pragma once

#include <QCoroTask>
#include <QWidget>
#include <optional>

class BusyButton;
class InlineError;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SectorCard;

// Creates an account with its organisation's first business sector, then
// opens the main screen in place of every page.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    std::optional<QString> errorText() const { return m_error; }

    QCoro::Task<> _submit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool validate();
    void chooseSector(const QString& key);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    QLineEdit* m_firstName;
    QLineEdit* m_lastName;
    QLineEdit* m_email;
    QLineEdit* m_phone;
    QLineEdit* m_password;
    QLabel* m_firstNameError;
    QLabel* m_emailError;
    QLabel* m_passwordError;
    QList<SectorCard*> m_sectorCards;
    QCheckBox* m_terms;
    InlineError* m_errorBox;
    BusyButton* m_submit;
    QVBoxLayout* m_column;

    bool m_obscure = true;
    bool m_busy = false;
    bool m_termsAccepted = false;
    std::optional<QString> m_error;
    std::optional<QString> m_sector;
};
