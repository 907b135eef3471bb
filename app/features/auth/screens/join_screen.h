#pragma once

#include <QCoroTask>
#include <QValidator>
#include <QWidget>
#include <optional>

class InlineError;
class QLineEdit;
class Submitter;

// Upper-cases what is typed, leaving the cursor where it is.
class UpperCaseFormatter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    static QString formatEditUpdate(const QString& text) { return text.toUpper(); }
};

// A member of staff joins the organisation's team with the invitation code
// the manager sent; the role received is stored and the main screen opens.
class InvitationScreen : public QWidget {
    Q_OBJECT
public:
    explicit InvitationScreen(QWidget* parent = nullptr);

    bool isBusy() const;
    std::optional<QString> errorText() const;

    QCoro::Task<bool> _rejoindre();

    static constexpr int kCodeLength = 8;

private:
    QLineEdit* m_code;
    QLineEdit* m_phone;
    InlineError* m_error;
    Submitter* m_submit;
};
