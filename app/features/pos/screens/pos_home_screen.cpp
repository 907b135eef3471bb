#include "features/pos/screens/pos_home_screen.h"

#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/screens/serveur_pin_sheet.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Material icons.
constexpr char32_t kDashboard = 0xe871;
constexpr char32_t kToday = 0xe8df;
constexpr char32_t kRestaurant = 0xe56c;
constexpr char32_t kPos = 0xf17e;
constexpr char32_t kAdd = 0xe145;
constexpr char32_t kDelete = 0xe872;
constexpr char32_t kForward = 0xe5e1;
constexpr char32_t kPerson = 0xe7fd;
constexpr char32_t kLock = 0xe897;
constexpr char32_t kCheck = 0xe5ca;
constexpr char32_t kInfo = 0xe88e;

QString montant(double value) {
    return moneyFormatter(QStringLiteral("FCFA")).format(value);
}

QString nouvelId() {
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

void echec(std::exception_ptr error) {
    showSnackBar(QStringLiteral("Échec : ") + userMessage(error), SnackKind::Error);
}

// A frame the whole of which reacts to a click.
class TappableFrame : public QFrame {
public:
    TappableFrame(std::function<void()> action, QWidget* parent = nullptr)
        : QFrame(parent), m_action(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        setProperty("card", true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_action;
};

QWidget* quickTile(char32_t icon, const QString& title, const QString& subtitle, const QString& objectName,
                   const QString& route) {
    auto* tile = new TappableFrame([route] {
        if (!routes::open(route))
            showSnackBar(QStringLiteral("Cet écran n'est pas encore disponible"));
    });
    tile->setObjectName(objectName);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    column->addWidget(new IconLabel(icon, 26, &AppColorsData::gold, tile));
    column->addWidget(textLabel(title, TextStyle::TitleSmall, tile));
    column->addWidget(textLabel(subtitle, TextStyle::BodySmall, tile));
    return tile;
}

QLabel* stat(QVBoxLayout* column, const QString& objectName, const QString& label, bool big) {
    QLabel* value = plainLabel({});
    value->setObjectName(objectName);
    value->setProperty("textStyle", big ? QStringLiteral("titleMedium") : QStringLiteral("titleSmall"));
    value->setTextInteractionFlags(Qt::NoTextInteraction);
    value->setMinimumWidth(0);
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(value);
    QLabel* caption = textLabel(label, TextStyle::BodySmall);
    caption->setWordWrap(false);
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(caption);
    return value;
}

} // namespace

namespace pos_home {

ResumeJour calculerResumeJour(const QDateTime& now) {
    ResumeJour resume;
    for (const Caisse& caisse : pos_models::loadCaisses()) {
        for (const Vente& vente : pos_models::loadVentesCaisse(caisse.id)) {
            if (vente.annule)
                continue;
            const QDateTime at = QDateTime::fromString(vente.createdAt, Qt::ISODateWithMs);
            if (!at.isValid() || at.toLocalTime().date() != now.date())
                continue;
            ++resume.nbVentes;
            resume.ca += vente.total;
        }
    }
    return resume;
}

int ventesEnAttente(const QString& caisseId) {
    const QList<Vente> ventes = pos_models::loadVentesCaisse(caisseId);
    return int(std::count_if(ventes.cbegin(), ventes.cend(), &PosSyncService::_enAttente));
}

} // namespace pos_home

PosHomeScreen::PosHomeScreen(Place place, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PosHomeScreen"));
    m_page = new PageScaffold(this, QStringLiteral("POS / Caisse"));
    AppBar* bar = m_page->appBar();
    if (place == Place::Tab) {
        // A main-screen tab has no page beneath it.
        bar->setLeading(0, {});
        bar->leadingButton()->hide();
    }
    QToolButton* dashboard = iconToolButton(kDashboard, QStringLiteral("Tableau de bord POS"),
                                            QStringLiteral("tableauDeBord"), bar);
    connect(dashboard, &QToolButton::clicked, this, [] {
        if (!routes::open(route::posDashboard))
            showSnackBar(QStringLiteral("Cet écran n'est pas encore disponible"));
    });
    bar->addAction(dashboard);
    QVBoxLayout* column = m_page->column();

    // The day summary card.
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("_ResumeJourCard"));
    card->setProperty("card", QStringLiteral("accent"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 14, 16, 14);
    auto* header = new QHBoxLayout;
    header->addWidget(new IconLabel(kToday, 18, &AppColorsData::gold, card));
    header->addWidget(textLabel(QStringLiteral("Aujourd'hui"), TextStyle::SectionTitle, card), 1);
    cardColumn->addLayout(header);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(10);
    const auto addFigure = [&](int stretch) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        figures->addLayout(box, stretch);
        return box;
    };
    const auto separator = [&] {
        auto* line = new QFrame(card);
        line->setFrameShape(QFrame::VLine);
        figures->addWidget(line);
    };
    QVBoxLayout* caBox = addFigure(4);
    m_ca = stat(caBox, QStringLiteral("ca"), QStringLiteral("Chiffre d'affaires"), true);
    separator();
    QVBoxLayout* nbBox = addFigure(2);
    m_nb = stat(nbBox, QStringLiteral("nbVentes"), QString(), false);
    m_nbLabel = qobject_cast<QLabel*>(nbBox->itemAt(1)->widget());
    m_nbLabel->setObjectName(QStringLiteral("nbVentesLabel"));
    separator();
    QVBoxLayout* panierBox = addFigure(3);
    m_panier = stat(panierBox, QStringLiteral("panierMoyen"), QStringLiteral("Panier moyen"), false);
    cardColumn->addLayout(figures);
    column->addWidget(card);

    m_page->addRow(quickTile(kRestaurant, QStringLiteral("Restaurant"), QStringLiteral("Gestion des tables"),
                             QStringLiteral("restaurant"), route::posRestaurant),
                   quickTile(kDashboard, QStringLiteral("Tableau de bord"),
                             QStringLiteral("Stats temps réel"), QStringLiteral("tableauDeBordTile"),
                             route::posDashboard));

    const auto sectionHeader = [&](const QString& title, const QString& action, const QString& objectName) {
        auto* row = new QHBoxLayout;
        row->addWidget(textLabel(title, TextStyle::SectionTitle, this), 1);
        auto* button = new QPushButton(action, this);
        button->setObjectName(objectName);
        button->setProperty("variant", QStringLiteral("text"));
        button->setIcon(materialQIcon(kAdd, AppColors::gold(), 18));
        row->addWidget(button);
        column->addSpacing(8);
        column->addLayout(row);
        return button;
    };
    connect(sectionHeader(QStringLiteral("Mes caisses"), QStringLiteral("Nouvelle"),
                          QStringLiteral("nouvelleCaisse")),
            &QPushButton::clicked, this, [this] { _showAddCaisse(); });
    m_caissesBox = new QVBoxLayout;
    m_caissesBox->setSpacing(8);
    column->addLayout(m_caissesBox);
    connect(sectionHeader(QStringLiteral("Serveurs"), QStringLiteral("Ajouter"),
                          QStringLiteral("ajouterServeur")),
            &QPushButton::clicked, this, [this] { _showAddServeur(); });
    m_serveursBox = new QVBoxLayout;
    m_serveursBox->setSpacing(8);
    column->addLayout(m_serveursBox);
    column->addStretch();

    rechargerCaisses();
    rechargerServeurs();
    rechargerResume();
}

void PosHomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sales made elsewhere count on each new visit.
    rechargerResume();
}

void PosHomeScreen::clearSection(QVBoxLayout* section) {
    while (QLayoutItem* item = section->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Its own button may be the one being clicked: gone from the screen now, deleted later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

void PosHomeScreen::rechargerResume() {
    try {
        m_resume = pos_home::calculerResumeJour(QDateTime::currentDateTime());
    } catch (...) {
        // Not reported: the card shows zero figures.
        m_resume = {};
    }
    m_ca->setText(montant(m_resume.ca));
    m_nb->setText(QString::number(m_resume.nbVentes));
    m_nbLabel->setText(m_resume.nbVentes > 1 ? QStringLiteral("Ventes") : QStringLiteral("Vente"));
    m_panier->setText(montant(m_resume.panierMoyen()));
}

void PosHomeScreen::rechargerCaisses() {
    clearSection(m_caissesBox);
    try {
        m_caisses = pos_models::loadCaisses();
    } catch (...) {
        m_caisses.clear();
        QLabel* error = plainLabel(QStringLiteral("Erreur : ") + userMessage(std::current_exception()), this);
        error->setObjectName(QStringLiteral("caissesErreur"));
        error->setProperty("fieldError", true);
        error->setWordWrap(true);
        m_caissesBox->addWidget(error);
        return;
    }
    const bool deletable = m_caisses.size() >= 2;
    for (const Caisse& caisse : std::as_const(m_caisses))
        m_caissesBox->addWidget(caisseTile(caisse, deletable));
}

void PosHomeScreen::rechargerServeurs() {
    clearSection(m_serveursBox);
    try {
        m_serveurs = pos_models::loadServeurs();
        m_serveursLus = true;
    } catch (...) {
        // Nothing shown; tills then open without sign-in.
        m_serveurs.clear();
        m_serveursLus = false;
        return;
    }
    if (m_serveurs.isEmpty()) {
        auto* info = new QFrame(this);
        info->setObjectName(QStringLiteral("aucunServeur"));
        info->setProperty("card", true);
        auto* row = new QHBoxLayout(info);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(new IconLabel(kInfo, 18, &AppColorsData::textMuted, info));
        row->addWidget(
            textLabel(QStringLiteral("Aucun serveur — les ventes sont anonymes"), TextStyle::BodyMuted, info),
            1);
        m_serveursBox->addWidget(info);
        return;
    }
    for (const Serveur& serveur : std::as_const(m_serveurs))
        m_serveursBox->addWidget(serveurTile(serveur));
}

QWidget* PosHomeScreen::caisseTile(const Caisse& caisse, bool deletable) {
    auto* tile = new TappableFrame(
        [this, caisse] { _openCaisse(caisse, m_serveursLus ? m_serveurs : QList<Serveur>{}); }, this);
    tile->setObjectName(QStringLiteral("_CaisseTile"));
    tile->setProperty("caisseId", caisse.id);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(new IconLabel(kPos, 24, &AppColorsData::gold, tile));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel* nom = textLabel(caisse.nom, TextStyle::TitleSmall, tile);
    nom->setObjectName(QStringLiteral("nom"));
    text->addWidget(nom);
    text->addWidget(textLabel(QStringLiteral("Appuyer pour ouvrir"), TextStyle::BodySmall, tile));
    row->addLayout(text, 1);
    if (deletable) {
        QToolButton* remove =
            iconToolButton(kDelete, QStringLiteral("Supprimer la caisse"), QStringLiteral("supprimer"), tile);
        connect(remove, &QToolButton::clicked, this, [this, caisse] { supprimerCaisse(caisse); });
        row->addWidget(remove);
    }
    row->addWidget(new IconLabel(kForward, 20, &AppColorsData::textMuted, tile));
    return tile;
}

QWidget* PosHomeScreen::serveurTile(const Serveur& serveur) {
    auto* tile = new QFrame(this);
    tile->setObjectName(QStringLiteral("_ServeurTile"));
    tile->setProperty("card", true);
    tile->setProperty("serveurId", serveur.id);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(new IconLabel(kPerson, 24, &AppColorsData::gold, tile));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel* nom = textLabel(serveur.nom, TextStyle::TitleSmall, tile);
    nom->setObjectName(QStringLiteral("nom"));
    text->addWidget(nom);
    text->addWidget(textLabel(QStringLiteral("PIN : ••••"), TextStyle::BodySmall, tile));
    row->addLayout(text, 1);
    QToolButton* remove =
        iconToolButton(kDelete, QStringLiteral("Supprimer le serveur"), QStringLiteral("supprimer"), tile);
    connect(remove, &QToolButton::clicked, this, [this, serveur] { supprimerServeur(serveur); });
    row->addWidget(remove);
    return tile;
}

void PosHomeScreen::_showAddCaisse() {
    auto* dialog = new SheetScaffold(QStringLiteral("Nouvelle caisse"));
    dialog->setObjectName(QStringLiteral("nouvelleCaisseDialog"));
    auto* nom = new QLineEdit(dialog);
    nom->setObjectName(QStringLiteral("nomCaisse"));
    nom->setPlaceholderText(QStringLiteral("Nom (ex: Bar VIP)"));
    nom->setAccessibleName(QStringLiteral("Nom (ex: Bar VIP)"));
    dialog->column()->addWidget(nom);
    QPushButton* cancel = dialog->addAction(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("annuler"));
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QPushButton* create = dialog->addAction(QStringLiteral("Créer"), QString());
    create->setObjectName(QStringLiteral("creer"));
    const QPointer<PosHomeScreen> self(this);
    const auto creer = [self, dialog, nom] {
        const QString texte = nom->text().trimmed();
        if (texte.isEmpty())
            return;
        try {
            QList<Caisse> caisses = pos_models::loadCaisses();
            caisses.append({nouvelId(), texte, pos_models::maintenant()});
            pos_models::saveCaisses(caisses);
        } catch (...) {
            // The dialog stays open with what was typed.
            echec(std::current_exception());
            return;
        }
        if (self) {
            self->rechargerCaisses();
            dialog->close(true);
        }
    };
    connect(create, &QPushButton::clicked, dialog, creer);
    connect(nom, &QLineEdit::returnPressed, dialog, creer);
    dialog->openAsDialog();
    nom->setFocus();
}

void PosHomeScreen::_showAddServeur() {
    auto* sheet = new SheetScaffold(QStringLiteral("Nouveau serveur"));
    sheet->setObjectName(QStringLiteral("nouveauServeurSheet"));
    auto* nom = new QLineEdit(sheet);
    nom->setObjectName(QStringLiteral("nomServeur"));
    nom->setPlaceholderText(QStringLiteral("Nom du serveur"));
    nom->addAction(materialQIcon(kPerson, AppColors::textMuted(), 18), QLineEdit::LeadingPosition);
    sheet->column()->addWidget(nom);
    auto* pin = new QLineEdit(sheet);
    pin->setObjectName(QStringLiteral("pinServeur"));
    pin->setPlaceholderText(QStringLiteral("Code PIN (4 chiffres)"));
    pin->addAction(materialQIcon(kLock, AppColors::textMuted(), 18), QLineEdit::LeadingPosition);
    pin->setEchoMode(QLineEdit::Password);
    pin->setMaxLength(4);
    pin->setInputMethodHints(Qt::ImhDigitsOnly);
    pin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), pin));
    sheet->column()->addWidget(pin);
    auto* add = new QPushButton(materialQIcon(kCheck, Qt::white, 18), QStringLiteral("Ajouter"), sheet);
    add->setObjectName(QStringLiteral("ajouter"));
    add->setMinimumHeight(48);
    sheet->column()->addWidget(add);
    const QPointer<PosHomeScreen> self(this);
    connect(add, &QPushButton::clicked, sheet, [self, sheet, nom, pin] {
        const QString texte = nom->text().trimmed();
        static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
        if (texte.isEmpty() || !fourDigits.match(pin->text()).hasMatch())
            return;
        try {
            QList<Serveur> serveurs = pos_models::loadServeurs();
            Serveur serveur;
            serveur.id = nouvelId();
            serveur.nom = texte;
            serveur.definirPin(pin->text());
            serveurs.append(serveur);
            pos_models::saveServeurs(serveurs);
        } catch (...) {
            echec(std::current_exception());
            return;
        }
        pin->clear();
        if (self) {
            self->rechargerServeurs();
            sheet->close(true);
        }
    });
    sheet->openAsSheet();
    nom->setFocus();
}

void PosHomeScreen::supprimerServeur(const Serveur& serveur) {
    QList<Serveur> rest;
    for (const Serveur& s : std::as_const(m_serveurs))
        if (s.id != serveur.id)
            rest.append(s);
    try {
        pos_models::saveServeurs(rest);
    } catch (...) {
        echec(std::current_exception());
        return;
    }
    rechargerServeurs();
}

QCoro::Task<> PosHomeScreen::supprimerCaisse(Caisse caisse) {
    if (m_deleting)
        co_return;
    m_deleting = true;
    const QPointer<PosHomeScreen> self(this);
    const auto done = [self] {
        if (self)
            self->m_deleting = false;
    };
    // Sales of a till no longer listed are left out of every later sync: send them first.
    int enAttente = 0;
    try {
        enAttente = pos_home::ventesEnAttente(caisse.id);
        if (enAttente > 0) {
            const auto service = providers().read(posSyncServiceProvider);
            co_await service->synchroniser();
        }
    } catch (...) {
    }
    if (!self)
        co_return;
    if (enAttente > 0) {
        try {
            enAttente = pos_home::ventesEnAttente(caisse.id);
        } catch (...) {
        }
    }
    if (enAttente > 0) {
        auto* dialog = new SheetScaffold(QStringLiteral("Ventes non envoyées"));
        dialog->setObjectName(QStringLiteral("ventesNonEnvoyeesDialog"));
        QLabel* text = textLabel(
            QString::number(enAttente) +
                QStringLiteral(
                    " vente(s) de « %1 » n'ont pas pu être envoyées. Elles restent enregistrées sur "
                    "cet appareil, mais ne seront plus envoyées une fois la caisse supprimée.")
                    .arg(caisse.nom),
            TextStyle::BodyMedium, dialog);
        text->setObjectName(QStringLiteral("message"));
        dialog->column()->addWidget(text);
        QPushButton* keep = dialog->addAction(QStringLiteral("Garder la caisse"));
        keep->setObjectName(QStringLiteral("garder"));
        connect(keep, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
        QPushButton* yes =
            dialog->addAction(QStringLiteral("Supprimer quand même"), QStringLiteral("danger"));
        yes->setObjectName(QStringLiteral("supprimerQuandMeme"));
        connect(yes, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
        const QVariant answer = co_await dialog->openAsDialog();
        if (!self)
            co_return;
        if (!answer.toBool()) {
            done();
            co_return;
        }
    }
    QList<Caisse> rest;
    for (const Caisse& c : std::as_const(m_caisses))
        if (c.id != caisse.id)
            rest.append(c);
    try {
        pos_models::saveCaisses(rest);
    } catch (...) {
        echec(std::current_exception());
    }
    done();
    rechargerCaisses();
    rechargerResume();
}

QCoro::Task<> PosHomeScreen::_openCaisse(Caisse caisse, QList<Serveur> serveurs) {
    const QPointer<PosHomeScreen> self(this);
    std::optional<Serveur> serveur;
    if (!serveurs.isEmpty()) {
        serveur = co_await _ServeurPinSheet::signIn(serveurs);
        if (!serveur || !self)
            co_return;
    }
    routes::Args args{{QStringLiteral("caisseId"), caisse.id}, {QStringLiteral("caisseNom"), caisse.nom}};
    if (serveur)
        args.insert(QStringLiteral("serveurNom"), serveur->nom);
    if (!routes::has(route::posCaisse)) {
        showSnackBar(QStringLiteral("L'écran de vente n'est pas encore disponible"));
        co_return;
    }
    co_await routes::openForResult(route::posCaisse, args);
    if (self)
        self->rechargerResume();
}
