/*
 * Shows the sign-in page in a narrow and a wide layout that share a single form, and runs the
 * sign-in. The form is built once, and applyLayout() moves it between the two layouts when
 * resizeEvent() sees the width cross kWideFrom. A click on the button, or Return in the password
 * field, leads to _ssoSubmit(), which copies the field values and gives the Submitter a task
 * running signInAndOpen(). That coroutine signs in, lets the user refuse to set unsent work aside,
 * opens the session and leaves for the main screen. applyLayout() needs the form, both slots and
 * the stack, so the constructor calls it last.
 */
#include "features/auth/screens/login_screen.h"

#include "core/api/api_client.h"
#include "core/permissions/current_role.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/auth/account_switch.h"
#include "features/auth/auth_api.h"
#include "features/notifications/push_service.h"
#include "platform/fallback_credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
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
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QColor kMarketingOrange(0xFF, 0x66, 0x00);

// The application icon, from the assets when present, else its monogram on `tile`.
QPixmap appIcon(int size, const QColor& tile, const QColor& ink) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The corner radius is 22% of the side, about 16 pixels for a 72-pixel icon. The clip rounds
    // the image file and the monogram alike.
    clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    p.setClipPath(clip);
    const QImage file(QDir(AppFonts::assetsDir()).filePath(QStringLiteral("icon/app_icon.png")));
    // The image is null when the file is missing or cannot be decoded; both cases fall through to
    // the monogram.
    if (!file.isNull()) {
        p.drawImage(QRect(0, 0, size, size), file);
        return pixmap;
    }
    p.fillRect(pixmap.rect(), tile);
    QFont font = p.font();
    // Integer arithmetic: a 72-pixel tile gets 28-pixel letters, a 46-pixel tile 18-pixel ones.
    font.setPixelSize(size * 2 / 5);
    font.setWeight(QFont::ExtraBold);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("TE"));
    return pixmap;
}

// The small rounded "T" badge of the marketplace button.
QIcon marketplaceBadge() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // White at an alpha of 60 out of 255, roughly a quarter opaque, so the button's own colour
    // shows through behind the solid letter.
    p.setBrush(QColor(255, 255, 255, 60));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 22, 22), 6, 6);
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("T"));
    return QIcon(pixmap);
}

QLabel* iconTile(int size, const QColor& tile, const QColor& ink, QWidget* parent) {
    QLabel* l = plainLabel({}, parent);
    l->setPixmap(appIcon(size, tile, ink));
    // Fixed to the pixmap's size, so that a layout cannot stretch the label around the icon.
    l->setFixedSize(size, size);
    return l;
}

// A label of the marketing panel, styled by its object name.
QLabel* brandLabel(const QString& text, const char* name, QWidget* parent) {
    QLabel* l = plainLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

constexpr char32_t kLock = 0xe897;

// The keychain refused this run's credentials: they are kept in memory only.
QFrame* keychainNotice(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("trousseauVerrouille"));
    box->setProperty("keychainNotice", true);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    row->addWidget(new IconLabel(kLock, 18, &AppColorsData::warning, box), 0, Qt::AlignTop);
    QLabel* text = plainLabel(LoginScreen::kKeychainLockedText, box);
    text->setObjectName(QStringLiteral("trousseauVerrouilleTexte"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}

// Signs in, opens the session and, when the screen is still shown, the main
// screen in place of it. Everything it needs is passed by value: the screen
// may be gone after any await.
QCoro::Task<> signInAndOpen(Submitter::Guard guard, QString identifier, QString password, bool stay) {
    // Sampled before signing in and compared again near the end: only a change from false to true
    // during this run calls for the snack bar.
    const bool heldInMemoryBefore = platform::credentialFallback().heldInMemory();
    // If this throws, the exception leaves the coroutine with no session opened and no preference
    // written.
    const SessionTokens tokens = co_await auth_api::signIn(apiClient(), identifier, password);
    const std::optional<QString> accountId = session::accountIdOf(tokens.answer, tokens.access);
    // Another account's unsent work is set aside only once the user knows; cancelled,
    // nothing of this session is stored.
    const account_switch::UnsentWork unsent = account_switch::setAsideBySession(identifier, accountId);
    if (unsent.any()) {
        // Refusing ends the coroutine normally, without an exception. It happens before
        // openSession(), so the role and the stay_connected preference also keep their values and
        // the page is not replaced.
        const bool goOn = co_await account_switch::confirmSettingAside(unsent);
        if (!goOn)
            co_return;
    }
    co_await session::openSession(identifier, tokens.access, tokens.refresh, accountId,
                                  session::accountNameOf(tokens.answer));
    // A team member signing in again gets the member's navigation, not the owner's.
    current_role::signedIn(auth_api::roleOf(tokens.answer));
    // Written only once the session is open, so a failed or cancelled sign-in does not change the
    // earlier choice.
    platform::preferences().setBool(QStringLiteral("stay_connected"), stay);
    co_await PushService::registerTokenNow();
    // The navigator and the page are looked up after the last await, since either answer could
    // have gone stale during a suspension. If one of them is missing the session stays open and
    // only the navigation is skipped.
    Navigator* navigator = navigatorKey();
    if (!navigator || !guard.pageOpen())
        co_return;
    // Refused during this sign-in: the page that says so is about to go, the snack bar stays a moment.
    if (!heldInMemoryBefore && platform::credentialFallback().heldInMemory())
        showSnackBar(LoginScreen::kKeychainLockedText, SnackKind::Neutral, std::chrono::seconds(6));
    // The sign-in page may no longer be the current one, for example when the user opened the
    // terms while the request was running. Then replaceAll() is used instead of replacing a single
    // page.
    if (navigator->currentPage() == guard.page())
        routes::replace(route::main);
    else
        routes::replaceAll(route::main);
}

} // namespace

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LoginScreen"));
    setWindowTitle(QStringLiteral("Connexion"));
    m_form = buildForm();
    m_layouts = new QStackedWidget(this);
    // The order fixes the stack's indexes that applyLayout() relies on: 0 is narrow, 1 is wide.
    m_layouts->addWidget(buildNarrow());
    m_layouts->addWidget(buildWide());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_layouts);
    // Gives the form its first place. resizeEvent() calls applyLayout() only when the layout
    // changes, and m_wide starts as false, so without this call a window that opens narrow would
    // show no form, and the button would have no label.
    applyLayout(false);
}

bool LoginScreen::isBusy() const {
    return m_submit->isBusy();
}

std::optional<QString> LoginScreen::errorText() const {
    return m_submit->shownError();
}

// Builds the one form that both layouts use. Because the same widgets are moved rather than
// duplicated, typed text and the state of the check box survive a change of layout. The form has
// no parent until a slot's layout takes it.
QWidget* LoginScreen::buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_checks = new Form(this);

    m_keychainNotice = keychainNotice(form);
    column->addWidget(m_keychainNotice);
    FallbackCredentialStore& credentials = platform::credentialFallback();
    // Sets the state at construction; the connection below follows later changes, such as a
    // refusal during this page's own sign-in. The notice is the connection's context object, so
    // the lambda is disconnected when the notice is destroyed.
    m_keychainNotice->setVisible(credentials.heldInMemory());
    connect(&credentials, &FallbackCredentialStore::heldInMemoryChanged, m_keychainNotice,
            [this] { m_keychainNotice->setVisible(platform::credentialFallback().heldInMemory()); });

    m_identifier = new QLineEdit(form);
    m_identifier->setObjectName(QStringLiteral("identifiant"));
    m_identifier->setPlaceholderText(QStringLiteral("Email ou nom d'utilisateur"));
    m_identifier->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_identifier->setMinimumHeight(44);
    m_identifierField = m_checks->add(new CaptionedField({}, m_identifier, form));
    m_identifierField->setErrorName(QStringLiteral("identifiantErreur"));
    // Spaces alone count as empty. m_wide is read when the check runs, not when it is set, so the
    // wording fits the layout showing at that moment.
    m_identifierField->setCheck([this] {
        if (!m_identifier->text().trimmed().isEmpty())
            return QString();
        return m_wide ? QStringLiteral("Entrez votre identifiant")
                      : QStringLiteral("Renseignez votre email ou nom d'utilisateur");
    });
    column->addWidget(m_identifierField);

    m_password = new PasswordField(form);
    m_password->setObjectName(QStringLiteral("motDePasse"));
    m_password->setPlaceholderText(QStringLiteral("Mot de passe"));
    m_password->setMinimumHeight(44);
    m_passwordField = m_checks->add(new CaptionedField({}, m_password, form));
    m_passwordField->setErrorName(QStringLiteral("motDePasseErreur"));
    // Unlike the identifier, the password is not trimmed: spaces are part of it, and _ssoSubmit()
    // passes it on unchanged.
    m_passwordField->setCheck([this] {
        if (!m_password->text().isEmpty())
            return QString();
        return m_wide ? QStringLiteral("Entrez votre mot de passe") : QStringLiteral("Mot de passe requis");
    });
    column->addWidget(m_passwordField);

    m_stay = new QCheckBox(QStringLiteral("Rester connecté"), form);
    m_stay->setObjectName(QStringLiteral("resterConnecte"));
    m_stay->setChecked(true);
    column->addWidget(m_stay);

    m_error = new InlineError(true, form);
    m_error->setObjectName(QStringLiteral("loginErrorBox"));
    column->addWidget(m_error);

    // Created without a label because applyLayout() sets the text, the icon and the final height
    // for each layout.
    m_button = new BusyButton({}, 56, form);
    m_button->setObjectName(QStringLiteral("seConnecter"));
    m_button->setIconSize(QSize(22, 22));
    column->addWidget(m_button);
    m_submit = new Submitter(this);
    m_submit->addButton(m_button);
    m_submit->setForm(m_checks);
    m_submit->setErrorView(m_error);
    m_submit->setFailureTexts(auth_api::failureTexts());
    connect(m_button, &QPushButton::clicked, this, [this] { _ssoSubmit(); });
    // Return goes through click(), so it follows the same path as the mouse and does nothing while
    // the button is disabled.
    connect(m_password, &QLineEdit::returnPressed, m_button, &QPushButton::click);
    return form;
}

// Called once for each layout: a widget can have only one parent, and these links hold no user
// input worth moving, so each layout gets its own set. `wide` selects flat 36-pixel buttons,
// otherwise outlined 48-pixel ones.
QWidget* LoginScreen::buildLinks(bool wide) {
    auto* links = new QWidget;
    auto* column = new QVBoxLayout(links);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString variant = wide ? QStringLiteral("text") : QStringLiteral("outlined");
    for (auto [text, page] : {std::pair{QStringLiteral("Créer un compte"), route::registration},
                              std::pair{QStringLiteral("J'ai un code d'invitation"), route::joinTeam}}) {
        auto* button = new QPushButton(text, links);
        button->setProperty("variant", variant);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(wide ? 36 : 48);
        // The route is copied into the lambda, since the loop variable is gone by the time of the
        // click.
        connect(button, &QPushButton::clicked, this, [page = page] { routes::open(page); });
        column->addWidget(button);
    }
    auto* legal = new QHBoxLayout;
    legal->addStretch();
    for (auto [text, page] : {std::pair{QStringLiteral("Confidentialité"), route::privacyPolicy},
                              std::pair{QStringLiteral("Conditions"), route::terms}}) {
        // The dot is added just before the second link, which puts it between the two and not at
        // an end.
        if (page == route::terms)
            legal->addWidget(plainLabel(QStringLiteral("·"), links));
        auto* link = new QPushButton(text, links);
        link->setProperty("variant", QStringLiteral("text"));
        link->setProperty("dense", true);
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QPushButton::clicked, this, [page = page] { routes::open(page); });
        legal->addWidget(link);
    }
    legal->addStretch();
    column->addLayout(legal);
    return links;
}

QWidget* LoginScreen::buildNarrow() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("loginNarrow"));
    // The page follows the width of the viewport and scrolls vertically when it is taller than the
    // window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    // Kept as a member because resizeEvent() recomputes its side margins from the window's width.
    m_narrowColumn = new QVBoxLayout(page);
    m_narrowColumn->setSpacing(10);
    m_narrowColumn->addSpacing(24);
    m_narrowColumn->addWidget(iconTile(72, kMarketingOrange, Qt::white, page), 0, Qt::AlignHCenter);
    QLabel* name = textLabel(QStringLiteral("Tavik Event"), TextStyle::HeadlineSmall, page);
    name->setAlignment(Qt::AlignHCenter);
    m_narrowColumn->addWidget(name);
    QLabel* tagline =
        textLabel(QStringLiteral("Gérez vos espaces événementiels"), TextStyle::BodyMuted, page);
    tagline->setAlignment(Qt::AlignHCenter);
    m_narrowColumn->addWidget(tagline);
    m_narrowColumn->addSpacing(16);
    m_narrowColumn->addWidget(textLabel(QStringLiteral("Connexion"), TextStyle::TitleLarge, page));
    // Left empty here; applyLayout() puts the shared form in it, between the heading and the "ou"
    // separator.
    m_narrowSlot = new QVBoxLayout;
    m_narrowColumn->addLayout(m_narrowSlot);

    auto* or_ = new QHBoxLayout;
    or_->addWidget(divider(page), 1, Qt::AlignVCenter);
    or_->addWidget(textLabel(QStringLiteral("ou"), TextStyle::BodyMuted, page));
    or_->addWidget(divider(page), 1, Qt::AlignVCenter);
    m_narrowColumn->addLayout(or_);
    m_narrowColumn->addWidget(buildLinks(false));
    m_narrowColumn->addStretch();
    scroll->setWidget(page);
    return scroll;
}

// Builds two panels side by side, marketing on the left and sign-in on the right. As in
// buildNarrow(), the place of the form is only an empty slot.
QWidget* LoginScreen::buildWide() {
    auto* wide = new QWidget;
    wide->setObjectName(QStringLiteral("loginWide"));
    auto* row = new QHBoxLayout(wide);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* marketing = new QFrame(wide);
    marketing->setObjectName(QStringLiteral("loginMarketing"));
    marketing->setProperty("panel", QStringLiteral("brand"));
    auto* panel = new QVBoxLayout(marketing);
    panel->setContentsMargins(48, 40, 48, 24);
    panel->setSpacing(14);
    auto* brand = new QHBoxLayout;
    brand->addWidget(iconTile(46, Qt::white, kMarketingOrange, marketing));
    brand->addWidget(brandLabel(QStringLiteral("Tavik Event"), "brandName", marketing), 1);
    panel->addLayout(brand);
    panel->addSpacing(12);
    panel->addWidget(brandLabel(QStringLiteral("La plateforme tout-en-un\nde vos espaces événementiels"),
                                "brandHeadline", marketing));
    panel->addWidget(brandLabel(QStringLiteral("Gérez réservations, caisse, commandes et clients depuis un "
                                               "seul espace — au bureau comme sur le terrain."),
                                "brandLead", marketing));

    auto* features = new QWidget;
    features->setObjectName(QStringLiteral("brandFeatures"));
    auto* featureColumn = new QVBoxLayout(features);
    featureColumn->setContentsMargins(0, 8, 0, 8);
    featureColumn->setSpacing(14);
    struct Feature {
        char32_t icon;
        const char* title;
        const char* subtitle;
    };
    const Feature rows[] = {
        {0xe614, "Réservations & calendrier", "Espaces, options, acomptes et confirmations"},
        {0xef6b, "Caisse & commande à table", "Menu QR, encaissement, tickets PDF"},
        {0xe1a0, "Devis, CRM & ventes additionnelles", "Du prospect à la signature"},
        {0xe850, "Encaissements Mobile Money", "Wave, Orange Money, MTN & Moov"},
        {0xf233, "Multi-utilisateurs & notifications", "Équipe, rôles et alertes en temps réel"},
    };
    for (const Feature& f : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* square = new QFrame(features);
        square->setObjectName(QStringLiteral("brandSquare"));
        square->setFixedSize(40, 40);
        auto* squareLayout = new QVBoxLayout(square);
        squareLayout->setContentsMargins(0, 0, 0, 0);
        squareLayout->addWidget(new IconLabel(f.icon, 22, QColor(Qt::white), square), 0, Qt::AlignCenter);
        line->addWidget(square);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The table holds UTF-8 bytes, in which "é" takes two; read as Latin-1 it would show as
        // two wrong characters.
        texts->addWidget(brandLabel(QString::fromUtf8(f.title), "brandFeature", features));
        texts->addWidget(brandLabel(QString::fromUtf8(f.subtitle), "brandFeatureText", features));
        line->addLayout(texts, 1);
        featureColumn->addLayout(line);
    }
    featureColumn->addStretch();
    // Only the feature list scrolls, so in a low window the headline above and the footer below
    // keep their place.
    auto* featureScroll = new QScrollArea(marketing);
    featureScroll->setWidgetResizable(true);
    featureScroll->setFrameShape(QFrame::NoFrame);
    // Keeps the viewport from painting a background of its own over the brand panel.
    featureScroll->viewport()->setAutoFillBackground(false);
    featureScroll->setWidget(features);
    panel->addWidget(featureScroll, 1);
    panel->addWidget(brandLabel(QStringLiteral("© Tavik — vos espaces, vos équipes, vos clients."),
                                "brandFooter", marketing));
    // The stretch of 5 stands against 4 for the form panel: at 900 pixels that is about 500 and
    // 400, as far as the contents' minimum sizes allow.
    row->addWidget(marketing, 5);

    // The form panel keeps the light palette whatever the theme.
    auto* formPanel = new QFrame(wide);
    formPanel->setObjectName(QStringLiteral("loginFormPanel"));
    formPanel->setProperty("panel", QStringLiteral("light"));
    // Children without a palette of their own inherit this one, so the shared form takes it on
    // when applyLayout() moves it into this panel.
    formPanel->setPalette(AppTheme::palette(AppColorsData::lightSet()));
    auto* centre = new QVBoxLayout(formPanel);
    centre->setContentsMargins(32, 24, 32, 24);
    centre->addStretch();
    auto* box = new QWidget(formPanel);
    box->setMaximumWidth(400);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setSpacing(10);
    boxColumn->addWidget(brandLabel(QStringLiteral("Bon retour"), "lightHeading", box));
    boxColumn->addWidget(brandLabel(QStringLiteral("Connectez-vous à votre espace"), "lightLead", box));
    boxColumn->addSpacing(12);
    // Filled by applyLayout() when the wide layout is chosen.
    m_wideSlot = new QVBoxLayout;
    boxColumn->addLayout(m_wideSlot);
    boxColumn->addWidget(buildLinks(true));
    auto* middle = new QHBoxLayout;
    middle->addStretch(1);
    // With 100 against 1 on each side, the box takes nearly all the width until it reaches its
    // maximum of 400, and the side stretches share what is left. With 536 pixels available, about
    // 68 remain on each side.
    middle->addWidget(box, 100);
    middle->addStretch(1);
    centre->addLayout(middle);
    centre->addStretch();
    row->addWidget(formPanel, 4);
    return wide;
}

// Switches everything that differs between the layouts. Adding the form to one slot takes it out
// of the other, so it is never in both.
void LoginScreen::applyLayout(bool wide) {
    // Set before anything else because the field checks and resizeEvent() read it as the current
    // layout.
    m_wide = wide;
    (wide ? m_wideSlot : m_narrowSlot)->addWidget(m_form);
    m_layouts->setCurrentIndex(wide ? 1 : 0);
    m_button->setFixedHeight(wide ? 52 : 56);
    m_button->setLabel(wide ? QStringLiteral("Se connecter") : QStringLiteral("Se connecter avec Tavikplace"),
                       wide ? QIcon() : marketplaceBadge());
    m_error->setLook(wide ? InlineError::Look::Plain : InlineError::Look::Box);
    // The validators' messages belong to the layout that asked for them.
    m_identifierField->setError({});
    // For example, the narrow layout says "Mot de passe requis" where the wide one says "Entrez
    // votre mot de passe"; a message left over from before the switch would have the wrong
    // wording.
    m_passwordField->setError({});
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideFrom;
    // Acts only when the limit is crossed: 899 is narrow, 900 is wide. Calling applyLayout() on
    // each resize would wipe the field errors while the user drags the window.
    if (wide != m_wide)
        applyLayout(wide);
    // Updated in the wide layout too, so the margins already fit when the narrow page comes back.
    const int side = PageScaffold::Padding::narrowForm().sideFor(width());
    m_narrowColumn->setContentsMargins(side, 0, side, 24);
}

// Reads the fields while the screen certainly exists and captures copies with the guard, so the
// task never touches the widgets. The normalised identifier serves both for signing in and for
// opening the session.
QCoro::Task<bool> LoginScreen::_ssoSubmit() {
    const QString identifier = session::normaliseIdentifier(m_identifier->text());
    const QString password = m_password->text();
    const bool stay = m_stay->isChecked();
    return m_submit->run([guard = m_submit->guard(), identifier, password, stay] {
        return signInAndOpen(guard, identifier, password, stay);
    });
}
