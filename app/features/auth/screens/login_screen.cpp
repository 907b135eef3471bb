#include "features/auth/screens/login_screen.h"

#include "core/api/api_client.h"
#include "core/permissions/current_role.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/auth/auth_api.h"
#include "features/notifications/push_service.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr char32_t kVisibility = 0xe8f4;
constexpr char32_t kVisibilityOff = 0xe8f5;
constexpr char32_t kErrorOutline = 0xe001;
const QColor kMarketingOrange(0xFF, 0x66, 0x00);

// The application icon, from the assets when present, else its monogram on `tile`.
QPixmap appIcon(int size, const QColor& tile, const QColor& ink) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    p.setClipPath(clip);
    const QImage file(QDir(AppFonts::assetsDir()).filePath(QStringLiteral("icon/app_icon.png")));
    if (!file.isNull()) {
        p.drawImage(QRect(0, 0, size, size), file);
        return pixmap;
    }
    p.fillRect(pixmap.rect(), tile);
    QFont font = p.font();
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

QLabel* label(const QString& text, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

QLabel* iconTile(int size, const QColor& tile, const QColor& ink, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(appIcon(size, tile, ink));
    l->setFixedSize(size, size);
    return l;
}

} // namespace

template <class W> W* LoginScreen::themed(W* widget, Style style) {
    widget->setStyleSheet(style(AppColors::of(this)));
    m_themed.emplace_back(widget, std::move(style));
    return widget;
}

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LoginScreen"));
    setWindowTitle(QStringLiteral("Connexion"));
    m_form = buildForm();
    m_layouts = new QStackedWidget(this);
    m_layouts->addWidget(buildNarrow());
    m_layouts->addWidget(buildWide());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_layouts);
    applyLayout(false);
    refresh();
}

QWidget* LoginScreen::buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    const auto errorStyle = [](const AppColorsData& c) {
        return QStringLiteral("color: %1; font-size: 12px;").arg(c.error.name());
    };
    m_identifier = new QLineEdit(form);
    m_identifier->setObjectName(QStringLiteral("identifiant"));
    m_identifier->setPlaceholderText(QStringLiteral("Email ou nom d'utilisateur"));
    m_identifier->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_identifier->setMinimumHeight(44);
    column->addWidget(m_identifier);
    m_identifierError = themed(label({}, {}, form), errorStyle);
    m_identifierError->setObjectName(QStringLiteral("identifiantErreur"));
    column->addWidget(m_identifierError);

    m_password = new QLineEdit(form);
    m_password->setObjectName(QStringLiteral("motDePasse"));
    m_password->setPlaceholderText(QStringLiteral("Mot de passe"));
    m_password->setMinimumHeight(44);
    m_eye = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("afficherMotDePasse"));
    connect(m_eye, &QAction::triggered, this, [this] {
        m_obscure = !m_obscure;
        refresh();
    });
    column->addWidget(m_password);
    m_passwordError = themed(label({}, {}, form), errorStyle);
    m_passwordError->setObjectName(QStringLiteral("motDePasseErreur"));
    column->addWidget(m_passwordError);

    m_stay = new QCheckBox(QStringLiteral("Rester connecté"), form);
    m_stay->setObjectName(QStringLiteral("resterConnecte"));
    m_stay->setChecked(true);
    connect(m_stay, &QCheckBox::toggled, this, [this](bool on) { m_stayConnected = on; });
    column->addWidget(m_stay);

    m_errorBox = new QFrame(form);
    m_errorBox->setObjectName(QStringLiteral("loginErrorBox"));
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(10, 8, 10, 8);
    errorRow->addWidget(new IconLabel(kErrorOutline, 18, &AppColorsData::error, m_errorBox), 0, Qt::AlignTop);
    m_errorLabel = themed(label({}, {}, m_errorBox), [](const AppColorsData& c) {
        return QStringLiteral("color: %1;").arg(c.error.name());
    });
    m_errorLabel->setObjectName(QStringLiteral("loginError"));
    errorRow->addWidget(m_errorLabel, 1);
    column->addWidget(m_errorBox);

    m_submit = new QPushButton(form);
    m_submit->setObjectName(QStringLiteral("seConnecter"));
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setIconSize(QSize(22, 22));
    connect(m_submit, &QPushButton::clicked, this, [this] { _ssoSubmit(); });
    connect(m_password, &QLineEdit::returnPressed, m_submit, &QPushButton::click);
    column->addWidget(m_submit);
    m_spinner = new ProgressRing(20, 2, Qt::white, m_submit);
    m_spinner->hide();
    return form;
}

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
        connect(button, &QPushButton::clicked, this, [page] { routes::open(page); });
        column->addWidget(button);
    }
    auto* legal = new QHBoxLayout;
    legal->addStretch();
    for (auto [text, page] : {std::pair{QStringLiteral("Confidentialité"), route::privacyPolicy},
                              std::pair{QStringLiteral("Conditions"), route::terms}}) {
        if (page == route::terms)
            legal->addWidget(new QLabel(QStringLiteral("·"), links));
        auto* link = new QPushButton(text, links);
        link->setProperty("variant", QStringLiteral("text"));
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("font-size: 12px; padding: 4px 6px;"));
        connect(link, &QPushButton::clicked, this, [page] { routes::open(page); });
        legal->addWidget(link);
    }
    legal->addStretch();
    column->addLayout(legal);
    return links;
}

QWidget* LoginScreen::buildNarrow() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("loginNarrow"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    m_narrowColumn = new QVBoxLayout(page);
    m_narrowColumn->setSpacing(10);
    m_narrowColumn->addSpacing(24);
    m_narrowColumn->addWidget(iconTile(72, kMarketingOrange, Qt::white, page), 0, Qt::AlignHCenter);
    const auto textStyle = [](const char* css) {
        return [css](const AppColorsData& c) { return QString::fromLatin1(css).arg(c.textPrimary.name()); };
    };
    const auto mutedStyle = [](const AppColorsData& c) {
        return QStringLiteral("color: %1;").arg(c.textMuted.name());
    };
    auto* name = themed(label(QStringLiteral("Tavik Event"), {}, page),
                        textStyle("font-size: 24px; font-weight: 800; color: %1;"));
    name->setAlignment(Qt::AlignHCenter);
    m_narrowColumn->addWidget(name);
    auto* tagline = themed(label(QStringLiteral("Gérez vos espaces événementiels"), {}, page), mutedStyle);
    tagline->setAlignment(Qt::AlignHCenter);
    m_narrowColumn->addWidget(tagline);
    m_narrowColumn->addSpacing(16);
    m_narrowColumn->addWidget(themed(label(QStringLiteral("Connexion"), {}, page),
                                     textStyle("font-size: 20px; font-weight: 700; color: %1;")));
    m_narrowSlot = new QVBoxLayout;
    m_narrowColumn->addLayout(m_narrowSlot);

    auto* divider = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        auto* line = new QFrame(page);
        line->setFrameShape(QFrame::HLine);
        themed(line,
               [](const AppColorsData& c) { return QStringLiteral("color: %1;").arg(c.border.name()); });
        divider->addWidget(line, 1);
        if (i == 0)
            divider->addWidget(themed(label(QStringLiteral("ou"), {}, page), mutedStyle));
    }
    m_narrowColumn->addLayout(divider);
    m_narrowColumn->addWidget(buildLinks(false));
    m_narrowColumn->addStretch();
    scroll->setWidget(page);
    return scroll;
}

QWidget* LoginScreen::buildWide() {
    auto* wide = new QWidget;
    wide->setObjectName(QStringLiteral("loginWide"));
    auto* row = new QHBoxLayout(wide);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* marketing = new QFrame(wide);
    marketing->setObjectName(QStringLiteral("loginMarketing"));
    marketing->setStyleSheet(
        QStringLiteral("QFrame#loginMarketing { background: %1; } QLabel { color: white; }")
            .arg(kMarketingOrange.name()));
    auto* panel = new QVBoxLayout(marketing);
    panel->setContentsMargins(48, 40, 48, 24);
    panel->setSpacing(14);
    auto* brand = new QHBoxLayout;
    brand->addWidget(iconTile(46, Qt::white, kMarketingOrange, marketing));
    brand->addWidget(
        label(QStringLiteral("Tavik Event"), QStringLiteral("font-size: 20px; font-weight: 800;"), marketing),
        1);
    panel->addLayout(brand);
    panel->addSpacing(12);
    panel->addWidget(label(QStringLiteral("La plateforme tout-en-un\nde vos espaces événementiels"),
                           QStringLiteral("font-size: 30px; font-weight: 800;"), marketing));
    panel->addWidget(label(QStringLiteral("Gérez réservations, caisse, commandes et clients depuis un seul "
                                          "espace — au bureau comme sur le terrain."),
                           QStringLiteral("font-size: 15px; color: rgba(255,255,255,0.9);"), marketing));

    auto* features = new QWidget;
    features->setStyleSheet(QStringLiteral("background: transparent;"));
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
        square->setFixedSize(40, 40);
        square->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.18); border-radius: 10px;"));
        auto* squareLayout = new QVBoxLayout(square);
        squareLayout->setContentsMargins(0, 0, 0, 0);
        squareLayout->addWidget(new IconLabel(f.icon, 22, QColor(Qt::white), square), 0, Qt::AlignCenter);
        line->addWidget(square);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(QString::fromUtf8(f.title), QStringLiteral("font-weight: 700;"), features));
        texts->addWidget(label(QString::fromUtf8(f.subtitle),
                               QStringLiteral("color: rgba(255,255,255,0.8); font-size: 13px;"), features));
        line->addLayout(texts, 1);
        featureColumn->addLayout(line);
    }
    featureColumn->addStretch();
    auto* featureScroll = new QScrollArea(marketing);
    featureScroll->setWidgetResizable(true);
    featureScroll->setFrameShape(QFrame::NoFrame);
    featureScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    featureScroll->viewport()->setAutoFillBackground(false);
    featureScroll->setWidget(features);
    panel->addWidget(featureScroll, 1);
    panel->addWidget(label(QStringLiteral("© Tavik — vos espaces, vos équipes, vos clients."),
                           QStringLiteral("font-size: 12px; color: rgba(255,255,255,0.75);"), marketing));
    row->addWidget(marketing, 5);

    // The form panel keeps the light palette whatever the theme.
    const AppColorsData light = AppColorsData::lightSet();
    auto* formPanel = new QFrame(wide);
    formPanel->setObjectName(QStringLiteral("loginFormPanel"));
    formPanel->setStyleSheet(
        QStringLiteral(
            "QFrame#loginFormPanel { background: #ffffff; }"
            "QFrame#loginFormPanel QLabel, QFrame#loginFormPanel QCheckBox { color: %1; }"
            "QFrame#loginFormPanel QLineEdit { background: %2; color: %1; border: 1px solid %3;"
            " border-radius: 10px; padding: 8px 12px; }"
            "QFrame#loginFormPanel QCheckBox::indicator { width: 16px; height: 16px;"
            " border: 1px solid %3; border-radius: 4px; background: #ffffff; }"
            "QFrame#loginFormPanel QCheckBox::indicator:checked { background: %4; border-color: %4; }")
            .arg(light.textPrimary.name(), light.surface.name(), light.border.name(), light.gold.name()));
    formPanel->setPalette(AppTheme::palette(light));
    auto* centre = new QVBoxLayout(formPanel);
    centre->setContentsMargins(32, 24, 32, 24);
    centre->addStretch();
    auto* box = new QWidget(formPanel);
    box->setMaximumWidth(400);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setSpacing(10);
    boxColumn->addWidget(label(
        QStringLiteral("Bon retour"),
        QStringLiteral("font-size: 26px; font-weight: 800; color: %1;").arg(light.textPrimary.name()), box));
    boxColumn->addWidget(label(QStringLiteral("Connectez-vous à votre espace"),
                               QStringLiteral("color: %1;").arg(light.textMuted.name()), box));
    boxColumn->addSpacing(12);
    m_wideSlot = new QVBoxLayout;
    boxColumn->addLayout(m_wideSlot);
    boxColumn->addWidget(buildLinks(true));
    auto* middle = new QHBoxLayout;
    middle->addStretch(1);
    middle->addWidget(box, 100);
    middle->addStretch(1);
    centre->addLayout(middle);
    centre->addStretch();
    row->addWidget(formPanel, 4);
    return wide;
}

void LoginScreen::applyLayout(bool wide) {
    m_wide = wide;
    (wide ? m_wideSlot : m_narrowSlot)->addWidget(m_form);
    m_layouts->setCurrentIndex(wide ? 1 : 0);
    m_submit->setMinimumHeight(wide ? 52 : 56);
    m_submit->setMaximumHeight(wide ? 52 : 56);
    // The validators' messages belong to the layout that asked for them.
    m_identifierError->clear();
    m_passwordError->clear();
    restyle();
}

void LoginScreen::restyle() {
    const AppColorsData colors = AppColors::of(this);
    for (const auto& [widget, style] : m_themed)
        if (widget)
            widget->setStyleSheet(style(colors));
    QColor tint = colors.error;
    tint.setAlpha(30);
    m_errorBox->setStyleSheet(
        m_wide ? QStringLiteral("QFrame#loginErrorBox { background: transparent; }")
               : QStringLiteral("QFrame#loginErrorBox { background: %1; border-radius: 10px; }")
                     .arg(tint.name(QColor::HexArgb)));
    refresh();
}

bool LoginScreen::event(QEvent* event) {
    // The narrow layout follows the theme, also while it changes.
    if (event->type() == QEvent::ApplicationPaletteChange)
        restyle();
    return QWidget::event(event);
}

void LoginScreen::applyNarrowMargins() {
    const int w = width();
    const int side = w > 720 ? (w - 440) / 2 : 24;
    m_narrowColumn->setContentsMargins(side, 0, side, 24);
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideFrom;
    if (wide != m_wide)
        applyLayout(wide);
    applyNarrowMargins();
    m_spinner->move((m_submit->width() - m_spinner->width()) / 2,
                    (m_submit->height() - m_spinner->height()) / 2);
}

void LoginScreen::refresh() {
    m_password->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
    const QColor eyeColor = m_wide ? AppColorsData::lightSet().textMuted : AppColors::of(this).textMuted;
    m_eye->setIcon(materialQIcon(m_obscure ? kVisibility : kVisibilityOff, eyeColor, 20));
    m_identifierError->setVisible(!m_identifierError->text().isEmpty());
    m_passwordError->setVisible(!m_passwordError->text().isEmpty());
    m_errorBox->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_submit->setEnabled(!m_busy);
    m_spinner->setVisible(m_busy);
    m_spinner->move((m_submit->width() - m_spinner->width()) / 2,
                    (m_submit->height() - m_spinner->height()) / 2);
    if (m_busy) {
        m_submit->setText({});
        m_submit->setIcon({});
    } else {
        m_submit->setText(m_wide ? QStringLiteral("Se connecter")
                                 : QStringLiteral("Se connecter avec Tavikplace"));
        m_submit->setIcon(m_wide ? QIcon() : marketplaceBadge());
    }
}

bool LoginScreen::validate() {
    const bool identifierMissing = m_identifier->text().trimmed().isEmpty();
    const bool passwordMissing = m_password->text().isEmpty();
    m_identifierError->setText(!identifierMissing ? QString()
                               : m_wide           ? QStringLiteral("Entrez votre identifiant")
                                        : QStringLiteral("Renseignez votre email ou nom d'utilisateur"));
    m_passwordError->setText(!passwordMissing ? QString()
                             : m_wide         ? QStringLiteral("Entrez votre mot de passe")
                                              : QStringLiteral("Mot de passe requis"));
    refresh();
    return !identifierMissing && !passwordMissing;
}

QCoro::Task<> LoginScreen::_ssoSubmit() {
    if (m_busy || !validate())
        co_return;
    QPointer<LoginScreen> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    const QString identifier = session::normaliseIdentifier(m_identifier->text());
    const QString password = m_password->text();
    const bool stayConnected = m_stayConnected;
    std::optional<QString> failure;
    try {
        const SessionTokens tokens = co_await auth_api::signIn(apiClient(), identifier, password);
        co_await session::openSession(identifier, tokens.access, tokens.refresh,
                                      session::accountIdOf(tokens.answer, tokens.access));
        // A team member signing in again gets the member's navigation, not the owner's.
        current_role::signedIn(auth_api::roleOf(tokens.answer));
        platform::preferences().setBool(QStringLiteral("stay_connected"), stayConnected);
        co_await PushService::registerTokenNow();
        Navigator* navigator = navigatorKey();
        if (self && navigator) {
            if (navigator->currentPage() == self)
                routes::replace(route::main);
            else
                routes::replaceAll(route::main);
        }
    } catch (...) {
        failure = auth_api::failureMessage(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    m_error = failure;
    refresh();
}
