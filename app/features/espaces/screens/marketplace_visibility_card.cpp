/*
 * Shows whether a listing is online and sends the user's change to the backend. `m_value` is the
 * last state known to be stored, and `show()` draws the switch, icon and texts from it.
 * `_toggle()` changes it after the request succeeds and redraws at the end in both cases, so a
 * refusal puts the switch back where it was.
 */
#include "features/espaces/screens/marketplace_visibility_card.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/espaces/espace_types.h"
#include "ui/kit/plain_text.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MarketplaceVisibilityCard::MarketplaceVisibilityCard(const EspaceRecord& espace, QString espaceId,
                                                     std::function<void()> onChanged, QWidget* parent)
    : QFrame(parent), m_id(std::move(espaceId)), m_onChanged(std::move(onChanged)),
      m_value(espace.visibleSurTavik),
      m_icon(new IconLabel(espace_icons::travelExplore, 24, &AppColorsData::textMuted, this)),
      m_title(textLabel({}, TextStyle::TitleSmall, this)),
      m_subtitle(textLabel({}, TextStyle::BodySmall, this)), m_switch(new QCheckBox(this)) {
    setObjectName(u"visibilite"_s);
    setProperty("infoCard", true);
    m_title->setObjectName(u"visibiliteTitre"_s);
    m_switch->setObjectName(u"visibiliteSwitch"_s);
    m_switch->setAccessibleName(u"Annonce en ligne sur Tavikplace"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    show(m_value);
    // `clicked` comes from the user and not from `setChecked()`, so the redraw in `show()` does
    // not send another request.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool checked) { _toggle(checked); });
}

// The switch is enabled from `m_busy`, so that flag must be up to date before this is called.
void MarketplaceVisibilityCard::show(bool online) {
    m_switch->setChecked(online);
    m_switch->setEnabled(!m_busy);
    m_icon->setColor(online ? AppColors::of().gold : AppColors::of().textMuted);
    m_title->setText(online ? u"Annonce en ligne sur Tavikplace"_s : u"Annonce hors ligne"_s);
    m_subtitle->setText(
        online ? u"Cet espace apparaît dans le catalogue public de Tavikplace — les visiteurs peuvent "
                 u"le découvrir et demander une réservation."_s
               : u"L'annonce n'apparaît pas sur Tavikplace. Activez pour la publier (au moins une "
                 u"photo, une description et une formule avec un prix)."_s);
}

// Handles one request at a time: a call made while another is pending returns without effect.
QCoro::Task<> MarketplaceVisibilityCard::_toggle(bool value) {
    if (m_busy)
        co_return;
    QPointer<MarketplaceVisibilityCard> self(this);
    m_busy = true;
    m_switch->setEnabled(false);
    // The card may be destroyed during the request, so what is needed afterwards is copied into
    // the coroutine first.
    const QString id = m_id;
    std::function<void()> onChanged = m_onChanged;
    std::exception_ptr failure;
    try {
        QJsonObject body;
        body.insert(u"visibleSurTavik"_s, value);
        const QString path = u"/event/espaces/"_s + pathSegment(id);
        co_await apiClient().put(path, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (self)
            self->m_value = value;
        // Called even if the card is gone, because the stored space has changed and its page must
        // reload. The reload may itself destroy the card, hence the new test of `self` right
        // after.
        if (onChanged)
            onChanged();
        if (self)
            showSnackBar(value ? u"Visible sur Tavikplace"_s : u"Retiré de Tavikplace"_s,
                         value ? SnackKind::Success : SnackKind::Neutral);
    } else if (self) {
        showSnackBar(failureLine(u"Erreur"_s, failure, {.refusal = FailureTexts::Refusal::TextForm}),
                     SnackKind::Error);
    }
    if (!self)
        co_return;
    // Cleared before `show()`, which would otherwise leave the switch disabled. After a failure
    // `m_value` is still the old one, so the user's click is undone on screen.
    m_busy = false;
    show(m_value);
}
