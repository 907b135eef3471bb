#include "ui/kit/captioned_field.h"

#include "platform/visible_text.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdlib>

CaptionedField::CaptionedField(const QString& caption, QWidget* input, Check check, QWidget* parent)
    : QWidget(parent), m_input(input), m_caption(textLabel(caption, TextStyle::BodySmall, this)),
      m_error(plainLabel({}, this)), m_check(std::move(check)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_caption->setBuddy(input);
    m_caption->setVisible(!caption.isEmpty());
    if (input->accessibleName().isEmpty())
        input->setAccessibleName(caption);
    const QString name = input->objectName();
    m_error->setObjectName(name.isEmpty() ? QStringLiteral("fieldError") : name + QStringLiteral("Erreur"));
    m_error->setProperty("fieldError", true);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_caption);
    layout->addWidget(input);
    layout->addWidget(m_error);
    followInput();
}

void CaptionedField::followInput() {
    const auto changed = [this] { recheck(); };
    if (auto* edit = qobject_cast<QLineEdit*>(m_input)) {
        m_lastText = edit->text();
        connect(edit, &QLineEdit::textChanged, this, changed);
        // A figure the field was given outside its rule (stored so) is said at once.
        if (const QString refusal = inputRefusal(m_input); !refusal.isEmpty()) {
            m_refusalShown = true;
            setError(refusal);
        }
        // Typing done (the focus gone): a text that could still have been on
        // its way is judged whole. A refused text never finishes an edit.
        edit->installEventFilter(this);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_input))
        connect(plain, &QPlainTextEdit::textChanged, this, changed);
    else if (auto* rich = qobject_cast<QTextEdit*>(m_input))
        connect(rich, &QTextEdit::textChanged, this, changed);
    else if (auto* combo = qobject_cast<QComboBox*>(m_input))
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    else if (auto* spin = qobject_cast<QSpinBox*>(m_input))
        connect(spin, &QSpinBox::valueChanged, this, changed);
    else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(m_input))
        connect(decimal, &QDoubleSpinBox::valueChanged, this, changed);
    else if (auto* button = qobject_cast<QAbstractButton*>(m_input))
        connect(button, &QAbstractButton::toggled, this, changed);
}

void CaptionedField::setCheck(Check check) {
    m_check = std::move(check);
}

void CaptionedField::setErrorName(const QString& objectName) {
    m_error->setObjectName(objectName);
}

bool CaptionedField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input && event->type() == QEvent::FocusOut)
        if (const QString refusal = inputRefusal(m_input); !refusal.isEmpty()) {
            m_refusalShown = true;
            setError(refusal);
        }
    return QWidget::eventFilter(watched, event);
}

bool CaptionedField::validate() {
    // A refusal of the input's own follows its text from here on, as one
    // typed after the submit would: it goes once the amount is mended.
    const QString refusal = inputRefusal(m_input);
    m_refusalShown = !refusal.isEmpty();
    setError(m_refusalShown ? refusal : m_check ? m_check() : QString());
    return m_error->isHidden();
}

QString CaptionedField::error() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

void CaptionedField::setError(const QString& message) {
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

void CaptionedField::recheck() {
    // What the input itself refuses (an amount's decimals or sign) is said as
    // it is typed or pasted, so that nothing is turned into something else
    // unseen, unless more characters can still make it read ("1.000.0");
    // the form's own checks wait for the form: a message only goes away.
    // Typing adds or takes one character at a time; a paste comes whole.
    const auto* edit = qobject_cast<const QLineEdit*>(m_input);
    const bool typing = edit && std::abs(edit->text().size() - m_lastText.size()) == 1;
    const QString refusal = typing ? inputTypingRefusal(m_input) : inputRefusal(m_input);
    if (edit)
        m_lastText = edit->text();
    if (!refusal.isEmpty()) {
        m_refusalShown = true;
        setError(refusal);
    } else if (!m_error->isHidden() && (m_refusalShown || (m_check && m_check().isEmpty()))) {
        m_refusalShown = false;
        setError({});
    }
}

namespace checks {

CaptionedField::Check required(const QLineEdit* edit, const QString& message) {
    return [edit, message] { return showsNothing(edit->text()) ? message : QString(); };
}

CaptionedField::Check chosen(const QComboBox* box, const QString& message) {
    return [box, message] { return box->currentIndex() < 0 ? message : QString(); };
}

CaptionedField::Check email(const QLineEdit* edit) {
    return [edit] { return emailIn(edit).refusal; };
}

CaptionedField::Check requiredEmail(const QLineEdit* edit) {
    return [edit] {
        const EmailReading reading = emailIn(edit);
        return reading.value || !reading.refusal.isEmpty() ? reading.refusal : QStringLiteral("Requis");
    };
}

CaptionedField::Check amountAboveZero(const QLineEdit* edit) {
    return [edit] {
        if (edit->text().trimmed().isEmpty())
            return QStringLiteral("Requis");
        return amountFigureIn(edit) == 0 ? QStringLiteral("Le montant doit être supérieur à 0") : QString();
    };
}

} // namespace checks
