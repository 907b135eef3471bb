/*
 * Creates an invitation for a new team member and lets the user hand its code over. The sheet is
 * one stack of two pages: a form with name and role, and a result page rebuilt from m_invitation
 * after each successful request. _generer reads the form, awaits the invitations notifier, stores
 * the outcome and then calls showResult. Copying and sending both read m_invitation, so they do
 * nothing until a code exists. The button's state depends on two things, the name field and
 * m_busy, and both go through updateButton.
 */
#include "features/evenement/screens/inviter_membre_sheet.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/models/team_providers.h"
#include "core/providers/provider_container.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/screens/event_widgets.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "platform/visible_text.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

// Used for the chips and for the result card, so a role reads the same before and after the code
// is made.
QString roleText(EmployeeRole role) {
    return employee_role::emoji(role) + u' ' + employee_role::label(role);
}

// A box that runs an action when clicked.
class ClickBox : public TintedBox {
public:
    // The action must not be empty: mouseReleaseEvent calls it without a test, and calling an
    // empty std::function throws.
    ClickBox(Tint tint, std::function<void()> action)
        : TintedBox(std::move(tint), 0.06, 1.0), m_action(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override { m_action(); }

private:
    std::function<void()> m_action;
};

} // namespace

// The widgets are made without a parent and get one when a layout takes them in. m_result is a
// bare layout until the second page adopts it further down.
_InviterMembreSheet::_InviterMembreSheet(std::optional<QString> espaceId, std::optional<QString> espaceNom,
                                         QWidget* parent)
    : SheetScaffold(QString(), parent), m_espaceId(std::move(espaceId)), m_espaceNom(std::move(espaceNom)),
      m_views(new QStackedWidget), m_nom(new QLineEdit),
      m_generer(new BusyButton(u"Générer le code"_s, u"generer"_s,
                               materialQIcon(event_icons::qrCode, Qt::white, 20))),
      m_result(new QVBoxLayout) {
    QVBoxLayout* body = scrollingColumn(column());
    setObjectName(u"inviterMembre"_s);
    auto* top = new QHBoxLayout;
    top->addWidget(new IconLabel(event_icons::send, 22, &AppColorsData::info));
    top->addWidget(textLabel(u"Inviter un membre"_s, TextStyle::TitleLarge), 1);
    body->addLayout(top);
    body->addWidget(textLabel(u"Génère un code TAV-XXXX à envoyer par WhatsApp."_s, TextStyle::BodySmall));

    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(12);
    m_nom->setObjectName(u"nomComplet"_s);
    m_nom->setPlaceholderText(u"Nom complet *"_s);
    m_nom->addAction(materialQIcon(event_icons::person, AppColors::textMuted(), 18),
                     QLineEdit::LeadingPosition);
    formColumn->addWidget(m_nom);
    formColumn->addWidget(textLabel(u"Rôle"_s, TextStyle::TitleSmall));
    auto* chipsHost = new QWidget;
    auto* chips = new FlowLayout(chipsHost, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    // m_chips is filled in the order of employee_role::all(). choose relies on it, since it pairs
    // chip i with role i.
    for (EmployeeRole r : employee_role::all()) {
        auto* chip = new Chip(roleText(r), event_widgets::role(&AppColorsData::gold));
        chip->setObjectName(u"role_"_s + employee_role::name(r));
        chips->addWidget(chip);
        m_chips << chip;
        // The role is captured by value because the loop variable is gone by the time of a click.
        // Going through choose also sets the state of every chip again, so a second click on the
        // chosen one leaves it checked.
        connect(chip, &QAbstractButton::clicked, this, [this, r] { choose(r); });
    }
    formColumn->addWidget(chipsHost);
    followPalette(m_generer, [](const AppColorsData& c) {
        return u"QPushButton { background: %1; color: #ffffff; } QPushButton:disabled { background: %2; }"_s
            .arg(cssColor(c.info), cssColor(withAlpha(c.info, 0.4)));
    });
    m_generer->setLook(BusyButton::Look::Leading);
    m_generer->setMinimumHeight(48);
    formColumn->addWidget(m_generer);
    // The order of insertion gives the page numbers: the form is 0 and the result 1. The
    // setCurrentIndex calls in showResult depend on it.
    m_views->addWidget(form);

    auto* result = new QWidget;
    result->setLayout(m_result);
    m_result->setContentsMargins(0, 0, 0, 0);
    m_result->setSpacing(12);
    m_views->addWidget(result);
    body->addWidget(m_views);
    // Spare height goes below the form, not between its fields.
    body->addStretch(1);

    // textChanged fires on a change, not for the initial text, so the first state is set by hand:
    // the default role is checked and the button is matched to the still empty name.
    choose(m_role);
    updateButton();
    connect(m_nom, &QLineEdit::textChanged, this, [this] { updateButton(); });
    connect(m_generer, &QPushButton::clicked, this, &_InviterMembreSheet::_generer);
}

// Stores the role, then derives the checks from it, so m_role is the one source and the chips
// merely mirror it.
void _InviterMembreSheet::choose(EmployeeRole r) {
    m_role = r;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(employee_role::all()[i] == r);
}

// Called when the name changes and when the busy state changes. Typing during a request therefore
// can't switch the button on again, because m_busy still holds it off.
void _InviterMembreSheet::updateButton() {
    m_generer->setEnabled(!m_busy && !showsNothing(m_nom->text()));
}

// m_busy has to be set before updateButton runs, as that reads it. On the way back from busy, the
// button comes on again if the name field still shows something.
void _InviterMembreSheet::setBusy(bool busy) {
    m_busy = busy;
    m_generer->setBusy(busy);
    m_generer->setLabel(busy ? u"Génération..."_s : u"Générer le code"_s,
                        materialQIcon(event_icons::qrCode, Qt::white, 20));
    updateButton();
}

// This is public and can be called without the button, so it repeats the button's two conditions.
// m_busy is set before the first suspension, which makes a second call during the request return
// at once.
void _InviterMembreSheet::_generer() {
    const QString nom = m_nom->text().trimmed();
    if (showsNothing(nom) || m_busy)
        return;
    setBusy(true);
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement. The name and role are thus those of the tap, whatever is edited during the wait.
    [](QPointer<_InviterMembreSheet> self, QString nom, EmployeeRole role, std::optional<QString> espaceId,
       std::optional<QString> espaceNom) -> QCoro::Task<> {
        std::optional<Invitation> created;
        std::exception_ptr failure;
        // The reading of the provider is inside the try as well, so a failure there also reaches
        // the common path below, which takes the sheet out of its busy state.
        try {
            const std::shared_ptr<InvitationsNotifier> notifier =
                providers().read(invitationsProvider.notifier());
            created = co_await notifier->creer(nom, role, espaceId, espaceNom);
        } catch (...) {
            failure = std::current_exception();
        }
        // The sheet may have been destroyed during the wait. The QPointer is then null, and no
        // member may be touched past this point without this test.
        if (!self)
            co_return;
        // After a failure this is empty. The busy state is lifted before the result is shown, so
        // the form is ready when the user comes back to it.
        self->m_invitation = created;
        self->setBusy(false);
        if (created)
            self->showResult();
        // The form stays as it was, its button on again. A code that may have
        // been made is said so: the next tap for this person is the same
        // invitation, never a second one.
        if (failure)
            showSnackBar(failureLine(u"Échec"_s, failure), failureKind(failure), kSnackDuration, self);
    }(this, nom, m_role, m_espaceId, m_espaceNom);
}

// Builds the result page from scratch. m_invitation must hold a value, since it is dereferenced
// without a test; the caller checks that first.
void _InviterMembreSheet::showResult() {
    // takeAt returns null once the layout is empty, so the first call skips the loop. A layout
    // item doesn't own its widget, hence the two deletes.
    while (QLayoutItem* item = m_result->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Invitation& inv = *m_invitation;
    auto* done = new TintedBox(event_widgets::role(&AppColorsData::success));
    auto* doneRow = new QHBoxLayout(done);
    doneRow->setContentsMargins(14, 12, 14, 12);
    doneRow->addWidget(new IconLabel(event_icons::checkCircle, 24, &AppColorsData::success));
    auto* who = new QVBoxLayout;
    QLabel* name = colourLabel(inv.nom, event_widgets::role(&AppColorsData::textPrimary), 15, true);
    name->setObjectName(u"nomInvite"_s);
    who->addWidget(name);
    who->addWidget(colourLabel(roleText(inv.role), event_widgets::role(&AppColorsData::textMuted), 12));
    doneRow->addLayout(who, 1);
    m_result->addWidget(done);

    auto* codeBox = new ClickBox(event_widgets::role(&AppColorsData::gold), [this] { _copierCode(); });
    codeBox->setObjectName(u"codeBox"_s);
    auto* codeRow = new QHBoxLayout(codeBox);
    codeRow->setContentsMargins(16, 14, 16, 14);
    QLabel* code = colourLabel(inv.code, event_widgets::role(&AppColorsData::gold), 28, true);
    code->setObjectName(u"code"_s);
    // A widget's font can't be changed in place, so a copy is altered and set back. The spacing is
    // for the eye alone: _copierCode takes the code from m_invitation, not from this label.
    QFont spaced = code->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    code->setFont(spaced);
    codeRow->addStretch(1);
    codeRow->addWidget(code);
    codeRow->addWidget(new IconLabel(event_icons::copy, 20, &AppColorsData::gold));
    codeRow->addStretch(1);
    m_result->addWidget(codeBox);

    // The stored expiry is the one the WhatsApp text gives; the caption agrees with it.
    QLabel* expiry = colourLabel(u"Expire le "_s + inv.expiresAt.toLocalTime().toString(u"dd/MM 'à' HH:mm"_s),
                                 event_widgets::role(&AppColorsData::textMuted), 12);
    expiry->setObjectName(u"expiration"_s);
    expiry->setAlignment(Qt::AlignCenter);
    m_result->addWidget(expiry);

    auto* whatsapp = new ColourButton(event_icons::send, u"Envoyer via WhatsApp"_s, fixed(kWhatsApp));
    whatsapp->setObjectName(u"envoyerWhatsApp"_s);
    m_result->addWidget(whatsapp);
    connect(whatsapp, &QAbstractButton::clicked, this, &_InviterMembreSheet::_envoyerWhatsApp);

    QPushButton* again =
        outlinedButton(event_icons::refresh, u"Nouvelle invitation"_s, u"nouvelleInvitation"_s,
                       event_widgets::role(&AppColorsData::textMuted));
    m_result->addWidget(again);
    // The old result widgets stay until the next showResult, because the button whose click is
    // being handled is one of them. The name and role are left as they were.
    connect(again, &QPushButton::clicked, this, [this] {
        m_invitation.reset();
        m_views->setCurrentIndex(0);
    });
    m_views->setCurrentIndex(1);
}

// Does nothing once "Nouvelle invitation" has cleared the invitation.
void _InviterMembreSheet::_copierCode() {
    if (!m_invitation)
        return;
    platform::clipboard().setText(m_invitation->code);
    showSnackBar(u"Code copié !"_s, SnackKind::Success, std::chrono::seconds(2));
}

// Static, so the text depends on the invitation alone. The asterisks are WhatsApp's bold marks.
// Unlike the sheet's caption, the expiry here includes the year; both are in local time.
QString _InviterMembreSheet::whatsAppText(const Invitation& inv) {
    // Both values go into a single arg call, which fills the markers together, so a percent sign
    // in the first value is not taken for a marker.
    const QString role = u"%1 *%2*"_s.arg(employee_role::emoji(inv.role), employee_role::label(inv.role));
    // Each empty string becomes a blank line when the list is joined.
    const QStringList lines{
        u"Bonjour "_s + isolated(inv.nom) + u" 👋"_s,
        QString(),
        u"Tu es invité(e) à rejoindre l'équipe Tavik Event en tant que "_s + role + u'.',
        QString(),
        u"🔑 Ton code d'invitation : *"_s + inv.code + u'*',
        u"⏳ Expire le "_s + inv.expiresAt.toLocalTime().toString(u"dd/MM/yyyy 'à' HH:mm"_s),
        QString(),
        u"📱 Comment l'activer :"_s,
        u"1. Télécharge l'app Tavik Event"_s,
        u"2. Sur l'écran de connexion, appuie sur *\"J'ai un code d'invitation\"*"_s,
        u"3. Entre le code ci-dessus et crée ton compte"_s,
        QString(),
        u"À bientôt !"_s,
    };
    return lines.join(u'\n');
}

// Builds the text at the moment of the tap from the current invitation, and opens nothing if there
// is none.
void _InviterMembreSheet::_envoyerWhatsApp() {
    if (m_invitation)
        platform::urlLauncher().openBuiltUrl(whatsAppUrl(whatsAppText(*m_invitation)));
}
