/*
 * Lets the user pick sectors on a page of cards, loads the current choice and saves the new one.
 * The constructor builds the cards and starts _load(), which fills m_selected; afterwards each tap
 * goes through _toggle(). m_selected is the single source of truth, and showSelection() copies it
 * to the cards after every change. _save() hands a copy of it to the Submitter, whose work is
 * saveSectors().
 */
#include "features/profile/screens/business_activity_screen.h"

#include "core/api/api_client.h"
#include "core/modules/features_providers.h"
#include "features/profile/screens/business_activity_sector_card.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Saves the sectors; the switches are read again and the page, when still
// shown, closes with true.
QCoro::Task<> saveSectors(Submitter::Guard guard, QStringList keys) {
    SectorsApi api(apiClient());
    // If this throws, nothing below runs: the switches are not invalidated, no success is told and
    // the page stays open. Invalidating before the write could read the old switches again.
    co_await api.set(keys);
    providers().invalidate(featuresProvider);
    showSnackBar(QStringLiteral("Activité mise à jour ✓"), SnackKind::Success, kSnackDuration);
    guard.closePage(true);
}

} // namespace

MonActiviteScreen::MonActiviteScreen(QWidget* parent)
    : QWidget(parent),
      m_page(new PageScaffold(this, QStringLiteral("Mon activité"),
                              {.padding = PageScaffold::Padding::fixed(20, 20, 28), .states = true})),
      m_error(new InlineError(false)), m_submit(new Submitter(this)) {
    QVBoxLayout* column = m_page->column();
    QWidget* body = m_page->body();
    column->addWidget(textLabel(QStringLiteral("Quels sont vos métiers ?"), TextStyle::TitleLarge, body));
    column->addWidget(textLabel(QStringLiteral("Cochez un ou plusieurs secteurs. Les fonctions de "
                                               "l'application s'activent aussitôt, sans réinstaller."),
                                TextStyle::BodySmall, body));
    for (const SectorInfo& sector : sectors::all()) {
        // The general sector gets a radio mark because it excludes the others; see _toggle().
        const auto mark = sector.key == QLatin1String(sectors::kGeneral) ? SectorCard::Mark::Radio
                                                                         : SectorCard::Mark::CheckBox;
        auto* card = new SectorCard(sector, mark, body);
        connect(card, &SectorCard::tapped, this, [this, key = sector.key] { _toggle(key); });
        m_cards.append(card);
        column->addWidget(card);
    }
    m_error->setLook(InlineError::Look::Plain);
    m_error->label()->setObjectName(QStringLiteral("activityError"));
    column->addWidget(m_error);
    auto* save = new BusyButton(QStringLiteral("Enregistrer"), 52, body);
    column->addWidget(save);
    column->addStretch();
    connect(save, &QPushButton::clicked, this, [this] { _save(); });

    m_submit->addButton(save);
    m_submit->setErrorView(m_error);
    // An empty selection is reachable, since tapping the only checked sector unchecks it, so it is
    // refused here.
    m_submit->setCheck([this] {
        return m_selected.isEmpty() ? QStringLiteral("Choisissez au moins un secteur.") : QString();
    });
    m_submit->setOnFailure([this](const QString& text, std::exception_ptr failure) {
        m_submit->showError(failedOutright(failure) ? QStringLiteral("Échec de l'enregistrement. Réessayez.")
                                                    : text);
    });

    m_page->states()->showLoading();
    // Not awaited, as a constructor cannot suspend: the coroutine runs to its first wait and
    // finishes later, with the loading state on screen until then.
    _load();
}

bool MonActiviteScreen::isSaving() const {
    return m_submit->isBusy();
}

std::optional<QString> MonActiviteScreen::errorText() const {
    return m_submit->shownError();
}

void MonActiviteScreen::showSelection() {
    for (SectorCard* card : std::as_const(m_cards))
        card->setSelected(m_selected.contains(card->key()));
}

QCoro::Task<> MonActiviteScreen::_load() {
    // The page can be destroyed during the request; no member may be touched after the wait before
    // this pointer is tested.
    QPointer<MonActiviteScreen> self(this);
    // Stays unset on a failure, which keeps it apart from an answer with no sector: that one is an
    // empty list and shows no error.
    std::optional<QStringList> loaded;
    try {
        SectorsApi api(apiClient());
        const QJsonObject answer = co_await api.get();
        loaded = organization::sectorKeys(answer);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (loaded)
        m_selected = *loaded;
    else
        m_submit->showError(QStringLiteral("Impossible de charger vos secteurs."));
    // Reached after a failure too: the cards then appear with nothing selected, under the error.
    m_loading = false;
    showSelection();
    m_page->states()->showContent();
}

void MonActiviteScreen::_toggle(const QString& key) {
    const QString general = QLatin1String(sectors::kGeneral);
    // General stands alone and a second tap leaves it selected; the others add up and toggle. From
    // {general}, tapping a gives {a}, then b gives {a, b}, then a again gives {b}, and general
    // gives {general}.
    if (key == general) {
        m_selected = {general};
    } else {
        m_selected.removeAll(general);
        if (m_selected.contains(key))
            m_selected.removeAll(key);
        else
            m_selected.append(key);
    }
    showSelection();
}

QCoro::Task<bool> MonActiviteScreen::_save() {
    // The keys are copied at this moment, so a card tapped during the save does not change what is
    // sent. saveSectors() takes them by value, which keeps them alive in its own frame.
    return m_submit->run([guard = m_submit->guard(), keys = m_selected] { return saveSectors(guard, keys); });
}
