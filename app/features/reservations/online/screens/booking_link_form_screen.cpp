/*
 * Runs the form that creates a booking link. The constructor builds the widgets; choices then land
 * in members such as m_mode, m_expiry and m_deposit, and the setters bring the widgets in line
 * with them. Choosing a space starts a read of its deposit rule, which can lock the deposit switch
 * on. draft() gathers members and text fields, _submit turns them into a request body, and a
 * created link closes the page as its result. Coroutines that touch the form after a wait hold a
 * QPointer, since the page may be destroyed meanwhile.
 */
#include "features/reservations/online/screens/booking_link_form_screen.h"

#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/modules/features_providers.h"
#include "features/espaces/espaces_provider.h"
#include "features/reservations/online/booking_links_api.h"
#include "features/reservations/online/screens/online_icons.h"
#include "features/reservations/screens/date_time_picker.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The feature that governs both the display of the deposit section and whether draft() may ask for
// a deposit.
const QString kDepositModule = u"encaissementAvance"_s;

// Works on a guard and a finished body instead of the screen, so it reads no widget after the
// wait. guard.check() must stay between the wait and closePage, because what became of the page
// during the request is known only then.
QCoro::Task<> createLink(Submitter::Guard guard, QJsonObject body) {
    BookingLinksApi api(apiClient());
    QCoro::Task<QJsonObject> creating = api.create(std::move(body));
    const QJsonObject link = co_await std::move(creating);
    guard.check();
    guard.closePage(QVariant::fromValue(link));
}

// A switch row: an optional leading icon, a title over a subtitle, the switch.
QWidget* switchRow(ToggleSwitch* toggle, const QString& title, QLabel* subtitle, char32_t icon) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    if (icon)
        layout->addWidget(new IconLabel(icon, 22, &AppColorsData::error, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, TextStyle::BodyLarge));
    subtitle->setWordWrap(true);
    setTextStyle(subtitle, TextStyle::BodyMuted);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

BookingLinkFormScreen::BookingLinkFormScreen(QWidget* parent)
    : QWidget(parent), m_page(new PageScaffold(this, u"Nouveau lien de réservation"_s)),
      m_submit(new Submitter(this)), m_espace(new DropDown(u"espace"_s, u"Choisir un espace"_s)),
      m_reusable(new QPushButton(materialQIcon(online_icons::allInclusive, AppColors::textMuted(), 18),
                                 u"Réutilisable"_s)),
      m_singleUse(new QPushButton(materialQIcon(online_icons::looksOne, AppColors::textMuted(), 18),
                                  u"Usage unique"_s)),
      m_nom(iconLineEdit(u"clientNom"_s, online_icons::person)),
      m_tel(iconLineEdit(u"clientTel"_s, online_icons::phone)), m_expiryButton(new QPushButton),
      m_clearExpiry(new QToolButton), m_depositSection(new QFrame), m_obligationSwitch(new ToggleSwitch),
      m_depositSwitch(new ToggleSwitch), m_depositSubtitle(plainLabel()),
      m_amount(iconLineEdit(u"montantAcompte"_s, online_icons::payments)) {
    QVBoxLayout* column = m_page->column();
    QLabel* intro = textLabel(u"Le client ouvrira une page web pour choisir sa date et réserver. La demande "
                              "arrivera en « Option » dans vos réservations."_s,
                              TextStyle::BodyMuted);
    column->addWidget(intro);

    m_page->addSection(u"ESPACE"_s);
    column->addWidget(m_espace);
    // The space's id travels as the item's data. showSpaces blocks this signal while it refills
    // the list, so a rule is read when a space is picked and not when the list is refreshed. An
    // index of -1 means no selection and is ignored.
    connect(m_espace, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            _loadEspaceCfg(m_espace->itemData(index).toString());
    });

    m_page->addSection(u"TYPE DE LIEN"_s);
    m_reusable->setObjectName(u"reutilisable"_s);
    m_singleUse->setObjectName(u"usageUnique"_s);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(8);
    segments->addWidget(m_reusable, 1);
    segments->addWidget(m_singleUse, 1);
    column->addLayout(segments);
    connect(m_reusable, &QPushButton::clicked, this, [this] { setMode(u"REUSABLE"_s); });
    connect(m_singleUse, &QPushButton::clicked, this, [this] { setMode(u"SINGLE_USE"_s); });

    m_page->addSection(u"PRÉ-REMPLISSAGE (OPTIONNEL)"_s);
    m_nom->setPlaceholderText(u"Nom du client"_s);
    m_tel->setPlaceholderText(u"Téléphone"_s);
    m_tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_nom);
    column->addWidget(m_tel);

    auto* expiryRow = new QHBoxLayout;
    expiryRow->setSpacing(4);
    m_expiryButton->setObjectName(u"expiration"_s);
    m_expiryButton->setProperty("variant", u"outlined"_s);
    m_expiryButton->setIcon(materialQIcon(online_icons::eventBusy, AppColors::textMuted(), 18));
    m_expiryButton->setStyleSheet(u"text-align: left;"_s);
    m_clearExpiry->setObjectName(u"effacerExpiration"_s);
    m_clearExpiry->setAccessibleName(u"Effacer l'expiration"_s);
    m_clearExpiry->setIcon(materialQIcon(online_icons::close, AppColors::textMuted(), 18));
    m_clearExpiry->setAutoRaise(true);
    expiryRow->addWidget(m_expiryButton, 1);
    expiryRow->addWidget(m_clearExpiry);
    column->addLayout(expiryRow);
    connect(m_expiryButton, &QPushButton::clicked, this, [this] { _pickExpiry(); });
    connect(m_clearExpiry, &QToolButton::clicked, this, [this] { setExpiry(std::nullopt); });

    m_depositSection->setObjectName(u"acompte"_s);
    auto* section = new QVBoxLayout(m_depositSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    QLabel* depositTitle = textLabel(u"ACOMPTE (OPTIONNEL)"_s, TextStyle::SectionTitle);
    section->addSpacing(8);
    section->addWidget(depositTitle);
    auto* box = new QFrame;
    box->setProperty("card", true);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    boxLayout->setSpacing(0);
    m_obligationSwitch->setObjectName(u"acompteObligatoire"_s);
    m_obligationSwitch->setAccessibleName(u"Acompte obligatoire pour cet espace"_s);
    m_obligationRow = switchRow(
        m_obligationSwitch, u"Acompte obligatoire pour cet espace"_s,
        plainLabel(u"Anti-contournement : impose l'acompte en ligne sur tous les liens de cet espace."_s),
        online_icons::shield);
    boxLayout->addWidget(m_obligationRow);
    m_depositSwitch->setObjectName(u"demanderAcompte"_s);
    m_depositSwitch->setAccessibleName(u"Demander un acompte"_s);
    m_depositSubtitle->setObjectName(u"acompteSousTitre"_s);
    boxLayout->addWidget(switchRow(m_depositSwitch, u"Demander un acompte"_s, m_depositSubtitle, 0));
    m_amount->setPlaceholderText(u"Montant de l'acompte (FCFA)"_s);
    acceptAmount(m_amount);
    // The field has a box of its own so that refreshDeposit can hide it together with its margins.
    m_amountBox = new QWidget;
    auto* amountLayout = new QVBoxLayout(m_amountBox);
    amountLayout->setContentsMargins(12, 4, 12, 10);
    amountLayout->addWidget(new CaptionedField({}, m_amount));
    boxLayout->addWidget(m_amountBox);
    section->addWidget(box);
    column->addWidget(m_depositSection);
    // The switches listen to clicked, not toggled: refreshDeposit calls setChecked on both, and
    // toggled would report that as a user's choice, here even as a write to the backend.
    connect(m_obligationSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { _setAcompteObligatoire(on); });
    connect(m_depositSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        // Under an obligation the click changes nothing in m_deposit. The refresh still runs,
        // because the click has already flipped the switch and it must be set back.
        if (!m_obligation)
            setDeposit(on);
        refreshDeposit();
    });

    auto* error = new InlineError(u"erreur"_s, InlineError::Look::Plain);
    column->addWidget(error);
    auto* generate = new BusyButton(u"Générer le lien"_s, u"genererLien"_s,
                                    materialQIcon(online_icons::addLink, Qt::white, 18));
    column->addWidget(generate);
    column->addStretch();
    m_submit->setErrorView(error);
    m_submit->addButton(generate);
    // The check builds a fresh draft each time, so it judges the form as it stands at that moment.
    m_submit->setCheck([this] { return booking_link::problem(draft()); });
    connect(generate, &QPushButton::clicked, this, [this] { _submit(); });

    // The starting values go through the setters too, so that texts, styles and visibility agree
    // with the members from the outset.
    setMode(m_mode);
    setExpiry(std::nullopt);
    refreshDeposit();
    // The bindings come last because their callbacks write to widgets created above.
    m_features.bind(this, featuresProvider, [this] { refreshDeposit(); });
    m_spaces.bind(this, espacesProvider,
                  [this](const AsyncValue<QList<EspaceRecord>>& spaces) { showSpaces(spaces); });
}

QString BookingLinkFormScreen::errorText() const {
    return m_submit->errorText();
}

// Worked out at each call instead of being stored, so a change in the features shows in the next
// draft or refresh.
bool BookingLinkFormScreen::depositModuleOn() const {
    return feature_flags::featureOn(feature_flags::loaded(m_features.value()), kDepositModule);
}

booking_link::Draft BookingLinkFormScreen::draft() const {
    // With the deposit module off nothing of a deposit is asked, even for a
    // space whose rule says it is obligatory: the amount cannot be typed.
    // A refused amount (said under its field) counts as none given.
    const bool deposit = m_deposit && depositModuleOn();
    // The value is a whole number, so 5000 is passed on as "5000". Without one the text is empty,
    // which depositAmount reads as 0 and problem() refuses if a deposit is asked.
    const std::optional<qint64> amount = amountIn(m_amount).value;
    return {m_espaceId,
            m_mode,
            m_nom->text(),
            m_tel->text(),
            m_expiry,
            deposit,
            amount ? QString::number(*amount) : QString()};
}

void BookingLinkFormScreen::showSpaces(const AsyncValue<QList<EspaceRecord>>& spaces) {
    // A combo box selects the first item added to it when empty. Unblocked, that would start
    // _loadEspaceCfg for a space nobody picked and overwrite m_espaceId before the selection is
    // restored below.
    const QSignalBlocker blocker(m_espace);
    m_espace->clear();
    if (spaces.display() == AsyncDisplay::Data)
        for (const EspaceRecord& espace : spaces.value())
            m_espace->addItem(materialQIcon(online_icons::domain, AppColors::textMuted(), 18),
                              espace.nomRecu.value_or(u"—"_s), espace.id);
    // m_espaceId outlives the refill, so the chosen space is selected again; findData gives -1, no
    // selection, when it is not in the list.
    m_espace->setCurrentIndex(m_espace->findData(m_espaceId));
}

// Both segments are styled from the one code, so turning one on turns the other off. The same code
// is what draft() sends.
void BookingLinkFormScreen::setMode(const QString& mode) {
    m_mode = mode;
    setStyleProperty(m_reusable, "segment", mode == "REUSABLE"_L1 ? u"on"_s : u"off"_s);
    setStyleProperty(m_singleUse, "segment", mode == "SINGLE_USE"_L1 ? u"on"_s : u"off"_s);
    m_reusable->setChecked(mode == "REUSABLE"_L1);
    m_singleUse->setChecked(mode == "SINGLE_USE"_L1);
}

// Without a day the button returns to its placeholder text and look, and the clear button
// disappears, having nothing to clear.
void BookingLinkFormScreen::setExpiry(std::optional<QDate> day) {
    m_expiry = day;
    m_expiryButton->setText(day ? u"Expire le "_s + day->toString(u"d/M/yyyy"_s)
                                : u"Expiration (optionnel)"_s);
    setStyleProperty(m_expiryButton, "placeholderShown", !day.has_value());
    m_clearExpiry->setVisible(day.has_value());
}

// An obligation forces the deposit on, but lifting it does not take it off: after true and then
// false, m_deposit is still true and its switch is merely unlocked.
void BookingLinkFormScreen::setObligation(bool required) {
    m_obligation = required;
    if (required)
        m_deposit = true;
    refreshDeposit();
}

void BookingLinkFormScreen::setDeposit(bool asked) {
    m_deposit = asked;
    refreshDeposit();
}

// Writes the deposit widgets from the members and the feature flag, never the other way round.
// Code that changes m_obligation, m_deposit or m_espaceId must call it afterwards, or the form
// shows the old state.
void BookingLinkFormScreen::refreshDeposit() {
    m_depositSection->setVisible(depositModuleOn());
    // The obligation belongs to a space, so its row has no meaning until one is chosen.
    m_obligationRow->setVisible(!m_espaceId.isEmpty());
    m_obligationSwitch->setChecked(m_obligation);
    m_depositSwitch->setChecked(m_deposit);
    m_depositSwitch->setEnabled(!m_obligation);
    m_depositSubtitle->setText(m_obligation ? u"Obligatoire pour cet espace (verrouillé)."_s
                                            : u"Le client paie pour bloquer la date (Wave, Orange, MTN). "
                                              "La réservation se confirme automatiquement."_s);
    m_amountBox->setVisible(m_deposit);
}

QCoro::Task<> BookingLinkFormScreen::_loadEspaceCfg(QString espaceId) {
    m_espaceId = espaceId;
    // Cleared before the wait, so the previous space's lock is not shown for the new one while its
    // rule is being read.
    m_obligation = false;
    refreshDeposit();
    if (espaceId.isEmpty())
        co_return;
    // Taken before the wait: afterwards `this` may be gone, so no member is touched until `self`
    // has been tested.
    QPointer<BookingLinkFormScreen> self(this);
    bool required = false;
    try {
        BookingLinksApi api(apiClient());
        QCoro::Task<bool> reading = api.depositRequired(espaceId);
        required = co_await std::move(reading);
    } catch (...) {
        if (self)
            ++self->m_configAnswers;
        co_return; // read as no obligation
    }
    if (!self)
        co_return;
    // Counted before the spaces are compared, so an overtaken answer counts just as a failed one
    // does.
    ++m_configAnswers;
    // An answer for a space the user has since left is no longer this form's.
    if (m_espaceId != espaceId)
        co_return;
    // If A is picked and then B, a late answer for A has already stopped above, and B's lock
    // depends on B's answer alone.
    setObligation(required);
}

// Shows the new rule at once and writes it to the backend afterwards. The old value and the space
// are copied first, because both members can change during the wait.
QCoro::Task<> BookingLinkFormScreen::_setAcompteObligatoire(bool value) {
    const bool before = m_obligation;
    const QString espaceId = m_espaceId;
    setObligation(value);
    QPointer<BookingLinkFormScreen> self(this);
    try {
        BookingLinksApi api(apiClient());
        QCoro::Task<> writing = api.setDepositRequired(espaceId, value);
        co_await std::move(writing);
    } catch (...) {
        if (!self)
            co_return;
        showSnackBar(erreurMessage(std::current_exception()), SnackKind::Error);
        // The rule was not changed on the backend: the switch says so again.
        if (m_espaceId == espaceId && m_obligation == value) {
            // Reached only while the same space still shows the value that failed; if another
            // space was picked or the switch moved again, the newer state is kept.
            m_obligation = before;
            refreshDeposit();
        }
    }
}

QCoro::Task<bool> BookingLinkFormScreen::_submit() {
    // Guard and body are captured when the method runs, so edits made while the request is under
    // way do not alter what is sent.
    return m_submit->run([guard = m_submit->guard(), body = booking_link::creationBody(draft())] {
        return createLink(guard, body);
    });
}

QCoro::Task<> BookingLinkFormScreen::_pickExpiry() {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return;
    const QDate today = app_clock::now().date();
    // Proposes the day already chosen, else one thirty days ahead: on 10 March that is 9 April.
    const QDate initial = m_expiry.value_or(today.addDays(30));
    QPointer<BookingLinkFormScreen> self(this);
    const QVariant day =
        co_await nav->showDialog(new DatePickerPanel(initial, today, QDate(today.year() + 2, 1, 1)));
    // A result that is not a QDate, such as an empty QVariant, leaves the expiry as it was.
    if (self && day.typeId() == QMetaType::QDate)
        setExpiry(day.toDate());
}
