/*
 * Asks the profile's questions in sheets and turns what each sheet closes with into a typed
 * answer. The ask() functions open a dialog, wait for its QVariant and translate it, a dismissal
 * counting as no answer or as a cancel. Signing out takes most of the code: that dialog can send
 * the waiting work, erase the account's data or end the session. m_work holds its latest counts
 * and m_refusedShown the refusals already told. Its coroutines test that the dialog still exists
 * after a wait, and leave it open when a new refusal has just been shown.
 */
#include "features/profile/screens/profile_dialogs.h"

#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_events.h"
#include "core/session/session_policy.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/password_field.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr char32_t kCheck = 0xe5ca;

QLineEdit* lineEdit(const QString& objectName, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    return edit;
}

QPushButton* cancelButton(SheetScaffold* sheet) {
    QPushButton* cancel = sheet->addAction(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("annuler"));
    return cancel;
}

QPushButton* mainButton(SheetScaffold* sheet, const QString& text, const QString& objectName) {
    QPushButton* button = sheet->addAction(text, QString());
    button->setObjectName(objectName);
    button->setDefault(true);
    return button;
}

} // namespace

_EditDialog::_EditDialog(const QString& label, const QString& value, const FieldCheck& check, QWidget* parent)
    : SheetScaffold(label, parent), m_field(lineEdit(QStringLiteral("valeur"), value, this)) {
    setObjectName(QStringLiteral("_EditDialog"));
    // The value is the one the profile holds: kept as it is while untouched.
    showStoredText(m_field, value);
    // `check` is not the validator itself but makes one from the field, which exists only now.
    // Without it the caption gets an empty Check.
    auto* captioned =
        new CaptionedField(label, m_field, check ? check(m_field) : CaptionedField::Check(), this);
    column()->addWidget(captioned);
    // Closes without a value, which ask() tells apart from a text.
    connect(cancelButton(this), &QPushButton::clicked, this, [this] { close(); });
    QPushButton* save = mainButton(this, QStringLiteral("Enregistrer"), QStringLiteral("enregistrer"));
    connect(save, &QPushButton::clicked, this, [this, captioned] {
        if (captioned->validate())
            close(m_field->text().trimmed());
    });
    // Enter goes through the button's click, so the check applies to it as well.
    connect(m_field, &QLineEdit::returnPressed, save, &QPushButton::click);
}

QCoro::Task<std::optional<QString>> _EditDialog::ask(QString label, QString value, FieldCheck check) {
    auto* dialog = new _EditDialog(label, value, check);
    const QVariant answer = co_await dialog->openAsDialog();
    // Validity is tested, not emptiness: a field cleared and saved is a valid empty text, and must
    // not be taken for a cancel.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

_NameDialog::_NameDialog(const QString& firstName, const QString& lastName, QWidget* parent)
    : SheetScaffold(QStringLiteral("Nom complet"), parent),
      m_first(lineEdit(QStringLiteral("prenom"), firstName, this)),
      m_last(lineEdit(QStringLiteral("nom"), lastName, this)) {
    setObjectName(QStringLiteral("_NameDialog"));
    column()->addWidget(new CaptionedField(QStringLiteral("Prénom"), m_first, this));
    column()->addWidget(new CaptionedField(QStringLiteral("Nom"), m_last, this));
    connect(cancelButton(this), &QPushButton::clicked, this, [this] { close(); });
    QPushButton* save = mainButton(this, QStringLiteral("Enregistrer"), QStringLiteral("enregistrer"));
    // There is no check on this dialog: either name, or both, can come back empty. The order,
    // first name then last name, is the one ask() reads by index.
    connect(save, &QPushButton::clicked, this, [this] {
        close(QStringList{m_first->text().trimmed(), m_last->text().trimmed()});
    });
}

QCoro::Task<std::optional<_NameDialog::Names>> _NameDialog::ask(QString firstName, QString lastName) {
    auto* dialog = new _NameDialog(firstName, lastName);
    const QVariant answer = co_await dialog->openAsDialog();
    if (!answer.isValid())
        co_return std::nullopt;
    const QStringList names = answer.toStringList();
    // value() gives an empty text for an index out of range, where operator[] would be an error.
    co_return Names{names.value(0), names.value(1)};
}

_ChangePasswordDialog::_ChangePasswordDialog(QWidget* parent)
    : SheetScaffold(QStringLiteral("Changer le mot de passe"), parent), m_current(new PasswordField(this)),
      m_next(new PasswordField(this)), m_confirmation(new PasswordField(this)) {
    setObjectName(QStringLiteral("_ChangePasswordDialog"));
    // This table and `names` below are read in step, so both must keep the same order and length.
    // A further field also has to be added to wipe() and to the list sent on confirmation.
    const std::pair<PasswordField*, const char*> fields[] = {
        {m_current, "Mot de passe actuel"}, {m_next, "Nouveau mot de passe"}, {m_confirmation, "Confirmer"}};
    const char* names[] = {"motDePasseActuel", "nouveauMotDePasse", "confirmation"};
    int i = 0;
    for (const auto& [field, caption] : fields) {
        field->setObjectName(QLatin1String(names[i++]));
        // Asks the on-screen keyboard not to remember or predict what is typed, nor to capitalise
        // its first letter.
        field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        column()->addWidget(new CaptionedField(QString::fromUtf8(caption), field, this));
    }
    // Cancelling closes with false, a valid value that is not a list of texts; ask() relies on
    // that difference.
    connect(cancelButton(this), &QPushButton::clicked, this, [this] {
        wipe();
        close(false);
    });
    QPushButton* confirm = mainButton(this, QStringLiteral("Confirmer"), QStringLiteral("confirmer"));
    connect(confirm, &QPushButton::clicked, this, [this] {
        // Copied before the fields are cleared: in the other order the dialog would close with
        // three empty texts.
        const QStringList typed{m_current->text(), m_next->text(), m_confirmation->text()};
        wipe();
        close(typed);
    });
}

void _ChangePasswordDialog::wipe() {
    for (PasswordField* field : {m_current, m_next, m_confirmation})
        field->clear();
}

QCoro::Task<std::optional<_ChangePasswordDialog::Passwords>> _ChangePasswordDialog::ask() {
    // The dialog may already be deleted when the answer arrives, hence a guarded pointer for the
    // wipe below.
    QPointer<_ChangePasswordDialog> dialog = new _ChangePasswordDialog;
    const QVariant answer = co_await dialog->openAsDialog();
    if (dialog)
        dialog->wipe(); // also after a dismissal
    // The type is tested because isValid() would also accept the false of a cancel, and
    // toStringList() would then give three empty passwords.
    if (answer.typeId() != QMetaType::QStringList)
        co_return std::nullopt;
    const QStringList typed = answer.toStringList();
    // The new password and its confirmation are not compared here; all three texts go to the
    // caller as typed.
    co_return Passwords{typed.value(0), typed.value(1), typed.value(2)};
}

_SignOutDialog::_SignOutDialog(sign_out::UnsentWork work, QList<sign_out::HeldKind> held, QWidget* parent)
    : SheetScaffold(QStringLiteral("Déconnexion"), parent),
      m_unsent(textLabel({}, TextStyle::BodyMedium, this)),
      m_refused(textLabel({}, TextStyle::BodyMedium, this)),
      m_held(textLabel({}, TextStyle::BodyMedium, this)),
      m_sendFirst(new BusyButton(QStringLiteral("Envoyer puis se déconnecter"), 0, this)),
      m_heldKinds(std::move(held)) {
    setObjectName(QStringLiteral("_SignOutDialog"));
    column()->addWidget(
        textLabel(QStringLiteral("Voulez-vous vous déconnecter ?"), TextStyle::BodyLarge, this));
    m_unsent->setObjectName(QStringLiteral("nonEnvoye"));
    m_unsent->setProperty("warningText", true);
    column()->addWidget(m_unsent);
    m_refused->setObjectName(QStringLiteral("refusees"));
    m_refused->setProperty("warningText", true);
    // Hidden until tellKeptRefusals() has something to put in it.
    m_refused->setVisible(false);
    column()->addWidget(m_refused);
    m_held->setObjectName(QStringLiteral("resteSurAppareil"));
    column()->addWidget(m_held);
    // The held kinds are set once for the dialog's life, unlike the unsent counts, which
    // showWork() replaces as the queue moves.
    m_held->setVisible(!m_heldKinds.isEmpty());
    if (!m_heldKinds.isEmpty())
        m_held->setText(QStringLiteral("Restent sur cet appareil, pour ce compte seulement : ") +
                        sign_out::heldText(m_heldKinds) +
                        QStringLiteral(". Vous les retrouverez en vous reconnectant avec ce compte ; "
                                       "aucun autre compte ne les voit."));
    // Only this account's: the values set aside for other accounts stay, and the name says so.
    m_erase = new QPushButton(QStringLiteral("Effacer les données de ce compte sur cet appareil"), this);
    m_erase->setObjectName(QStringLiteral("effacer"));
    m_erase->setProperty("variant", QStringLiteral("text"));
    column()->addWidget(m_erase, 0, Qt::AlignLeft);
    // Erasing is offered only if the account has something here: unsent work or a held kind.
    m_erase->setVisible(work.any() || !m_heldKinds.isEmpty());
    connect(m_erase, &QPushButton::clicked, this, [this] { confirmErasing(); });
    connect(cancelButton(this), &QPushButton::clicked, this,
            [this] { close(static_cast<int>(Choice::Annuler)); });
    m_sendFirst->setObjectName(QStringLiteral("envoyerDabord"));
    m_sendFirst->setProperty("variant", QStringLiteral("outlined"));
    m_sendFirst->setLook(BusyButton::Look::Leading);
    addAction(m_sendFirst);
    connect(m_sendFirst, &QPushButton::clicked, this, [this] { send(); });
    QPushButton* signOut = addAction(QStringLiteral("Déconnexion"), QStringLiteral("danger"));
    signOut->setObjectName(QStringLiteral("deconnexion"));
    // A refusal come this very moment is read before the session ends.
    connect(signOut, &QPushButton::clicked, this, [this] {
        // True means a refusal has just been put in front of the user. The dialog then stays open
        // so that it can be read, and signing out takes another tap.
        if (!tellKeptRefusals())
            close(static_cast<int>(Choice::Deconnecter));
    });
    showWork(work, false);
    // While it is open it tells the session's refusals itself, as they come: a
    // sync bar's snack would leave, unread, with the session it is about to end.
    BackgroundReplays& replays = BackgroundReplays::instance();
    replays.tellOnlyBy(this);
    connect(&replays, &BackgroundReplays::refused, this, [this] { tellKeptRefusals(); });
    connect(&replays, &BackgroundReplays::kept, this, [this] { tellKeptRefusals(); });
    // Those kept while a sheet stood in front of it, once it is in front again.
    if (Navigator* nav = Navigator::instance())
        connect(nav, &Navigator::stackChanged, this, [this] { tellKeptRefusals(); });
    // Its counts follow the queue: never offers to send what has gone.
    providers().listen(pendingCountProvider, this, [this](const std::optional<int>&, int) { followWork(); });
}

QCoro::Task<> _SignOutDialog::followWork() {
    // During a sending the queue moves with each write, and send() shows the final counts itself;
    // an update from here would get in its way.
    if (m_sendFirst->isBusy())
        co_return;
    QPointer<_SignOutDialog> self(this);
    const sign_out::UnsentWork now = co_await sign_out::unsentWork(providers());
    // Tested again because a sending may have started, or the dialog gone, while the counts were
    // being read.
    if (self && !m_sendFirst->isBusy())
        showWork(now, false);
}

void _SignOutDialog::showWork(const sign_out::UnsentWork& work, bool afterSending) {
    // Stored before the early return below, so that confirmErasing() and send() also see that
    // nothing is left.
    m_work = work;
    const QString waiting = sign_out::unsentText(work);
    m_unsent->setVisible(work.any());
    // Open orders cannot be sent: they are only counted.
    m_sendFirst->setVisible(work.sendable());
    if (!work.any())
        return;
    // Three endings. Sendable work left after an attempt means the sending did not get through;
    // sendable work before any attempt will go when the account reconnects; work that cannot be
    // sent only stays on the device. The last one also applies after a sending, when only open
    // orders remain: nothing failed, so the connection is not blamed.
    m_unsent->setText(
        waiting +
        (afterSending && work.sendable()
             ? QStringLiteral(" L'envoi n'a pas abouti : vérifiez la connexion. Si vous vous déconnectez "
                              "quand même, ces données restent sur cet appareil et seront envoyées quand ce "
                              "compte se reconnectera.")
         : work.sendable()
             ? QStringLiteral(" Si vous vous déconnectez maintenant, ces données restent sur cet appareil "
                              "et seront envoyées quand ce compte se reconnectera.")
             : QStringLiteral(
                   " Si vous vous déconnectez maintenant, ces données restent sur cet appareil pour "
                   "ce compte.")));
}

// The second question: erasing cannot be undone, and takes what was not sent too.
QCoro::Task<> _SignOutDialog::confirmErasing() {
    QPointer<_SignOutDialog> self(this);
    // Names what will be lost: the held kinds, closed with a full stop, then the unsent counts. An
    // empty text is left out, so the join leaves no stray space.
    QStringList lost;
    if (const QString held = sign_out::heldText(m_heldKinds); !held.isEmpty())
        lost << held + QLatin1Char('.');
    if (const QString waiting = sign_out::unsentText(m_work); !waiting.isEmpty())
        lost << waiting;
    auto* confirm = new SheetScaffold(QStringLiteral("Effacer les données de ce compte sur cet appareil ?"));
    confirm->setObjectName(QStringLiteral("confirmerEffacement"));
    QLabel* text =
        textLabel(QStringLiteral("Tout ce que ce compte garde sur cet appareil sera supprimé définitivement, "
                                 "photos comprises, et ne pourra pas être retrouvé : ") +
                      lost.join(QLatin1Char(' ')) +
                      (m_work.sendable() || m_work.autresVues > 0
                           ? QStringLiteral(" Ce qui n'a pas été envoyé sera perdu.")
                           : QString()),
                  TextStyle::BodyMedium, confirm);
    text->setObjectName(QStringLiteral("avertissement"));
    text->setProperty("warningText", true);
    confirm->column()->addWidget(text);
    // Says how far the erasing reaches. With 0 other accounts there is no line, 1 has its own
    // singular sentence, and 3 gives "3 autres comptes".
    if (const int others = session::accountsSetAside(); others > 0) {
        QLabel* kept = textLabel(
            others == 1
                ? QStringLiteral("Ce que cet appareil garde pour 1 autre compte n'est pas effacé : il "
                                 "reste sur cet appareil jusqu'à ce que ce compte s'y connecte et "
                                 "l'efface.")
                : QStringLiteral("Ce que cet appareil garde pour %1 autres comptes n'est pas effacé : "
                                 "il reste sur cet appareil jusqu'à ce que chacun de ces comptes s'y "
                                 "connecte et l'efface.")
                      .arg(others),
            TextStyle::BodyMedium, confirm);
        kept->setObjectName(QStringLiteral("autresComptes"));
        confirm->column()->addWidget(kept);
    }
    QPushButton* cancel = confirm->addAction(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("annuler"));
    QPushButton* erase =
        confirm->addAction(QStringLiteral("Effacer et se déconnecter"), QStringLiteral("danger"));
    erase->setObjectName(QStringLiteral("effacerEtDeconnecter"));
    // `confirm` is also the context of both connections, so they end with the sheet they close.
    connect(cancel, &QPushButton::clicked, confirm, [confirm] { confirm->close(false); });
    connect(erase, &QPushButton::clicked, confirm, [confirm] { confirm->close(true); });
    // The list of told refusals only grows, so its size serves as a mark: a different size after
    // the wait means something new was shown.
    const qsizetype toldBefore = m_refusedShown.refusals.size();
    const QVariant answer = co_await confirm->openAsDialog();
    if (!self)
        co_return;
    // A refusal told while the question was in front, or now, is read before the data goes.
    self->tellKeptRefusals();
    // A dismissed question gives an invalid answer, which toBool() reads as false, like a cancel.
    // A confirmed one is still held back by a new refusal: with 2 told before and 3 now, nothing
    // is erased and the user has to choose again.
    if (answer.toBool() && self->m_refusedShown.refusals.size() == toldBefore)
        self->close(static_cast<int>(Choice::Effacer));
}

QCoro::Task<> _SignOutDialog::send() {
    // A sending is already under way: a second one would send the same queue at the same time.
    if (m_sendFirst->isBusy())
        co_return;
    QPointer<_SignOutDialog> self(this);
    // Copied into the coroutine's frame: tellSessionEnded() needs the counts from before the
    // sending, even when the dialog and its m_work are gone.
    const sign_out::UnsentWork before = m_work;
    const qsizetype toldBefore = m_refusedShown.refusals.size();
    m_sendFirst->setBusy(true);
    // Erasing while it sends would take what it is about to tell.
    m_erase->setEnabled(false);
    // A session that the backend no longer knows ends while sending (its
    // renewal refused): the work is then kept for that account, not sent.
    auto ended = std::make_shared<bool>(false);
    // The slot and this coroutine share ownership of the flag, so it exists for as long as either
    // can use it. With the dialog as context, the connection goes when the dialog does.
    const QMetaObject::Connection watch =
        connect(&SessionEvents::instance(), &SessionEvents::sessionCleared, this, [ended] { *ended = true; });
    const sign_out::UnsentWork left = co_await sign_out::sendUnsentWork(providers());
    // From here on a cleared session is no longer the sending's doing. What follows goes by case:
    // dialog closed with the session alive, session ended with or without the dialog, then dialog
    // still open. Only the last may touch members.
    disconnect(watch);
    // Closed meanwhile ("Annuler"): the screens of the session tell what the sending kept.
    if (!self && !*ended) {
        BackgroundReplays::instance().tellKept();
        co_return;
    }
    if (*ended) {
        // Closed as a cancel, not as a sign-out: the session is already over, and the note below
        // explains it.
        if (self)
            self->close(static_cast<int>(Choice::Annuler));
        // The counts are read from the device again instead of using `left`, so the note tells
        // what is really kept once the session has ended.
        co_await tellSessionEnded(before, sign_out::heldOnDevice(providers()));
        co_return;
    }
    if (!self)
        co_return;
    // Restored before the outcome is decided, since the dialog may stay open and must then offer
    // its actions again.
    m_sendFirst->setBusy(false);
    m_erase->setEnabled(true);
    // A refused write, this sending's or a replay's that ended meanwhile, is
    // told before the session ends, and the user chooses again.
    tellKeptRefusals();
    // Signs out without another tap only if no new refusal was shown and nothing sendable remains.
    // Open orders alone do not hold it back. If one write was refused, the size differs and the
    // dialog stays open with the refusal in sight.
    if (m_refusedShown.refusals.size() == toldBefore && !left.sendable()) {
        close(static_cast<int>(Choice::Deconnecter));
        co_return;
    }
    // Passing true makes the text say that the sending did not get through, if sendable work is
    // left.
    showWork(left, true);
}

bool _SignOutDialog::tellKeptRefusals() {
    // Stays false when there is nothing untold, as the callback is then not run. It is captured by
    // reference, so the callback has to run within this call.
    bool told = false;
    BackgroundReplays::tellUntold(
        [this, &told](const pending_queue::Refusals& refused) {
            // Those told earlier in this dialog stay in sight.
            pending_queue::Refusals all = m_refusedShown;
            // Added to a copy, which replaces m_refusedShown only once seen. With 1 told and 2
            // new, the label lists 3; if a sheet covers the dialog, the stored list stays at 1 and
            // the next call starts from there, without doubling the two.
            all.refusals.append(refused.refusals);
            // A few lines at most: the dialog's actions stay in reach at any height.
            showInLines(m_refused, refusedText(all) + QLatin1Char('.'), 6);
            m_refused->setVisible(true);
            // Under another sheet (the question before erasing) nobody reads it.
            const Navigator* nav = Navigator::instance();
            // Visible is not enough: Qt calls a widget visible even when another covers it, so the
            // dialog must also be the overlay in front. Before the dialog is shown isVisible() is
            // false, which is why ask() calls this later.
            told = m_refused->isVisible() && nav && nav->currentOverlay() == this;
            if (told)
                m_refusedShown = all;
            // Hands the verdict back to tellUntold(): false says that these refusals have not been
            // read.
            return told;
        },
        this);
    return told;
}

QCoro::Task<> _SignOutDialog::tellSessionEnded(sign_out::UnsentWork before, sign_out::UnsentWork left) {
    // Compares the four counts before and after. 3 sales before and 3 left, with the others
    // unchanged, means nothing went; 1 left means the sending stopped on the way. The body uses
    // its two arguments and no member, as the dialog may be closed by now.
    const bool nothingSent = left.ventes == before.ventes && left.annulations == before.annulations &&
                             left.stocks == before.stocks && left.ecritures == before.ecritures;
    QString text = nothingSent ? QStringLiteral("Votre session a pris fin : rien n'a été envoyé.")
                               : QStringLiteral("Votre session a pris fin : l'envoi s'est arrêté.");
    // With nothing left on the device the first sentence stands alone; otherwise the counts
    // follow, with a promise to send them only if they can be sent.
    if (left.any())
        text += QLatin1Char(' ') + sign_out::unsentText(left) +
                (left.sendable()
                     ? QStringLiteral(" Ces données restent sur cet appareil jusqu'à ce que ce compte "
                                      "se reconnecte : elles seront alors envoyées.")
                     : QStringLiteral(" Elles restent sur cet appareil jusqu'à ce que ce compte se "
                                      "reconnecte."));
    auto* note = new SheetScaffold(QStringLiteral("Session expirée"));
    note->setObjectName(QStringLiteral("sessionTerminee"));
    QLabel* label = textLabel(text, TextStyle::BodyMedium, note);
    label->setObjectName(QStringLiteral("travailConserve"));
    note->column()->addWidget(label);
    QPushButton* ok = mainButton(note, QStringLiteral("OK"), QStringLiteral("ok"));
    connect(ok, &QPushButton::clicked, note, [note] { note->close(); });
    co_await note->openAsDialog();
}

QCoro::Task<_SignOutDialog::Choice> _SignOutDialog::ask(sign_out::UnsentWork work,
                                                        QList<sign_out::HeldKind> held) {
    auto* dialog = new _SignOutDialog(work, std::move(held));
    // The task is kept instead of awaited at once: the dialog opens now, and the call below can
    // still be queued before the wait for the answer.
    QCoro::Task<QVariant> answered = dialog->openAsDialog();
    // Once it is on screen.
    QMetaObject::invokeMethod(
        dialog, [dialog] { dialog->tellKeptRefusals(); }, Qt::QueuedConnection);
    const QVariant answer = co_await std::move(answered);
    // A dismissal counts as Annuler, so the session never ends without an explicit choice.
    co_return answer.isValid() ? static_cast<Choice>(answer.toInt()) : Choice::Annuler;
}

_LanguageSheet::_LanguageSheet(QWidget* parent) : SheetScaffold(QStringLiteral("Langue"), parent) {
    setObjectName(QStringLiteral("_LanguageSheet"));
    for (const bool french : {true, false}) {
        auto* line = new QPushButton(this);
        line->setObjectName(french ? QStringLiteral("langueFrancais") : QStringLiteral("langueAnglais"));
        line->setProperty("variant", QStringLiteral("text"));
        line->setProperty("langTile", true);
        // The mark is fixed: French carries it each time the sheet opens, and a tap on either line
        // closes the sheet without a value.
        line->setProperty("selected", french);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(8, 6, 8, 6);
        QLabel* label = plainLabel(french ? QStringLiteral("Français") : QStringLiteral("English"), line);
        label->setProperty("selected", french);
        // The label lies over the button and would receive the clicks made on the text; this lets
        // them through to the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
        if (french)
            row->addWidget(new IconLabel(kCheck, 20, &AppColorsData::gold, line));
        // The button has no text of its own, so a screen reader would find no name without this.
        line->setAccessibleName(label->text());
        // A push button computes its size from its own text and icon, not from the labels laid out
        // inside it, so the height is set here.
        line->setMinimumHeight(44);
        column()->addWidget(line);
        connect(line, &QPushButton::clicked, this, [this] { close(); });
    }
}

// The sheet gets an empty title because the heading is built below, to put the mark beside the
// name.
_AboutDialog::_AboutDialog(QWidget* parent) : SheetScaffold(QString(), parent) {
    setObjectName(QStringLiteral("_AboutDialog"));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    QLabel* mark = plainLabel(QStringLiteral("TE"), this);
    mark->setObjectName(QStringLiteral("aboutMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(32, 32);
    heading->addWidget(mark);
    // The stretch of 1 gives the name all the remaining width, next to a mark of fixed size.
    heading->addWidget(textLabel(QStringLiteral("Tavik Event"), TextStyle::TitleLarge, this), 1);
    column()->addLayout(heading);
    column()->addWidget(textLabel(QString::fromLatin1(kVersion), TextStyle::BodySmall, this));
    column()->addWidget(
        textLabel(QStringLiteral("Gérez vos espaces événementiels et réservations depuis votre mobile."),
                  TextStyle::BodyMedium, this));
    QLabel* legal = textLabel(QStringLiteral("© Tavik — tous droits réservés."), TextStyle::BodySmall, this);
    legal->setObjectName(QStringLiteral("aboutLegal"));
    column()->addWidget(legal);
    QPushButton* done = addAction(QStringLiteral("Fermer"));
    done->setObjectName(QStringLiteral("fermer"));
    connect(done, &QPushButton::clicked, this, [this] { close(); });
}
