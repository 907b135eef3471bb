/*
 * Masks what is typed and puts an eye at the field's end. A click goes through setObscured, which
 * changes the echo mode, where the state is kept, and then redraws the eye from it.
 */
#include "ui/kit/password_field.h"

#include "ui/theme/app_fonts.h"

#include <QAction>
#include <QEvent>

namespace {
constexpr char32_t kVisibility = 0xe8f4;
constexpr char32_t kVisibilityOff = 0xe8f5;
} // namespace

PasswordField::PasswordField(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    m_eye = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("afficherMotDePasse"));
    m_eye->setToolTip(QStringLiteral("Afficher le mot de passe"));
    connect(m_eye, &QAction::triggered, this, [this] { setObscured(!isObscured()); });
    paintEye();
}

void PasswordField::setObscured(bool obscured) {
    setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    paintEye();
}

void PasswordField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // The icon's colour is set when it is made, so a palette or style change needs a new icon.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintEye();
}

void PasswordField::paintEye() {
    m_eye->setIcon(materialQIcon(isObscured() ? kVisibility : kVisibilityOff,
                                 palette().color(QPalette::PlaceholderText), 20));
}
