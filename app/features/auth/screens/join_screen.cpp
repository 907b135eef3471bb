/*
 * Builds the page where an invitation code is typed and turns that code into an open session. A
 * click on the button runs _rejoindre(), which copies the fields into a request body and hands the
 * Submitter a task that calls join(). That coroutine posts the body, stores the session, sets the
 * role and finishes on the page if it is still open. It works on copies, never on the widgets,
 * because the page can be closed while a request is pending.
 */
#include "features/auth/screens/join_screen.h"

#include "core/api/api_client.h"
#include "core/permissions/current_role.h"
#include "features/auth/register_join_session.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/widgets/icon_label.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr char32_t kGroup = 0xe7ef;

// Joins with the code and opens the session, then the main screen when the
// page is still shown.
QCoro::Task<> join(Submitter::Guard guard, QString code, QJsonObject body) {
    const QString path = QStringLiteral("/event/equipe/rejoindre");
    const QJsonValue answer = co_await apiClient().post(path, body);
    // The session is stored under a name made from the code, since no email is asked for here:
    // TAV-AB12 gives "equipe:TAV-AB12".
    const QString account = QStringLiteral("equipe:") + code;
    co_await register_join::storeSession(account, answer);
    const QString roleName = answer.toObject().value(QLatin1String("role")).toString();
    // An answer without a role string gives an empty name here, and serveur is passed as the role
    // to fall back on. An exception from the request or from storeSession() leaves the coroutine
    // earlier, so the current role is then untouched.
    current_role::signedIn(employee_role::fromNameOr(roleName, EmployeeRole::serveur));
    // Asked after the last await above, because the page may have closed meanwhile; null is then
    // passed on. The QPointer also turns null by itself if the widget is deleted while finish() is
    // suspended.
    const QPointer<QWidget> screen = guard.pageOpen() ? guard.page() : nullptr;
    co_await register_join::finish(screen);
}

} // namespace

// Rewrites the text in place and accepts whatever it holds, so typing is never blocked; the
// TAV-XXXX format is checked on submission instead.
QValidator::State UpperCaseFormatter::validate(QString& input, int&) const {
    input = formatEditUpdate(input);
    return Acceptable;
}

InvitationScreen::InvitationScreen(QWidget* parent)
    : QWidget(parent), m_code(new QLineEdit), m_phone(new QLineEdit), m_error(new InlineError(true)),
      m_submit(new Submitter(this)) {
    auto* page = new PageScaffold(this, QStringLiteral("Rejoindre une équipe"),
                                  {.padding = PageScaffold::Padding::fixed(24, 24, 24)});
    QVBoxLayout* column = page->column();
    QWidget* body = page->body();

    auto* card = new QFrame(body);
    card->setProperty("card", QStringLiteral("accent"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->setSpacing(8);
    cardLayout->addWidget(new IconLabel(kGroup, 40, &AppColorsData::gold, card), 0, Qt::AlignHCenter);
    for (auto [text, style] : {std::pair{QStringLiteral("Rejoindre l'équipe"), TextStyle::TitleLarge},
                               std::pair{QStringLiteral("Saisissez le code que votre gérant vous a envoyé."),
                                         TextStyle::BodySmall}}) {
        QLabel* label = textLabel(text, style, card);
        label->setAlignment(Qt::AlignHCenter);
        cardLayout->addWidget(label);
    }
    column->addWidget(card);
    column->addSpacing(8);

    column->addWidget(textLabel(QStringLiteral("Code d'invitation"), TextStyle::TitleMedium, body));
    m_code->setObjectName(QStringLiteral("codeInvitation"));
    m_code->setPlaceholderText(QStringLiteral("TAV-XXXX"));
    m_code->setAccessibleName(QStringLiteral("Code d'invitation"));
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly);
    // The input hint above only advises on-screen keyboards; the validator also covers hardware
    // keys and pasted text. It is a child of the field and is deleted with it.
    m_code->setValidator(new UpperCaseFormatter(m_code));
    m_code->setAlignment(Qt::AlignCenter);
    QFont codeFont = m_code->font();
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_code->setFont(codeFont);
    // A message about the previous code should not stay beside a code that is being corrected.
    connect(m_code, &QLineEdit::textChanged, this, [this] { m_submit->showError({}); });
    column->addWidget(m_code);

    column->addWidget(textLabel(QStringLiteral("Téléphone (facultatif)"), TextStyle::TitleMedium, body));
    m_phone->setPlaceholderText(QStringLiteral("07 00 00 00 00"));
    m_phone->setAccessibleName(QStringLiteral("Téléphone (facultatif)"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_phone);

    column->addWidget(m_error);
    column->addSpacing(4);
    auto* button = new BusyButton(QStringLiteral("Rejoindre l'équipe"), 56, body);
    column->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this] { _rejoindre(); });
    QLabel* hint = textLabel(QStringLiteral("Pas de code ? Demandez à votre gérant de vous inviter."),
                             TextStyle::BodySmall, body);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    column->addStretch();

    m_submit->addButton(button);
    m_submit->setErrorView(m_error);
    m_submit->setFailureTexts(register_join::joinFailureTexts());
    // An empty string means the code is accepted. The prefix takes 4 of the 8 characters, so "
    // tav-ab12" becomes TAV-AB12 and passes, while TAV-AB1 has 7 and is refused. What the last
    // four characters are is not checked.
    m_submit->setCheck([this] {
        const QString code = m_code->text().trimmed().toUpper();
        if (!code.startsWith(QLatin1String("TAV-")) || code.size() != kCodeLength)
            return QStringLiteral("Format invalide — attendu : TAV-XXXX");
        return QString();
    });
}

bool InvitationScreen::isBusy() const {
    return m_submit->isBusy();
}

std::optional<QString> InvitationScreen::errorText() const {
    return m_submit->shownError();
}

// Normalises the code exactly as the check does, so the text sent is the text that was checked.
// The fields are read here, before the task starts, and join() receives its own copies.
QCoro::Task<bool> InvitationScreen::_rejoindre() {
    const QString code = m_code->text().trimmed().toUpper();
    QJsonObject body;
    body.insert(QStringLiteral("code"), code);
    // A blank phone number leaves the key out of the body rather than sending an empty string.
    if (const QString phone = m_phone->text().trimmed(); !phone.isEmpty())
        body.insert(QStringLiteral("telephone"), phone);
    return m_submit->run([guard = m_submit->guard(), code, body] { return join(guard, code, body); });
}
