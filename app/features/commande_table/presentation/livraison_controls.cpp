/*
 * Drives the delivery of one order: shows its step, moves it on and shares the links for the
 * client and the courier. LivraisonControls reads the status from the shared order whenever it
 * renders; its step buttons lead to _set, directly or once a dialog or LivreurSheet has given
 * details, and _set sends the step and renders again. LivreurSheet returns the courier's details
 * as a map, including the address of an uploaded photo. The coroutines keep a QPointer to their
 * widget and test it after a wait before using members, since the widget can be destroyed
 * meanwhile.
 */
#include "features/commande_table/presentation/livraison_controls.h"
#include "features/commande_table/presentation/commande_icons.h"

#include "core/api/api_config.h"
#include "core/services/network_image.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/presentation/tone_widgets.h"
#include "platform/image_picker.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/cover_image.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPreparationMaximum = 1'440; // a day

constexpr char32_t kPerson = 0xe7fd;
constexpr char32_t kTwoWheeler = 0xe9f9;
constexpr char32_t kPin = 0xf045;
constexpr char32_t kAddPhoto = 0xe439;
constexpr char32_t kPhotoDone = 0xe3f4; // a picture: the photo is on the image host
constexpr char32_t kShipping = 0xe558;

// An empty token counts as none, so callers need only test the optional before they enable a
// button or build a link.
std::optional<QString> tokenOf(const QJsonObject& order, const QString& key) {
    const QString token = commande::text(order, key);
    return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
}

// A missing key and the QVariant() that details() stores for a blank field both give nullopt, so
// "Passer" and a sheet left blank send the same details.
std::optional<QString> courierField(const QVariantMap& details, const QString& key) {
    const QVariant value = details.value(key);
    return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

// The four delivery steps as circles joined by lines.
class DeliveryProgress : public QWidget {
public:
    explicit DeliveryProgress(QWidget* parent) : QWidget(parent) { setFixedHeight(22); }
    // The current step's position, -1 outside the four.
    void setPosition(int position) {
        m_position = position;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorsData c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int steps = 4;
        const qreal d = 18;
        // The circles take their fixed width first and the three lines share the rest. At a width
        // of 318 the gap is (318 - 72) / 3 = 82, so the circles start at 0, 100, 200 and 300 and
        // the first line runs from 18 to 100.
        const qreal gap = (width() - steps * d) / (steps - 1);
        const qreal y = height() / 2.0;
        for (int i = 0; i < steps - 1; ++i) {
            const qreal x = i * (d + gap) + d;
            // A line is coloured once the step at its right end is reached, hence < here and <=
            // for the circles: position 1 colours one line and two circles, -1 colours nothing.
            p.fillRect(QRectF(x, y - 1, gap, 2), i < m_position ? c.info : c.border);
        }
        for (int i = 0; i < steps; ++i) {
            const QRectF circle(i * (d + gap), y - d / 2, d, d);
            const bool done = i <= m_position;
            p.setPen(done ? Qt::NoPen : QPen(c.border, 1));
            p.setBrush(done ? c.info : c.surface);
            // The half-pixel inset keeps the 1-pixel outline inside the circle's square.
            p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
            if (done) {
                p.setPen(Qt::white);
                p.setFont(materialIconFont(13));
                p.drawText(circle, Qt::AlignCenter, materialIcon(commande_icons::check));
            }
        }
    }

private:
    int m_position = -1;
};

namespace menu_commandes_screen {

// Cuts the API's path off the base address, since the shared pages are addressed from its root:
// "host/api/v1" gives "host". Without "/api/", or with it at the very start, where nothing would
// be left, the address comes back unchanged.
QString publicOrigin(const QString& baseUrl) {
    const qsizetype at = baseUrl.indexOf("/api/"_L1);
    return at >= 1 ? baseUrl.left(at) : baseUrl;
}

QString _publicOrigin() {
    return publicOrigin(ApiConfig::baseUrl().toString());
}

} // namespace menu_commandes_screen

LivraisonControls::LivraisonControls(std::shared_ptr<QJsonObject> order, Changed changed, QWidget* parent)
    : QFrame(parent), m_order(std::move(order)), m_changed(std::move(changed)) {
    setObjectName(u"livraison"_s);
    setProperty("tone", u"info"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    m_progress = new DeliveryProgress(this);
    column->addWidget(m_progress);
    m_titre = textLabel({}, TextStyle::TitleSmall, this);
    m_titre->setObjectName(u"livraisonTitre"_s);
    column->addWidget(m_titre);

    auto* steps = new QHBoxLayout;
    m_preparer = ToneButton::outlined(u"Préparation"_s, this);
    m_preparer->setObjectName(u"preparer"_s);
    m_enRoute = new ToneButton(u"En route"_s, &AppColorsData::info, 0, this);
    m_enRoute->setObjectName(u"enRoute"_s);
    m_livree = new ToneButton(u"Marquer livrée"_s, &AppColorsData::info, 0, this);
    m_livree->setObjectName(u"marquerLivree"_s);
    connect(m_preparer, &QPushButton::clicked, this, [this] { _preparer(); });
    connect(m_enRoute, &QPushButton::clicked, this, [this] { _enRoute(); });
    // This step needs no further details, so it is sent at once, while the other two ask first.
    connect(m_livree, &QPushButton::clicked, this, [this] { _set(u"LIVREE"_s); });
    steps->addWidget(m_preparer, 1);
    steps->addWidget(m_enRoute, 1);
    steps->addWidget(m_livree, 1);
    column->addLayout(steps);

    auto* links = new QHBoxLayout;
    m_suivi = new ToneButton(u"Suivi client"_s, &AppColorsData::info, 0, this);
    m_suivi->setObjectName(u"suiviClient"_s);
    m_lienLivreur = new ToneButton(u"Lien livreur"_s, &AppColorsData::gold, 0, this);
    m_lienLivreur->setObjectName(u"lienLivreur"_s);
    connect(m_suivi, &QPushButton::clicked, this, [this] { _partager(u"suivi"_s); });
    connect(m_lienLivreur, &QPushButton::clicked, this, [this] { _partager(u"livreur"_s); });
    links->addWidget(m_suivi, 1);
    links->addWidget(m_lienLivreur, 1);
    column->addLayout(links);

    m_busyBar = new QProgressBar(this);
    m_busyBar->setObjectName(u"occupe"_s);
    // An empty range makes Qt show a moving bar without a percentage, as the length of a request
    // is not known.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(2);
    column->addWidget(m_busyBar);
    // Comes last because render() uses the widgets made above; it also decides which steps are
    // visible at first.
    render();
}

// Read from the shared order at each call instead of being kept, so the next render() follows a
// status changed there.
QString LivraisonControls::_statut() const {
    return commande::statutLivraison(*m_order);
}

std::optional<QString> LivraisonControls::_livreurToken() const {
    return tokenOf(*m_order, u"livreurToken"_s);
}

std::optional<QString> LivraisonControls::_suiviToken() const {
    return tokenOf(*m_order, u"suiviToken"_s);
}

// indexOf gives -1 for a status outside the steps, which makes 0 here; the third step, at index 2,
// makes 3.
int LivraisonControls::doneSteps() const {
    return int(commande::livraisonSteps().indexOf(_statut())) + 1;
}

// The status decides which steps are offered. "EN_ATTENTE" shows both "Préparation" and "En
// route", so preparation can be skipped; "EN_PREPARATION" leaves only "En route", "EN_ROUTE" only
// "Marquer livrée", and another status none of them.
void LivraisonControls::render() {
    const QString statut = _statut();
    m_progress->setPosition(int(commande::livraisonSteps().indexOf(statut)));
    m_titre->setText(u"Livraison : "_s + commande::livraisonLabel(statut));
    const bool attente = statut == "EN_ATTENTE"_L1;
    m_preparer->setVisible(attente);
    m_enRoute->setVisible(attente || statut == "EN_PREPARATION"_L1);
    m_livree->setVisible(statut == "EN_ROUTE"_L1);
    for (ToneButton* step : {m_preparer, m_enRoute, m_livree})
        step->setEnabled(!m_busy);
    // The links depend on their tokens alone and stay usable while a step is being sent.
    m_suivi->setEnabled(_suiviToken().has_value());
    m_lienLivreur->setEnabled(_livreurToken().has_value());
    m_busyBar->setVisible(m_busy);
}

// Asks for the preparation time, then sends "EN_PREPARATION". There are three outcomes: a number
// of minutes is sent with the status, 0 sends the status without a time, and an invalid answer
// sends nothing.
QCoro::Task<> LivraisonControls::_preparer() {
    QPointer<LivraisonControls> self(this);
    auto* dialog = new SheetScaffold(u"Temps de préparation"_s);
    dialog->setObjectName(u"tempsPreparation"_s);
    auto* row = new QHBoxLayout;
    auto* minutes = new QLineEdit(dialog);
    minutes->setObjectName(u"minutes"_s);
    minutes->setPlaceholderText(u"Minutes (ex : 30)"_s);
    minutes->setAccessibleName(u"Minutes (ex : 30)"_s);
    // The upper limit also keeps the later conversion from qint64 to int within range.
    acceptWhole(minutes, {.minimum = 1, .maximum = kPreparationMaximum});
    // "Valider" takes a time that reads; without one, "Ignorer" goes on without.
    auto* field = new CaptionedField({}, minutes, checks::required(minutes, u"Requis"_s), dialog);
    row->addWidget(field, 1, Qt::AlignTop);
    row->addWidget(textLabel(u"min"_s, TextStyle::BodyMuted, dialog), 0, Qt::AlignTop);
    dialog->column()->addLayout(row);
    QPushButton* ignorer = dialog->addAction(u"Ignorer"_s);
    ignorer->setObjectName(u"ignorer"_s);
    QPushButton* valider = dialog->addAction(u"Valider"_s, QString());
    valider->setObjectName(u"valider"_s);
    // 0 lies below the accepted minimum of 1, so it cannot be confused with a typed time; as a
    // valid QVariant it also differs from an answer that cancels.
    connect(ignorer, &QPushButton::clicked, dialog, [dialog] { dialog->close(QVariant(qint64(0))); });
    connect(valider, &QPushButton::clicked, dialog, [dialog, minutes, field] {
        // The optional amount is unwrapped only once the field has passed its check; otherwise the
        // dialog stays open.
        if (field->validate())
            dialog->close(QVariant(amountIn(minutes).value.value()));
    });
    const QVariant answer = co_await dialog->openAsDialog();
    if (!self || !answer.isValid())
        co_return;
    std::optional<int> temps;
    // An answer of 30 sets the time to 30, while the 0 of "Ignorer" leaves it unset.
    if (const qint64 value = answer.toLongLong(); value > 0)
        temps = int(value);
    co_await _set(u"EN_PREPARATION"_s, {}, temps);
}

QCoro::Task<> LivraisonControls::_enRoute() {
    QPointer<LivraisonControls> self(this);
    auto* sheet = new LivreurSheet;
    const QVariant answer = co_await sheet->openAsSheet();
    // An empty map is still a valid QVariant, so "Passer" goes on to send the status; only an
    // invalid answer stops here.
    if (!self || !answer.isValid())
        co_return;
    co_await _set(u"EN_ROUTE"_s, answer.toMap());
}

// Sends one status change, with the details that go with it. The arguments are taken by value
// because the coroutine outlives the caller's temporaries once it waits.
QCoro::Task<> LivraisonControls::_set(QString statut, QVariantMap livreur,
                                      std::optional<int> tempsPreparationMin) {
    if (m_busy)
        co_return;
    // Set before the first wait, so a second tap during the request returns above; render() also
    // disables the steps and shows the busy bar.
    m_busy = true;
    render();
    QPointer<LivraisonControls> self(this);
    const MenuApi api = providers().read(menuApiProvider);
    const QString id = commande::id(*m_order);
    const MenuApi::Livraison details{.livreurNom = courierField(livreur, u"nom"_s),
                                     .livreurTel = courierField(livreur, u"tel"_s),
                                     .livreurPhoto = courierField(livreur, u"photo"_s),
                                     .livreurPlaque = courierField(livreur, u"plaque"_s),
                                     .livreurMoto = courierField(livreur, u"moto"_s),
                                     .tempsPreparationMin = tempsPreparationMin};
    const std::function<QCoro::Task<QJsonObject>()> send = [api, id, statut, details] {
        MenuApi menu = api;
        return menu.setLivraison(id, statut, details);
    };
    const QString key = u"statutLivraison"_s;
    // On the way, the courier's link is shared before the reload that the
    // change action starts can replace this block.
    const Changed changed = [self, changed = m_changed, enRoute = statut == "EN_ROUTE"_L1] {
        if (self && enRoute)
            self->_partager(u"livreur"_s);
        if (changed)
            changed();
    };
    const std::optional<QString> failure = co_await commande::sendStep(m_order, key, send, changed);
    if (!self)
        co_return;
    if (failure)
        showSnackBar(*failure, SnackKind::Error, kSnackDuration, this);
    // Cleared after a failure as well, so the step can be tried again.
    m_busy = false;
    render();
}

// "livreur" shares the courier's link and any other kind the client's. The token is tested here
// too, because _set calls this without going through the button that render() disables.
void LivraisonControls::_partager(const QString& kind) {
    const QString origin = menu_commandes_screen::_publicOrigin();
    QString text;
    if (kind == "livreur"_L1) {
        const std::optional<QString> token = _livreurToken();
        if (!token)
            return;
        text = u"Lien de livraison (à ouvrir par le livreur, garder ouvert pendant la course) : "_s + origin +
               u"/livreur/"_s + *token;
    } else {
        const std::optional<QString> token = _suiviToken();
        if (!token)
            return;
        text = u"Suivez votre commande en direct : "_s + origin + u"/suivi/"_s + *token;
    }
    // A desktop has no share sheet: the text goes to the clipboard.
    platform::share().shareText(text);
    showSnackBar(u"Lien copié dans le presse-papiers"_s, SnackKind::Success, kSnackDuration, this);
}

LivreurSheet::LivreurSheet(QWidget* parent) : SheetScaffold(u"Infos du livreur"_s, parent) {
    setObjectName(u"livreurSheet"_s);
    std::unique_ptr<ImagePicker> picker = platform::newImagePicker();
    // The desktop's picker has no camera: it only opens files.
    m_hasCamera = dynamic_cast<DesktopImagePicker*>(picker.get()) == nullptr;
    m_upload = std::make_unique<ImageUploadService>(std::move(picker));

    column()->addWidget(
        textLabel(u"Visibles par le client sur son lien de suivi."_s, TextStyle::BodyMuted, this));
    auto* first = new QHBoxLayout;
    m_photoButton = new QToolButton(this);
    m_photoButton->setObjectName(u"photo"_s);
    m_photoButton->setFixedSize(64, 64);
    m_photoButton->setFont(materialIconFont(26));
    m_photoButton->setAccessibleName(u"Photo du livreur"_s);
    connect(m_photoButton, &QToolButton::clicked, this, [this] {
        // The button stays enabled during an upload, so this test is what keeps a second one from
        // starting.
        if (!m_uploading)
            _addPhoto();
    });
    first->addWidget(m_photoButton);
    m_nom = iconLineEdit(u"nom"_s, kPerson);
    m_nom->setPlaceholderText(u"Nom du livreur"_s);
    first->addWidget(m_nom, 1);
    column()->addLayout(first);
    m_tel = iconLineEdit(u"tel"_s, commande_icons::phone);
    m_tel->setPlaceholderText(u"Téléphone"_s);
    m_tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column()->addWidget(m_tel);
    auto* pair = new QHBoxLayout;
    m_moto = iconLineEdit(u"moto"_s, kTwoWheeler);
    m_moto->setPlaceholderText(u"Type de moto"_s);
    m_plaque = iconLineEdit(u"plaque"_s, kPin);
    m_plaque->setPlaceholderText(u"Plaque"_s);
    m_plaque->setInputMethodHints(Qt::ImhUppercaseOnly);
    pair->addWidget(m_moto, 1);
    pair->addWidget(m_plaque, 1);
    column()->addLayout(pair);

    auto* demarrer = new ToneButton(u"Démarrer la livraison"_s, &AppColorsData::info, kShipping, this);
    demarrer->setObjectName(u"demarrer"_s);
    demarrer->setMinimumHeight(50);
    column()->addWidget(demarrer);
    connect(demarrer, &QPushButton::clicked, this, [this] { close(details()); });
    QPushButton* passer = addAction(u"Passer (sans infos)"_s);
    passer->setObjectName(u"passer"_s);
    // An empty map, not an invalid QVariant: the delivery starts, but without courier details.
    connect(passer, &QPushButton::clicked, this, [this] { close(QVariantMap()); });
    renderPhoto();
}

// Text is trimmed and a blank field becomes an invalid QVariant, which courierField later turns
// into nullopt. The photo is its uploaded address, not the picture itself.
QVariantMap LivreurSheet::details() const {
    const auto trimmed = [](const QLineEdit* edit) {
        const QString text = edit->text().trimmed();
        return text.isEmpty() ? QVariant() : QVariant(text);
    };
    return {{u"nom"_s, trimmed(m_nom)},
            {u"tel"_s, trimmed(m_tel)},
            {u"plaque"_s, trimmed(m_plaque)},
            {u"moto"_s, trimmed(m_moto)},
            {u"photo"_s, m_photo ? QVariant(*m_photo) : QVariant()}};
}

// The button shows either the picture or a glyph, and each branch clears the other. An upload in
// progress comes first, then a loaded picture; an address whose picture is not there gets
// kPhotoDone, and no address kAddPhoto.
void LivreurSheet::renderPhoto() {
    if (!m_uploading && !m_photoImage.isNull()) {
        m_photoButton->setText({});
        m_photoButton->setIcon(QIcon(discPixmap(m_photoImage, 64, devicePixelRatioF())));
        m_photoButton->setIconSize({64, 64});
    } else {
        m_photoButton->setIcon({});
        m_photoButton->setText(materialIcon(m_uploading ? 0xe627 : m_photo ? kPhotoDone : kAddPhoto));
    }
    m_photoButton->setToolTip(m_photo ? u"Photo envoyée — toucher pour la remplacer"_s
                                      : u"Ajouter une photo"_s);
}

void LivreurSheet::showPhoto(const QString& address) {
    // Drops the previous picture at once, so that it is not shown for the new address while that
    // one loads.
    m_photoImage = {};
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would be lost at the first wait, because the lambda object
    // itself is a temporary.
    [](QPointer<LivreurSheet> self, QString address) -> QCoro::Task<> {
        const QImage image = co_await network_image::load(QUrl(address));
        // A later photo may have replaced this one meanwhile.
        if (self && self->m_photo == address) {
            self->m_photoImage = image;
            self->renderPhoto();
        }
    }(this, address);
}

// Uploads a photo and keeps its address. When the upload fails or gives no address, m_photo is
// left alone, so an earlier photo remains in use.
QCoro::Task<> LivreurSheet::_addPhoto() {
    QPointer<LivreurSheet> self(this);
    m_uploading = true;
    renderPhoto();
    std::exception_ptr failure;
    std::optional<QString> address;
    try {
        // Thrown inside the try so that a missing camera is reported in the same way as a failed
        // upload.
        if (!m_hasCamera)
            throw ImagePickerException("Aucun appareil photo sur cet ordinateur");
        address = co_await m_upload->pickAndUpload(ImageSource::camera);
    } catch (...) {
        // The exception is kept and shown later, because the sheet must first be known to exist.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (address) {
        m_photo = address;
        showPhoto(*address);
    }
    if (failure)
        showSnackBar(u"Photo non envoyée : "_s + commande::failureText(failure), SnackKind::Neutral,
                     kSnackDuration, this);
    // Must come before the last renderPhoto(), which shows no picture while this flag is set; a
    // picture that loaded in the meantime then appears.
    m_uploading = false;
    renderPhoto();
}
