/*
 * Shows one space's loyalty and referral settings and writes them back as a single config. The
 * constructor builds the widgets, wires them and starts _load, which fills them from the fetched
 * record. showBlocks and showResume derive what is visible and the summary sentence from the
 * widgets' current state, so they run again after each change that affects them. The stored::
 * helpers link the threshold field to the value it was loaded with: _load puts it there with show,
 * and showResume and _save read it back with held and loaded.
 */
#include "features/commande_table/reglages/menu_fidelite_screen.h"

#include "core/json/json_text.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/reglages/reglages_icons.h"
#include "features/commande_table/stored_figure.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Used in three places that must agree: the field's first text, a record with no threshold, and
// the fallback in _save.
constexpr qint64 kDefaultSeuil = 10;
constexpr qint64 kSeuilMaximum = 1'000;

// "−<percent>%" with the typographic minus.
QString fidelitePercent(qint64 percent) {
    return u"\u2212"_s + QString::number(percent) + u"%"_s;
}

// A stored figure as the summary says it: its own decimals, or its text.
QString shownFigure(const QJsonValue& value) {
    // Serves the percentage as well as the threshold, since both can be raw stored JSON that reads
    // as no number.
    const std::optional<double> number = stored::figure(value);
    return number ? quantityText(*number) : json_text::plain(value);
}

// QJsonObject::value gives Undefined for a missing key and Null for a key stored as null; both
// count here as "not set".
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

} // namespace

// The chips pair a percentage with its label, and 100 is labelled "Offerte" instead of "−100%".
// Most widgets are made in the initialiser list without a parent and get one when they join a
// layout. m_seuilField is made in the body, because it wraps m_seuil once that field has its rule.
MenuFideliteScreen::MenuFideliteScreen(QString espaceId, QWidget* parent)
    : ReglagesPage(std::move(espaceId), u"Carte de fidélité"_s, parent),
      m_active(new _ModeSwitch(reglages::icon::cardGiftcard, u"Activer la fidélité"_s,
                               u"Le client cumule ses commandes via son numéro"_s, u"accent"_s)),
      m_parrainage(new _ModeSwitch(reglages::icon::groups, u"Parrainage"_s,
                                   u"Le filleul a une remise, le parrain gagne un tampon"_s, u"info"_s)),
      m_fideliteBlock(new QWidget), m_parrainageBlock(new QWidget), m_seuil(new QLineEdit),
      m_recompense(new reglages::ChoiceChips(
          {{25, fidelitePercent(25)}, {50, fidelitePercent(50)}, {100, u"Offerte"_s}}, u"accent"_s)),
      m_bonus(new reglages::ChoiceChips({{5, fidelitePercent(5)},
                                         {10, fidelitePercent(10)},
                                         {15, fidelitePercent(15)},
                                         {20, fidelitePercent(20)}},
                                        u"info"_s)),
      m_resume(textLabel({}, TextStyle::BodyMedium)) {
    setObjectName(u"MenuFideliteScreen"_s);
    QVBoxLayout* column = page()->column();
    m_active->setObjectName(u"fidelite"_s);
    column->addWidget(m_active);

    // When the reward falls due and how large it is.
    auto* loyalty = new QVBoxLayout(m_fideliteBlock);
    // The layout belongs to m_fideliteBlock, so showBlocks hides the threshold, the reward and the
    // summary with one call.
    loyalty->setContentsMargins(0, 4, 0, 8);
    loyalty->setSpacing(10);
    loyalty->addWidget(reglages::capsLabel(u"DÉCLENCHEMENT"_s));
    auto* every = new QHBoxLayout;
    every->setSpacing(8);
    // The words stay level with the field; a refusal wraps under it.
    const auto level = [](QLabel* label) {
        label->setContentsMargins(0, 9, 0, 0);
        return label;
    };
    every->addWidget(level(textLabel(u"Toutes les "_s, TextStyle::BodyLarge)), 0, Qt::AlignTop);
    m_seuil->setObjectName(u"seuil"_s);
    m_seuil->setAlignment(Qt::AlignCenter);

    // Set before textChanged is connected, so the summary is first written by the explicit
    // showResume at the end.
    m_seuil->setText(QString::number(kDefaultSeuil));
    // Whole numbers from 1 to 1000 are accepted; the required check below deals with an empty
    // field.
    acceptWhole(m_seuil, {.minimum = 1, .maximum = kSeuilMaximum});
    m_seuilField = new CaptionedField({}, m_seuil, checks::required(m_seuil, u"Requis"_s));
    m_seuilField->setFixedWidth(110);
    every->addWidget(m_seuilField, 0, Qt::AlignTop);
    every->addWidget(level(textLabel(u" commandes"_s, TextStyle::BodyLarge)), 0, Qt::AlignTop);
    every->addStretch();
    loyalty->addLayout(every);
    loyalty->addWidget(reglages::capsLabel(u"RÉCOMPENSE"_s));
    m_recompense->setObjectName(u"recompense"_s);
    // This start value shows until the record arrives, and matches what _load chooses when no
    // reward is stored. The 10 given to m_bonus follows the same rule.
    m_recompense->setValue(100);
    loyalty->addWidget(m_recompense);
    auto* summary = new QFrame;
    summary->setObjectName(u"resumeBox"_s);
    summary->setProperty("card", u"accent"_s);
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(12, 10, 12, 10);
    summaryRow->setSpacing(10);
    summaryRow->addWidget(new IconLabel(reglages::icon::cardGiftcard, 20, &AppColorsData::gold, summary), 0,
                          Qt::AlignTop);
    m_resume->setObjectName(u"resume"_s);
    summaryRow->addWidget(m_resume, 1);
    loyalty->addWidget(summary);
    column->addWidget(m_fideliteBlock);

    m_parrainage->setObjectName(u"parrainage"_s);
    column->addWidget(m_parrainage);
    auto* referral = new QVBoxLayout(m_parrainageBlock);
    referral->setContentsMargins(0, 4, 0, 8);
    referral->setSpacing(10);
    referral->addWidget(reglages::capsLabel(u"REMISE DU FILLEUL (1ʳᵉ COMMANDE)"_s));
    m_bonus->setObjectName(u"bonus"_s);
    m_bonus->setValue(10);
    referral->addWidget(m_bonus);
    column->addWidget(m_parrainageBlock);
    addSaveButton();

    // The two switches change only which blocks show, while the threshold and the reward change
    // only the summary. The referral bonus has no connection, as the summary does not mention it.
    connect(m_active, &_ModeSwitch::changed, this, [this] { showBlocks(); });
    connect(m_parrainage, &_ModeSwitch::changed, this, [this] { showBlocks(); });
    connect(m_seuil, &QLineEdit::textChanged, this, [this] { showResume(); });
    connect(m_recompense, &reglages::ChoiceChips::chosen, this, [this] { showResume(); });
    // The returned task is dropped: a QCoro task starts at once and runs on without being awaited.
    connect(saveButton(), &QPushButton::clicked, this, [this] { _save(); });
    showBlocks();
    showResume();
    _load();
}

QCoro::Task<> MenuFideliteScreen::_load() {
    // The first function fetches and captures only the id; the second fills the widgets from the
    // record.
    return loadRecord(
        [id = espaceId()]() -> QCoro::Task<QJsonObject> {
            MenuApi api = providers().read(menuApiProvider);
            co_return co_await api.fideliteConfig(id);
        },
        [this](const QJsonObject& record) {
            // Only a JSON true switches the card on: a missing key, null, 1 or the text "true"
            // leaves it off. The referral switch reads the same way.
            m_active->setValue(record.value(u"active"_s) == QJsonValue(true));
            // As stored (a number, its text, decimals): saved unchanged, it stays;
            // one that reads no threshold is said under its field.
            const QJsonValue seuil = record.value(u"seuil"_s);
            // Runs before the default is written, so with no stored threshold the field ends up
            // showing 10.
            stored::show(m_seuil, seuil);
            if (absent(seuil))
                m_seuil->setText(QString::number(kDefaultSeuil));
            // A missing percentage takes the default chip, while a stored one is passed on as raw
            // JSON through setStored. held() later hands the value to the summary and to _save.
            const auto choose = [](reglages::ChoiceChips* chips, const QJsonValue& pct, qint64 none) {
                if (absent(pct))
                    chips->setValue(none);
                else
                    chips->setStored(pct);
            };
            choose(m_recompense, record.value(u"recompensePct"_s), 100);
            m_parrainage->setValue(record.value(u"parrainageActive"_s) == QJsonValue(true));
            choose(m_bonus, record.value(u"parrainageBonusPct"_s), 10);
            // Called explicitly so that the page is right whether or not setting a value from code
            // emits a signal.
            showBlocks();
            showResume();
        });
}

void MenuFideliteScreen::showBlocks() {
    // Hiding a block leaves its values alone, so _save still sends the referral percentage while
    // referral is off.
    m_fideliteBlock->setVisible(m_active->value());
    m_parrainageBlock->setVisible(m_parrainage->value());
}

void MenuFideliteScreen::showResume() {
    // No readable value, a refusal on the field or a null all lead to the hint, because the
    // sentence below needs a threshold to name.
    const std::optional<QJsonValue> seuil = stored::held(m_seuil, {});
    const QJsonValue pct = m_recompense->held();
    if (!seuil || !inputRefusal(m_seuil).isEmpty() || seuil->isNull()) {
        m_resume->setText(u"Indiquez après combien de commandes la récompense tombe."_s);
        return;
    }
    // With threshold 10 and reward 100 this reads "La 10ᵉ commande sera offerte"; with reward 25
    // it reads "La 10ᵉ commande sera −25%".
    m_resume->setText(u"La "_s + shownFigure(*seuil) + u"ᵉ commande sera "_s +
                      (pct == QJsonValue(100) ? u"offerte"_s : u"\u2212"_s + shownFigure(pct) + u"%"_s) +
                      u". La carte s'affiche sur le lien de commande."_s);
}

QCoro::Task<bool> MenuFideliteScreen::_save() {
    // The threshold is read or refused under it while the card is on; off, its
    // field is hidden and an unreadable one keeps the value loaded.
    if (m_active->value() && !m_seuilField->validate())
        return Submitter::refused();
    // The threshold the page was loaded with, or 10 when there was none.
    const QJsonValue kept = stored::loaded(m_seuil, kDefaultSeuil);
    // If 12 was loaded and the field now says 15, 15 is sent with the card on and 12 with it off.
    const QJsonValue seuil = m_active->value() ? stored::held(m_seuil, kept).value_or(kept) : kept;
    const MenuApi::FideliteConfig config{.espaceId = espaceId(),
                                         .active = m_active->value(),
                                         .seuil = seuil,
                                         .recompensePct = m_recompense->held(),
                                         .parrainageActive = m_parrainage->value(),
                                         .parrainageBonusPct = m_bonus->held()};
    // The config is captured by value, so edits made while the request runs do not change what is
    // sent.
    return runSave(
        [config]() -> QCoro::Task<> {
            MenuApi api = providers().read(menuApiProvider);
            co_await api.setFideliteConfig(config);
        },
        u"Fidélité enregistrée"_s);
}
