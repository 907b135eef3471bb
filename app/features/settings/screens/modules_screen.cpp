/*
 * Shows one switch card per optional module and sends each change to the backend. Switch positions
 * come from the feature map delivered by `featuresProvider`, not from the tap itself. A tap makes
 * the card emit `turned`, which starts `_toggle`: it marks the card busy, writes the change, has
 * the map read again and clears the mark. `refresh` is the one place that paints the map and the
 * busy key onto the cards.
 */
#include "features/settings/screens/modules_screen.h"

#include "core/api/api_client.h"
#include "core/modules/features_providers.h"
#include "core/providers/read_again.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr char32_t kInfo = 0xe88e;
} // namespace

_ModuleCard::_ModuleCard(const QString& key, const QString& label, const QString& description,
                         QWidget* parent)
    : QFrame(parent), m_key(key), m_switch(new ToggleSwitch(this)),
      m_ring(new ProgressRing(20, 2.5, QColor(), this)) {
    setObjectName(QStringLiteral("module_") + key);
    setProperty("moduleCard", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    m_ring->hide();
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel* title = plainLabel(label, this);
    title->setProperty("moduleLabel", true);
    texts->addWidget(title);
    texts->addWidget(textLabel(description, TextStyle::BodySmall, this));
    row->addLayout(texts, 1);
    m_switch->setAccessibleName(label);
    m_switch->setObjectName(QStringLiteral("switch_") + key);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // By the time `clicked` arrives, Qt has already flipped the button, so the handler flips it
    // back and passes on the wish. Tapping a switch that is on gives `checked` = false: the switch
    // returns to on and `turned(key, false)` goes out. The blocker covers the switch only, so the
    // card's own signal still gets through.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool checked) {
        // The position stays what the backend last gave until it is read again.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(!checked);
        emit turned(m_key, checked);
    });
}

// Asks `isHidden` rather than `isVisible`, which would also be false whenever the page itself is
// not on screen.
bool _ModuleCard::isBusy() const {
    return !m_ring->isHidden();
}

void _ModuleCard::showState(bool on, bool busy) {
    // Keeps `toggled` from firing for a change that the user did not make.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
    m_switch->setEnabled(!busy);
    m_switch->update();
    m_ring->setVisible(busy);
}

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// key names the module in the feature map and in the write to the backend; the other two texts are
// for display.
const QList<ModulesScreen::Module>& ModulesScreen::modules() {
    static const QList<Module> list{
        {"encaissementAvance", "Encaissement d'avance",
         "Demander un acompte en ligne sur les liens de réservation (paiement + séquestre)."},
        {"commandeTable", "Commande à table",
         "Menu QR scannable, tables et commandes des clients au maquis / restaurant."},
        {"ventesAdditionnelles", "Ventes additionnelles",
         "Catalogue d'options (traiteur, déco, animation…) à ajouter aux devis."},
        {"crm", "Processus commerciaux (CRM)", "Pipeline de prospects et suivi des relances."},
        {"devis", "Devis & contrats", "Créer, signer et convertir des devis en réservations."},
    };
    return list;
}

ModulesScreen::ModulesScreen(QWidget* parent)
    : QWidget(parent),
      m_page(new PageScaffold(
          this, QStringLiteral("Modules"),
          {.padding = PageScaffold::Padding::fixed(16, 16, 32), .states = true, .spacing = 10})) {
    setObjectName(QStringLiteral("ModulesScreen"));
    QWidget* body = m_page->body();
    QVBoxLayout* column = m_page->column();

    auto* info = new QFrame(body);
    info->setObjectName(QStringLiteral("modulesInfo"));
    info->setProperty("infoBox", true);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 12, 12, 12);
    infoRow->setSpacing(10);
    infoRow->addWidget(new IconLabel(kInfo, 16, &AppColorsData::textMuted, info), 0, Qt::AlignTop);
    QLabel* infoText =
        textLabel(QStringLiteral("Activez ou désactivez les fonctionnalités de votre compte. C'est "
                                 "immédiat, sans mise à jour de l'application."),
                  TextStyle::BodySmall, info);
    infoText->setProperty("infoText", true);
    infoRow->addWidget(infoText, 1);
    column->addWidget(info);
    column->addSpacing(6);

    for (const Module& module : modules()) {
        // Keys are plain ASCII, but labels and descriptions hold accented letters and must be
        // decoded as UTF-8: read as Latin-1, the two bytes of "é" would show as two characters.
        auto* card = new _ModuleCard(QString::fromLatin1(module.key), QString::fromUtf8(module.label),
                                     QString::fromUtf8(module.description), body);
        connect(card, &_ModuleCard::turned, this, [this](const QString& key, bool on) { _toggle(key, on); });
        m_cards.append(card);
        column->addWidget(card);
    }
    column->addStretch();

    // Comes after the cards are built, because it fires at once and `showFeatures` may go straight
    // on to `refresh`, which walks `m_cards`.
    providers().listen(featuresProvider, this,
                       [this](const AsyncValue<FeatureMap>& features) { showFeatures(features); },
                       {.fireImmediately = true});
}

void ModulesScreen::showFeatures(const AsyncValue<FeatureMap>& features) {
    // Never an error: a failed read gives the empty map (every module on).
    m_loading = features.display() == AsyncDisplay::Loading;
    if (m_loading) {
        m_page->states()->showLoading();
        return;
    }
    m_features = features.hasValue() ? std::optional<FeatureMap>(features.value()) : std::nullopt;
    m_page->states()->showContent();
    refresh();
}

void ModulesScreen::refresh() {
    // An empty `m_busyKey` equals no key, so no card is then shown as busy.
    for (_ModuleCard* card : std::as_const(m_cards))
        card->showState(feature_flags::featureOn(m_features, card->key()), m_busyKey == card->key());
}

// The key is taken by value: the coroutine goes on after the signal handler that passed it by
// reference has returned.
QCoro::Task<> ModulesScreen::_toggle(QString key, bool on) {
    QPointer<QWidget> self(this);
    m_busyKey = key;
    refresh();
    std::exception_ptr failure;
    try {
        FeaturesApi api(apiClient());
        co_await api.setFeature(key, on);
        providers().invalidate(featuresProvider);
        // Waiting for the new map keeps the spinner on until the read is over, rather than ending
        // it when the write is accepted. A failure of this read is handled like a failed write.
        co_await providers().readFuture(featuresProvider);
    } catch (...) {
        // Kept for the message below, which must wait for the check that the page is still open.
        // The call after it runs even if the page has gone.
        failure = std::current_exception();
        readAgainAfterWrite(failure, featuresProvider);
    }
    if (!Submitter::isOpen(self))
        co_return;
    if (failure) {
        FailureTexts texts;
        texts.refusal = FailureTexts::Refusal::TextForm;
        showSnackBar(failureLine(QStringLiteral("Échec"), failure, texts), SnackKind::Error);
    }
    // Nothing has to be rolled back after a failure: the switch never left the position given by
    // `m_features`.
    m_busyKey.reset();
    refresh();
}
