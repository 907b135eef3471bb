#pragma once

#include <QLineEdit>

class QAction;

// A password field: masked, with an eye at its trailing end that shows or
// masks what is typed. The eye (objectName "afficherMotDePasse") is drawn in
// the field's placeholder colour and follows the palette.
class PasswordField : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordField(QWidget* parent = nullptr);

    QAction* eye() const { return m_eye; }
    bool isObscured() const { return echoMode() == QLineEdit::Password; }
    void setObscured(bool obscured);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintEye();

    QAction* m_eye;
};
