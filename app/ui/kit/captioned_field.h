#pragma once

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

// One form field: its caption above (none when empty), the input, and under it
// the error line of its check, hidden while empty (styled fieldError="true";
// named "<input's object name>Erreur", or "fieldError" for an unnamed input).
// After a failed check, each change of the input checks again and the line
// clears once the field is fixed. What the input refuses by itself (an amount
// field's decimals or sign, inputs.h) shows as it is typed, unless more
// characters can still make it read, in which case it shows when the focus
// leaves; it fails the check either way.
//
//   auto* name = new CaptionedField(u"Nom du client"_s, edit, [edit] {
//       return edit->text().trimmed().isEmpty() ? u"Champ requis"_s : QString();
//   });
class CaptionedField : public QWidget {
    Q_OBJECT
public:
    using Check = std::function<QString()>; // the message, empty when the field passes

    CaptionedField(const QString& caption, QWidget* input, Check check = {}, QWidget* parent = nullptr);
    CaptionedField(const QString& caption, QWidget* input, QWidget* parent)
        : CaptionedField(caption, input, {}, parent) {}

    QWidget* input() const { return m_input; }
    QLabel* caption() const { return m_caption; }
    QLabel* errorLine() const { return m_error; }

    void setCheck(Check check);
    bool hasCheck() const { return static_cast<bool>(m_check); }
    void setErrorName(const QString& objectName);

    // Runs the check and shows its message; true when the field passes.
    bool validate();
    // The message shown, empty when none.
    QString error() const;
    void setError(const QString& message);
    // Checks again after a change; clears the message once the field passes.
    void recheck();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followInput();

    QWidget* m_input;
    QLabel* m_caption;
    QLabel* m_error;
    Check m_check;
    bool m_refusalShown = false; // the line holds the input's refusal, not the check's
    QString m_lastText;          // a line edit's text at the last change
};

// The usual checks: `message` while the field is blank (spaces, and marks
// that show nothing such as a pasted zero-width space, count as blank) or
// while nothing is chosen.
namespace checks {
CaptionedField::Check required(const QLineEdit* edit, const QString& message);
CaptionedField::Check chosen(const QComboBox* box, const QString& message);
// An e-mail field, read by emailIn: its refusal ("Email invalide"); blank
// passes, or says "Requis" when an address is required.
CaptionedField::Check email(const QLineEdit* edit);
CaptionedField::Check requiredEmail(const QLineEdit* edit);
// An amount field that must hold more than 0 (a payment, a discount): "Requis"
// while blank, and a word on 0; a refused text is the field's own business.
CaptionedField::Check amountAboveZero(const QLineEdit* edit);
} // namespace checks
