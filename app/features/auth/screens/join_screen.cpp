#include "features/auth/screens/join_screen.h"

#include "core/api/api_client.h"
#include "core/permissions/current_role.h"
#include "features/auth/register_join_session.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr char32_t kGroup = 0xe7ef;

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    setTextStyle(label, TextStyle::TitleMedium);
    return label;
}

} // namespace

QValidator::State UpperCaseFormatter::validate(QString& input, int&) const {
    input = formatEditUpdate(input);
    return Acceptable;
}

InvitationScreen::InvitationScreen(QWidget* parent)
    : QWidget(parent), m_code(new QLineEdit(this)), m_phone(new QLineEdit(this)),
      m_errorBox(new ErrorBox(true, this)),
      m_submit(new BusyButton(QStringLiteral("Rejoindre l'équipe"), 56, this)) {
    QVBoxLayout* column = scrollingPage(this, QStringLiteral("Rejoindre une équipe"));
    QWidget* body = column->parentWidget();
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("joinCard"));
    followPalette(card, [](const AppColorsData& c) {
        return QStringLiteral(
                   "QFrame#joinCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(cssColor(withAlpha(c.gold, 0.10)), cssColor(withAlpha(c.gold, 0.30)));
    });
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->setSpacing(8);
    cardLayout->addWidget(new IconLabel(kGroup, 40, &AppColorsData::gold, card), 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("Rejoindre l'équipe"), card);
    setTextStyle(heading, TextStyle::TitleLarge);
    auto* line = new QLabel(QStringLiteral("Saisissez le code que votre gérant vous a envoyé."), card);
    line->setWordWrap(true);
    setTextStyle(line, TextStyle::BodySmall);
    for (QLabel* l : {heading, line}) {
        l->setAlignment(Qt::AlignHCenter);
        cardLayout->addWidget(l);
    }
    column->addWidget(card);
    column->addSpacing(8);

    column->addWidget(caption(QStringLiteral("Code d'invitation"), body));
    m_code->setPlaceholderText(QStringLiteral("TAV-XXXX"));
    m_code->setAccessibleName(QStringLiteral("Code d'invitation"));
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_code->setValidator(new UpperCaseFormatter(m_code));
    m_code->setMaxLength(kCodeLength);
    m_code->setAlignment(Qt::AlignCenter);
    QFont codeFont = m_code->font();
    codeFont.setPixelSize(24);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_code->setFont(codeFont);
    m_code->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700;"));
    connect(m_code, &QLineEdit::textChanged, this, [this] {
        if (m_error)
            setError(std::nullopt);
    });
    column->addWidget(m_code);

    column->addWidget(caption(QStringLiteral("Téléphone (facultatif)"), body));
    m_phone->setPlaceholderText(QStringLiteral("07 00 00 00 00"));
    m_phone->setAccessibleName(QStringLiteral("Téléphone (facultatif)"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_phone);

    column->addWidget(m_errorBox);
    column->addSpacing(4);
    column->addWidget(m_submit);
    connect(m_submit, &QPushButton::clicked, this, [this] { _rejoindre(); });
    auto* hint = new QLabel(QStringLiteral("Pas de code ? Demandez à votre gérant de vous inviter."), body);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    setTextStyle(hint, TextStyle::BodySmall);
    column->addWidget(hint);
    column->addStretch();
}

void InvitationScreen::setBusy(bool busy) {
    m_busy = busy;
    m_submit->setBusy(busy);
}

void InvitationScreen::setError(std::optional<QString> error) {
    m_error = std::move(error);
    m_errorBox->setText(m_error.value_or(QString()));
}

QCoro::Task<> InvitationScreen::_rejoindre() {
    if (m_busy)
        co_return;
    const QString code = m_code->text().trimmed().toUpper();
    if (!code.startsWith(QLatin1String("TAV-")) || code.size() != kCodeLength) {
        setError(QStringLiteral("Format invalide — attendu : TAV-XXXX"));
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    QPointer<InvitationScreen> self(this);

    QJsonObject body;
    body.insert(QStringLiteral("code"), code);
    if (const QString phone = m_phone->text().trimmed(); !phone.isEmpty())
        body.insert(QStringLiteral("telephone"), phone);
    std::exception_ptr failure;
    try {
        const QJsonValue answer = co_await apiClient().post(QStringLiteral("/event/equipe/rejoindre"), body);
        const QString account = QStringLiteral("equipe:") + code;
        co_await register_join::storeSession(account, answer);
        const QString roleName = answer.toObject().value(QLatin1String("role")).toString();
        current_role::signedIn(employee_role::fromNameOr(roleName, EmployeeRole::serveur));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            setError(userMessage(failure, register_join::joinFailureTexts()));
            setBusy(false);
        }
        co_return;
    }
    co_await register_join::finish(self.data());
}
