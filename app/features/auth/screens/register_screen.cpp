#include "features/auth/screens/register_screen.h"

#include "core/api/api_client.h"
#include "core/modules/organization_api.h"
#include "core/permissions/current_role.h"
#include "features/auth/register_join_session.h"
#include "features/profile/screens/business_activity_sector_card.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char32_t kVisibility = 0xe8f4;
constexpr char32_t kVisibilityOff = 0xe8f5;

QWidget* field(const QString& label, QLineEdit* edit, QLabel* error, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, box);
    setTextStyle(caption, TextStyle::BodySmall);
    edit->setAccessibleName(label);
    layout->addWidget(caption);
    layout->addWidget(edit);
    if (error)
        layout->addWidget(error);
    return box;
}

} // namespace

RegisterScreen::RegisterScreen(QWidget* parent)
    : QWidget(parent), m_firstName(new QLineEdit(this)), m_lastName(new QLineEdit(this)),
      m_email(new QLineEdit(this)), m_phone(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_firstNameError(fieldErrorLabel(this)), m_emailError(fieldErrorLabel(this)),
      m_passwordError(fieldErrorLabel(this)), m_terms(new QCheckBox(this)),
      m_errorBox(new ErrorBox(false, this)),
      m_submit(new BusyButton(QStringLiteral("Créer mon compte"), 52, this)) {
    m_column = scrollingPage(this, QStringLiteral("Créer un compte"));
    QWidget* body = m_column->parentWidget();
    m_column->setContentsMargins(24, 20, 24, 32);
    m_column->setSpacing(14);

    auto* heading = new QLabel(QStringLiteral("Bienvenue sur Tavik Event"), body);
    setTextStyle(heading, TextStyle::TitleLarge);
    auto* intro = new QLabel(QStringLiteral("Créez votre compte pour gérer vos espaces, réservations et "
                                            "commandes. Il est automatiquement synchronisé avec Tavikplace."),
                             body);
    intro->setWordWrap(true);
    setTextStyle(intro, TextStyle::BodySmall);
    m_column->addWidget(heading);
    m_column->addWidget(intro);

    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    names->addWidget(field(QStringLiteral("Prénom *"), m_firstName, m_firstNameError, body), 1);
    names->addWidget(field(QStringLiteral("Nom"), m_lastName, nullptr, body), 1, Qt::AlignTop);
    m_column->addLayout(names);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_column->addWidget(field(QStringLiteral("Email *"), m_email, m_emailError, body));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_column->addWidget(field(QStringLiteral("Téléphone (WhatsApp)"), m_phone, nullptr, body));

    m_password->setEchoMode(QLineEdit::Password);
    m_column->addWidget(field(QStringLiteral("Mot de passe *"), m_password, m_passwordError, body));
    // The eye inside the field shows or masks the password.
    auto* eye = m_password->addAction(materialQIcon(kVisibility, AppColors::of(this).textMuted, 20),
                                      QLineEdit::TrailingPosition);
    eye->setToolTip(QStringLiteral("Afficher le mot de passe"));
    connect(eye, &QAction::triggered, this, [this, eye] {
        m_obscure = !m_obscure;
        m_password->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
        eye->setIcon(
            materialQIcon(m_obscure ? kVisibility : kVisibilityOff, AppColors::of(this).textMuted, 20));
    });

    m_column->addSpacing(6);
    auto* metier = new QLabel(QStringLiteral("Votre métier *"), body);
    setTextStyle(metier, TextStyle::TitleMedium);
    auto* metierLine = new QLabel(QStringLiteral("Les fonctions de l'application s'adaptent à votre activité "
                                                 "(modifiable ensuite dans Profil)."),
                                  body);
    metierLine->setWordWrap(true);
    setTextStyle(metierLine, TextStyle::BodySmall);
    m_column->addWidget(metier);
    m_column->addWidget(metierLine);
    for (const SectorInfo& sector : sectors::all()) {
        auto* card = new SectorCard(sector, SectorCard::Mark::Radio, body);
        connect(card, &SectorCard::tapped, this, &RegisterScreen::chooseSector);
        m_sectorCards.append(card);
        m_column->addWidget(card);
    }

    auto* termsRow = new QHBoxLayout;
    termsRow->setSpacing(4);
    m_terms->setAccessibleName(QStringLiteral("J'accepte les conditions d'utilisation"));
    connect(m_terms, &QCheckBox::toggled, this, [this](bool on) { m_termsAccepted = on; });
    auto* accept = new QLabel(QStringLiteral("J'accepte les "), body);
    auto* link = new QPushButton(QStringLiteral("conditions d'utilisation"), body);
    setStyleProperty(link, "variant", QStringLiteral("text"));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QPushButton::clicked, this, [] { routes::open(route::terms); });
    termsRow->addWidget(m_terms);
    termsRow->addWidget(accept);
    termsRow->addWidget(link);
    termsRow->addStretch();
    m_column->addLayout(termsRow);

    m_column->addWidget(m_errorBox);
    m_column->addWidget(m_submit);
    connect(m_submit, &QPushButton::clicked, this, [this] { _submit(); });
    auto* back = new QPushButton(QStringLiteral("J'ai déjà un compte — Se connecter"), body);
    setStyleProperty(back, "variant", QStringLiteral("text"));
    connect(back, &QPushButton::clicked, this, [] {
        if (Navigator* nav = navigatorKey())
            nav->pop();
    });
    m_column->addWidget(back, 0, Qt::AlignHCenter);
    m_column->addStretch();
}

void RegisterScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = window()->width();
    const int side = w > 720 ? (w - 440) / 2 : 24;
    m_column->setContentsMargins(side, 20, side, 32);
}

void RegisterScreen::chooseSector(const QString& key) {
    m_sector = key;
    for (SectorCard* card : m_sectorCards)
        card->setSelected(card->key() == key);
}

bool RegisterScreen::validate() {
    const QString email = m_email->text().trimmed();
    setFieldError(m_firstNameError,
                  m_firstName->text().trimmed().isEmpty() ? QStringLiteral("Requis") : QString());
    setFieldError(m_emailError, email.isEmpty() ? QStringLiteral("Requis")
                                : !(email.contains(QLatin1Char('@')) && email.contains(QLatin1Char('.')))
                                    ? QStringLiteral("Email invalide")
                                    : QString());
    setFieldError(m_passwordError,
                  m_password->text().size() < 6 ? QStringLiteral("6 caractères minimum") : QString());
    return m_firstNameError->isHidden() && m_emailError->isHidden() && m_passwordError->isHidden();
}

void RegisterScreen::setBusy(bool busy) {
    m_busy = busy;
    m_submit->setBusy(busy);
}

void RegisterScreen::setError(std::optional<QString> error) {
    m_error = std::move(error);
    m_errorBox->setText(m_error.value_or(QString()));
}

QCoro::Task<> RegisterScreen::_submit() {
    if (m_busy || !validate())
        co_return;
    if (!m_sector) {
        setError(QStringLiteral("Veuillez choisir votre métier."));
        co_return;
    }
    if (!m_termsAccepted) {
        setError(QStringLiteral("Veuillez accepter les conditions d'utilisation."));
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    QPointer<RegisterScreen> self(this);

    const QString email = m_email->text().trimmed();
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), m_password->text());
    body.insert(QStringLiteral("firstName"), m_firstName->text().trimmed());
    if (const QString last = m_lastName->text().trimmed(); !last.isEmpty())
        body.insert(QStringLiteral("lastName"), last);
    if (const QString phone = m_phone->text().trimmed(); !phone.isEmpty())
        body.insert(QStringLiteral("phone"), phone);
    const QStringList chosen(*m_sector);

    std::exception_ptr failure;
    try {
        const QJsonValue answer = co_await apiClient().post(QStringLiteral("/auth/register"), body,
                                                            register_join::kRegisterTimeout);
        co_await register_join::storeSession(email, answer);
        current_role::signedIn(std::nullopt); // the new account is the organisation's own
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            setError(userMessage(failure, register_join::registrationFailureTexts()));
            setBusy(false);
        }
        co_return;
    }
    try {
        SectorsApi api(apiClient());
        co_await api.set(chosen);
    } catch (...) {
        // The account is open; the organisation keeps the sectors the backend gave it.
    }
    co_await register_join::finish(self.data());
    if (self)
        setBusy(false);
}
