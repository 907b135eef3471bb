#pragma once

#include <QCoroTask>
#include <QWidget>
#include <optional>

class CaptionedField;
class Form;
class InlineError;
class QCheckBox;
class QLineEdit;
class SectorCard;
class Submitter;

// Creates an account with its organisation's first business sector, then
// opens the main screen in place of every page.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget* parent = nullptr);

    bool isBusy() const;
    std::optional<QString> errorText() const;

    QCoro::Task<bool> _submit();

private:
    void chooseSector(const QString& key);

    QLineEdit* m_firstName;
    QLineEdit* m_lastName;
    QLineEdit* m_email;
    QLineEdit* m_phone;
    QLineEdit* m_password;
    QList<SectorCard*> m_sectorCards;
    QCheckBox* m_terms;
    InlineError* m_error;
    Form* m_form;
    Submitter* m_submit;
    std::optional<QString> m_sector;
};
