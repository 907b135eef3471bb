/*
 * Builds the registration page and creates an account from it. The button runs _submit(), which
 * gathers the fields into a request body and gives the Submitter a task that calls
 * createAccount(). That coroutine registers, stores the session, sends the chosen sector and
 * finishes on the page if it is still open. The field checks belong to the form, while the sector
 * and the terms are checked by the Submitter's own check, because they are not captioned fields.
 */
#include "features/auth/screens/register_screen.h"

#include "core/api/api_client.h"
#include "core/modules/organization_api.h"
#include "core/permissions/current_role.h"
#include "features/auth/register_join_session.h"
#include "features/profile/screens/business_activity_sector_card.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/password_field.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the message to show, or an empty string when the field is filled in. Spaces alone count
// as empty.
QString required(const QLineEdit* edit) {
    return edit->text().trimmed().isEmpty() ? QStringLiteral("Requis") : QString();
}

// Creates the account and opens its session, then records the sector and
// opens the main screen when the page is still shown. Values are passed by
// value: the page may be gone after any await.
QCoro::Task<> createAccount(Submitter::Guard guard, QString email, QJsonObject body, QString sector) {
    const QString path = QStringLiteral("/auth/register");
    const QJsonValue answer = co_await apiClient().post(path, body, register_join::kRegisterTimeout);
    // The session is stored under the email. If this call or the request above throws, the
    // coroutine ends there and the role, the sector and the navigation are not reached.
    co_await register_join::storeSession(email, answer);
    current_role::signedIn(std::nullopt); // the new account is the organisation's own
    // By now the account exists and its session is stored. An exception let out of here would
    // reach the Submitter as a failed registration, and a second try would send an email that is
    // already registered.
    try {
        SectorsApi api(apiClient());
        const QStringList chosen(sector);
        co_await api.set(chosen);
    } catch (...) {
        // The account is open; the organisation keeps the sectors the backend gave it.
    }
    // Asked after the sector request, the last await before it, so a page closed in the meantime
    // gives null.
    const QPointer<QWidget> screen = guard.pageOpen() ? guard.page() : nullptr;
    co_await register_join::finish(screen);
}

} // namespace

RegisterScreen::RegisterScreen(QWidget* parent)
    : QWidget(parent), m_firstName(new QLineEdit), m_lastName(new QLineEdit), m_email(new QLineEdit),
      m_phone(new QLineEdit), m_password(new PasswordField), m_terms(new QCheckBox),
      m_error(new InlineError(false)), m_form(new Form(this)), m_submit(new Submitter(this)) {
    auto* page = new PageScaffold(this, QStringLiteral("Créer un compte"),
                                  {.padding = PageScaffold::Padding::narrowForm(), .spacing = 14});
    QVBoxLayout* column = page->column();
    QWidget* body = page->body();

    column->addWidget(textLabel(QStringLiteral("Bienvenue sur Tavik Event"), TextStyle::TitleLarge, body));
    column->addWidget(
        textLabel(QStringLiteral("Créez votre compte pour gérer vos espaces, réservations et "
                                 "commandes. Il est automatiquement synchronisé avec Tavikplace."),
                  TextStyle::BodySmall, body));

    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    // Fields passed through m_form->add() take part in the form's checks. The last name and the
    // phone number go straight into the layout because they are optional.
    auto* first = m_form->add(new CaptionedField(QStringLiteral("Prénom *"), m_firstName, body));
    first->setCheck([this] { return required(m_firstName); });
    names->addWidget(first, 1, Qt::AlignTop);
    names->addWidget(new CaptionedField(QStringLiteral("Nom"), m_lastName, body), 1, Qt::AlignTop);
    column->addLayout(names);

    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    auto* email = m_form->add(new CaptionedField(QStringLiteral("Email *"), m_email, body));
    email->setCheck(checks::requiredEmail(m_email));
    column->addWidget(email);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(new CaptionedField(QStringLiteral("Téléphone (WhatsApp)"), m_phone, body));
    auto* password = m_form->add(new CaptionedField(QStringLiteral("Mot de passe *"), m_password, body));
    // The length is counted without trimming, so spaces count: 5 characters are refused, 6 are
    // accepted. size() counts UTF-16 units, so an emoji outside the basic plane counts as two.
    password->setCheck([this] {
        return m_password->text().size() < 6 ? QStringLiteral("6 caractères minimum") : QString();
    });
    column->addWidget(password);

    column->addSpacing(6);
    column->addWidget(textLabel(QStringLiteral("Votre métier *"), TextStyle::TitleMedium, body));
    column->addWidget(textLabel(QStringLiteral("Les fonctions de l'application s'adaptent à votre activité "
                                               "(modifiable ensuite dans Profil)."),
                                TextStyle::BodySmall, body));
    // One card for each known sector, none selected at first: the user has to choose. The cards
    // are kept in m_sectorCards so that chooseSector() can clear the others.
    for (const SectorInfo& sector : sectors::all()) {
        auto* card = new SectorCard(sector, SectorCard::Mark::Radio, body);
        connect(card, &SectorCard::tapped, this, [this, key = sector.key] { chooseSector(key); });
        m_sectorCards.append(card);
        column->addWidget(card);
    }

    auto* termsRow = new QHBoxLayout;
    termsRow->setSpacing(4);
    // The check box has no text of its own, since the sentence beside it contains a link; this
    // name gives screen readers the whole sentence.
    m_terms->setAccessibleName(QStringLiteral("J'accepte les conditions d'utilisation"));
    auto* link = new QPushButton(QStringLiteral("conditions d'utilisation"), body);
    link->setProperty("variant", QStringLiteral("text"));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QPushButton::clicked, this, [] { routes::open(route::terms); });
    termsRow->addWidget(m_terms);
    termsRow->addWidget(plainLabel(QStringLiteral("J'accepte les "), body));
    termsRow->addWidget(link);
    termsRow->addStretch();
    column->addLayout(termsRow);

    column->addWidget(m_error);
    auto* button = new BusyButton(QStringLiteral("Créer mon compte"), 52, body);
    column->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this] { _submit(); });
    auto* back = new QPushButton(QStringLiteral("J'ai déjà un compte — Se connecter"), body);
    back->setProperty("variant", QStringLiteral("text"));
    connect(back, &QPushButton::clicked, this, [] {
        if (Navigator* nav = navigatorKey())
            nav->pop();
    });
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch();

    m_submit->addButton(button);
    m_submit->setForm(m_form);
    m_submit->setErrorView(m_error);
    // The text handed to the callback is ignored; the message is worked out from the exception
    // itself.
    m_submit->setOnFailure([this](const QString&, std::exception_ptr failure) {
        m_submit->showError(register_join::registrationFailureText(failure));
    });
    // Reports the first thing missing, the sector before the terms, so only one message shows at a
    // time. An empty string lets the submission go on.
    m_submit->setCheck([this] {
        if (!m_sector)
            return QStringLiteral("Veuillez choisir votre métier.");
        if (!m_terms->isChecked())
            return QStringLiteral("Veuillez accepter les conditions d'utilisation.");
        return QString();
    });
}

bool RegisterScreen::isBusy() const {
    return m_submit->isBusy();
}

std::optional<QString> RegisterScreen::errorText() const {
    return m_submit->shownError();
}

// Goes through all the cards, so selecting one also clears the one chosen before, as with radio
// buttons. Choosing the same sector twice changes nothing.
void RegisterScreen::chooseSector(const QString& key) {
    m_sector = key;
    for (SectorCard* card : std::as_const(m_sectorCards))
        card->setSelected(card->key() == key);
}

// Copies the fields before the task starts, so createAccount() does not need the page. The names,
// email and phone number are trimmed; the password is sent as typed.
QCoro::Task<bool> RegisterScreen::_submit() {
    const QString email = m_email->text().trimmed();
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), m_password->text());
    body.insert(QStringLiteral("firstName"), m_firstName->text().trimmed());
    // A blank optional field is left out of the body instead of being sent as an empty string; the
    // phone number below is treated the same way.
    if (const QString last = m_lastName->text().trimmed(); !last.isEmpty())
        body.insert(QStringLiteral("lastName"), last);
    if (const QString phone = m_phone->text().trimmed(); !phone.isEmpty())
        body.insert(QStringLiteral("phone"), phone);
    // The captures are evaluated before run() is entered, and so before its check can refuse a
    // missing sector. value_or() keeps that case from reading an empty optional.
    return m_submit->run([guard = m_submit->guard(), email, body, sector = m_sector.value_or(QString())] {
        return createAccount(guard, email, body, sector);
    });
}
