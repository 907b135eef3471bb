/*
 * Shows the form for the organisation's receiving account, fills it from the backend and sends it
 * back when the user saves. Chip presses, edits of the number and changes of the busy state all
 * lead to refresh(), which works out the selected chip, the number block and the button from
 * m_payoutMethod and the number field. _load() fills those same fields once, after the constructor
 * has built everything. _save() copies them and hands the work to m_submit, which runs
 * receptionSave() outside the class.
 */
#include "features/payout/screens/compte_reception_screen.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/payout/payout_api.h"
#include "features/payout/screens/payout_dialogs.h"
#include "features/payout/screens/payout_icons.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// A chip's label: cash is handed over in person.
QString receptionChipLabel(QLatin1StringView method) {
    return method == "CASH"_L1 ? u"Espèces (en personne)"_s : payout_dialogs::methodLabel(method);
}

QWidget* receptionIconRow(char32_t icon, QLabel* text) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new IconLabel(icon, 20, &AppColorsData::gold), 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return row;
}

// The arguments are taken by value because the coroutine suspends during the request: its own
// copies stay valid whatever happens to the form meanwhile.
QCoro::Task<> receptionSave(Submitter::Guard guard, QString method, std::optional<QString> name,
                            std::optional<QString> number) {
    // If save() throws, nothing below runs: both providers keep their values and the page stays
    // open.
    co_await providers().read(payoutApiProvider).save(method, name, number);
    providers().invalidate(compteReceptionProvider);
    // The wallet names the account too (its line, the withdrawal's confirmation).
    providers().invalidate(walletProvider);
    // Placed after both invalidations, so the stored values are dropped after every successful
    // save, whatever the guard finds out about the page.
    guard.check();
    showSnackBar(u"Compte de réception enregistré ✅"_s, SnackKind::Success);
    guard.closePage();
}

} // namespace

CompteReceptionScreen::CompteReceptionScreen(QWidget* parent)
    : QWidget(parent), m_page(new PageScaffold(this, u"Compte de réception"_s, {.states = true})) {
    setObjectName(u"CompteReceptionScreen"_s);
    QVBoxLayout* column = m_page->column();

    auto* info = new QFrame;
    info->setProperty("choiceTile", u"accent"_s);
    auto* infoLine = new QVBoxLayout(info);
    infoLine->setContentsMargins(14, 14, 14, 14);
    infoLine->addWidget(receptionIconRow(
        payout_icons::kWallet,
        textLabel(u"Le wallet sur lequel vous recevrez les paiements de vos clients (acomptes, commandes). "
                  u"Renseignez le numéro à votre nom."_s,
                  TextStyle::BodyMedium)));
    column->addWidget(info);

    m_loadError = textLabel({}, TextStyle::BodyMedium);
    m_loadError->setObjectName(u"loadError"_s);
    m_loadError->setProperty("warningText", true);
    m_loadError->hide();
    column->addWidget(m_loadError);

    column->addWidget(textLabel(u"OPÉRATEUR"_s, TextStyle::SectionTitle));
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 8);
    for (const QLatin1StringView method : payout_dialogs::methods()) {
        auto* chip = new QPushButton(receptionChipLabel(method));
        // refresh() recognises the selected chip by this name, "methode_CASH" for cash, so the
        // prefix must be the same in both places.
        chip->setObjectName(u"methode_"_s + method);
        chip->setProperty("roleChip", true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, value = QString(method)] { choose(value); });
        flow->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(chips);

    m_numberBlock = new QWidget;
    auto* numberColumn = new QVBoxLayout(m_numberBlock);
    numberColumn->setContentsMargins(0, 0, 0, 0);
    numberColumn->addWidget(textLabel(u"NUMÉRO MOBILE MONEY"_s, TextStyle::SectionTitle));
    m_number = iconLineEdit(u"numero"_s, payout_icons::kPhone);
    m_number->setPlaceholderText(u"Ex : 0700000000"_s);
    acceptPhone(m_number);
    // refresh() uses m_button and m_submit, which are created further down and have no initial
    // value. Nothing may change the text of m_number before they exist.
    connect(m_number, &QLineEdit::textChanged, this, &CompteReceptionScreen::refresh);
    m_numberField = new CaptionedField(QString(), m_number);
    numberColumn->addWidget(m_numberField);
    column->addWidget(m_numberBlock);

    column->addWidget(textLabel(u"NOM DU TITULAIRE"_s, TextStyle::SectionTitle));
    m_name = iconLineEdit(u"nom"_s, payout_icons::kPerson);
    m_name->setPlaceholderText(u"Nom et prénom du compte"_s);
    column->addWidget(m_name);

    m_button = new BusyButton(u"Enregistrer"_s, u"enregistrer"_s, QIcon());
    m_button->setLook(BusyButton::Look::Leading);
    column->addWidget(m_button);
    m_submit = new Submitter(this);
    m_submit->addButton(m_button);
    m_submit->setOnFailure([](const QString&, std::exception_ptr error) {
        showSnackBar(payout_dialogs::failureLine(u"Échec de l'enregistrement"_s, error), SnackKind::Error);
    });
    // refresh() leaves the button alone during a save, so it has to run again when the busy state
    // ends to apply _canSave().
    connect(m_submit, &Submitter::busyChanged, this, &CompteReceptionScreen::refresh);
    connect(m_button, &QPushButton::clicked, this, [this] { _save(); });

    auto* note = textLabel(u"Le reversement automatique vers ce compte sera activé prochainement."_s,
                           TextStyle::BodySmall);
    auto* noteRow = new QWidget;
    auto* noteLine = new QHBoxLayout(noteRow);
    noteLine->setContentsMargins(0, 8, 0, 0);
    noteLine->addWidget(new IconLabel(payout_icons::kLock, 16, &AppColorsData::textMuted), 0, Qt::AlignTop);
    noteLine->addWidget(note, 1);
    column->addWidget(noteRow);
    column->addStretch();

    // With no method chosen yet, this first pass shows the number block, since an empty method is
    // not cash, and turns the button off.
    refresh();
    m_page->states()->showLoading();
    _load();
}

// A failure here does not block the form: it is reported in m_loadError and the fields stay
// usable, so an account can be entered even when the current one could not be read.
QCoro::Task<> CompteReceptionScreen::_load() {
    QPointer<CompteReceptionScreen> self(this);
    std::optional<QString> failure;
    try {
        const QJsonValue answer = co_await apiClient().get(u"/organization/payout"_s);
        if (!self)
            co_return;
        // Thrown inside the try, so an answer of the wrong shape ends in the same warning as a
        // failed request.
        if (!answer.isObject())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        const QJsonObject account = answer.toObject();
        const QJsonValue method = account.value("payoutMethod"_L1);
        // A null or non-text method leaves no chip selected, and the button stays off until the
        // user picks one.
        m_payoutMethod = method.isString() ? std::optional(method.toString()) : std::nullopt;
        showStoredPhone(m_number, account.value("payoutNumber"_L1).toString());
        m_name->setText(account.value("payoutName"_L1).toString());
    } catch (...) {
        failure = payout_dialogs::failureText(std::current_exception());
    }
    // Needed a second time: when the request throws, control arrives here without passing the
    // check inside the try, and the page may be gone.
    if (!self)
        co_return;
    if (failure) {
        m_loadError->setText(u"Compte non chargé ("_s + *failure +
                             u"). Vous pouvez tout de même l'enregistrer."_s);
        m_loadError->show();
    }
    m_loading = false;
    m_page->states()->showContent();
    refresh();
}

namespace {
constexpr qsizetype kNumberMinDigits = 8;
} // namespace

bool CompteReceptionScreen::_canSave() const {
    // A number refused is said under its field; one too short only keeps the button off.
    const bool number = phoneIn(m_number).value && phoneDigitCount(m_number->text()) >= kNumberMinDigits;
    // Cash passes without looking at the number. For other methods "0700000000" has 10 digits and
    // passes the length test, while a number of 7 digits does not.
    return m_payoutMethod && !m_submit->isBusy() && (_estCash() || number);
}

void CompteReceptionScreen::choose(const QString& method) {
    m_payoutMethod = method;
    refresh();
}

void CompteReceptionScreen::refresh() {
    for (QPushButton* chip : std::as_const(m_chips))
        setStyleProperty(chip, "selected",
                         m_payoutMethod && chip->objectName() == u"methode_"_s + *m_payoutMethod);
    // Hiding the block does not clear it: a number typed before choosing cash is back when another
    // operator is chosen.
    m_numberBlock->setVisible(!_estCash());
    if (!m_submit->isBusy())
        m_button->setEnabled(_canSave());
}

QCoro::Task<bool> CompteReceptionScreen::_save() {
    if (!_canSave())
        return Submitter::refused();
    // With cash the hidden field may still hold text, so the number is dropped here and not sent.
    const std::optional<QString> number = _estCash() ? std::nullopt : phoneIn(m_number).value;
    const QString name = m_name->text().trimmed();
    // The values are copied now, so later edits do not alter the running request. Reading
    // *m_payoutMethod relies on _canSave() having found a method. A name of spaces only becomes
    // nullopt.
    return m_submit->run([guard = m_submit->guard(), method = *m_payoutMethod,
                          name = name.isEmpty() ? std::nullopt : std::optional(name),
                          number] { return receptionSave(guard, method, name, number); });
}
