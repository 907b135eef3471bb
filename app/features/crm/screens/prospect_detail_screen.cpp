/*
 * Shows one prospect and lets the user move it through the pipeline, plan a follow-up, write to
 * the customer, link a quote or delete it. The page keeps only the id; each value from the
 * prospects' provider goes to _show, which finds the prospect again and rebuilds the body when it
 * differs. The actions don't alter the widgets themselves: they give their changes to save(),
 * which stores a changed copy, and the page redraws once the provider publishes it. Several
 * actions are coroutines that wait for a sheet or another page, so they check afterwards that this
 * page and its prospect still exist.
 */
#include "features/crm/screens/prospect_detail_screen.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/notifications/notification_model.h"
#include "features/crm/crm_icons.h"
#include "features/crm/screens/prospect_form_screen.h"
#include "features/devis/devis.h"
#include "features/reservations/screens/date_time_picker.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Field = QColor AppColorsData::*;

// Uses a fixed French locale, so the format doesn't follow the device's language: 4 March 2025
// reads 04/03/2025. Capital MM is the month; mm would be minutes.
QString frenchDay(const QDateTime& when) {
    return QLocale(QLocale::French, QLocale::France).toString(when.date(), u"dd/MM/yyyy"_s);
}

// A key without a label gives a dash, so the raw stored key never reaches the page.
QString typeLabel(const QString& key) {
    for (const auto& [k, label] : typeEvenementLabels())
        if (k == key)
            return label;
    return u"—"_s;
}

QLabel* smallHeading(const QString& text) {
    return spacedHeading(text, TextStyle::BodySmall);
}

QLabel* colouredLabel(const QString& text, Field color, bool bold = false) {
    QLabel* label = plainLabel(text);
    followPalette(label, [color, bold](const AppColorsData& c) {
        return u"QLabel { color: %1; font-weight: %2; background: transparent; }"_s.arg(
            cssColor(c.*color), bold ? u"700"_s : u"400"_s);
    });
    return label;
}

// A full-width action on a tint of its colour.
QPushButton* actionButton(const QString& objectName, char32_t icon, const QString& text, Field color) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setMinimumHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    // The icon is set in here too, since its colour is baked into the picture and a style sheet
    // can't change it. Each run of the function thus renews the icon and the style with the same
    // palette.
    followPalette(button, [button, icon, color](const AppColorsData& c) {
        button->setIcon(materialQIcon(icon, c.*color, 20));
        return u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
               u" font-weight: 700; text-align: left; padding: 10px 14px; }"
               u" QPushButton:hover { background: %4; }"_s.arg(
                   cssColor(withAlpha(c.*color, 0.10)), cssColor(c.*color),
                   cssColor(withAlpha(c.*color, 0.30)), cssColor(withAlpha(c.*color, 0.18)));
    });
    return button;
}

QFrame* card() {
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    return frame;
}

// The sheet of the five loss reasons; closes with the chosen reason's name.
class MotifPerteSheet : public SheetScaffold {
public:
    // Each row closes the sheet with the reason's stored name, not its label, because
    // _marquerPerdu() converts that name back into the enum. A sheet dismissed without a choice
    // yields an invalid result.
    MotifPerteSheet() : SheetScaffold(u"Motif de la perte"_s) {
        setObjectName(u"motifPerte"_s);
        for (const auto& [motif, label] : motifPerteLabels()) {
            auto* row = new QPushButton(label);
            row->setObjectName(u"motif"_s);
            row->setProperty("motif", prospect_model::motifPerteName(motif));
            setStyleProperty(row, "variant", u"text"_s);
            row->setProperty("textAlign", u"left"_s);
            column()->addWidget(row);
            connect(row, &QPushButton::clicked, this,
                    [this, name = prospect_model::motifPerteName(motif)] { close(name); });
        }
    }
};

} // namespace

// The two tool buttons are created with the app bar as an argument, so m_appBar must be declared
// before them in the class. The page starts without a title; _show sets it once the prospect is
// found.
ProspectDetailScreen::ProspectDetailScreen(QString id, QWidget* parent)
    : QWidget(parent), m_id(std::move(id)), m_appBar(new AppBar(QString(), this)),
      m_edit(iconToolButton(crm_icons::edit, u"Modifier"_s, u"modifier"_s, m_appBar)),
      m_delete(iconToolButton(crm_icons::delete_, u"Supprimer"_s, u"supprimer"_s, m_appBar)),
      m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_appBar);
    setStyleProperty(m_delete, "danger", true);
    m_appBar->addAction(m_edit);
    m_appBar->addAction(m_delete);
    // Reads m_prospect at the click, not at connection, so the form opens on the latest version.
    // The handler is connected once and outlives each rebuilt body.
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (m_prospect && Navigator::instance())
            Navigator::instance()->push(new ProspectFormScreen(*m_prospect));
    });
    connect(m_delete, &QToolButton::clicked, this, [this] { _confirmDelete(); });
    // Bound after the bar and the layout are ready, as _show changes both. The direct call then
    // draws the value already held, so the page has a body from the start.
    m_prospects.bind(this, prospectsProvider,
                     [this](const AsyncValue<QList<Prospect>>& value) { _show(value); });
    _show(m_prospects.value());
}

// Looks the prospect up by id on each published value. When it isn't in the list, or the value
// isn't displaying data, the page replaces its body with a not-found text and hides the edit and
// delete buttons.
void ProspectDetailScreen::_show(const AsyncValue<QList<Prospect>>& value) {
    std::optional<Prospect> found;
    if (value.display() == AsyncDisplay::Data)
        for (const Prospect& p : value.value())
            if (p.id == m_id) {
                found = p;
                break;
            }
    // A change to some other prospect also publishes a new list; skipping the rebuild here keeps
    // this page's widgets and scroll position. The comparison covers each field, so any saved
    // change to this prospect gets past it, if only through updatedAt.
    if (found && m_prospect && *found == *m_prospect && m_body)
        return;
    m_prospect = found;
    if (m_body) {
        // Gone from the page at once; deleted once the event loop runs (a chip
        // of it may be the sender of this change).
        m_body->hide();
        // Removing the parent also takes the widget out of the layout. Nothing owns it from then
        // on, so the deleteLater() below is what frees it.
        m_body->setParent(nullptr);
        m_body->deleteLater();
        m_body = nullptr;
    }
    // The rows recorded for the previous body; build() appends the new ones, so without this they
    // would pile up.
    m_rows.clear();
    m_edit->setVisible(found.has_value());
    m_delete->setVisible(found.has_value());
    if (!found) {
        m_appBar->setTitle(QString());
        setWindowTitle(QString());
        auto* missing = new QWidget;
        auto* layout = new QVBoxLayout(missing);
        QLabel* text = textLabel(u"Prospect introuvable"_s, TextStyle::BodyMuted, missing);
        text->setObjectName(u"introuvable"_s);
        layout->addWidget(text, 0, Qt::AlignCenter);
        m_body = missing;
        m_layout->addWidget(m_body, 1);
        return;
    }
    build(*found);
}

// Expects the old body gone and m_rows empty, as _show leaves them. The reference p is valid only
// during this call, so no connected handler may capture it: handlers take this, a stage or a
// copied id, and read m_prospect when clicked.
void ProspectDetailScreen::build(const Prospect& p) {
    const QString title = p.nom.isEmpty() ? u"Prospect"_s : p.nom;
    m_appBar->setTitle(title);
    setWindowTitle(title);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 32);
    column->setSpacing(12);
    scroll->setWidget(content);

    // Stage selector.
    const EtapeInfo current = etapeInfo(p.etape);
    column->addWidget(smallHeading(u"ÉTAPE"_s));
    auto* stageBox = new QFrame;
    stageBox->setObjectName(u"etapeActuelle"_s);
    stageBox->setProperty("etape", current.name);
    followPalette(stageBox, [color = current.color](const AppColorsData& c) {
        return u"QFrame#etapeActuelle { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            cssColor(withAlpha(c.*color, 0.12)), cssColor(withAlpha(c.*color, 0.40)));
    });
    auto* stageRow = new QHBoxLayout(stageBox);
    stageRow->setContentsMargins(14, 10, 14, 10);
    stageRow->addWidget(new IconLabel(crm_icons::flag, 20, current.color, stageBox));
    QLabel* stageLabel = colouredLabel(current.label, current.color, true);
    stageLabel->setObjectName(u"etapeLabel"_s);
    stageRow->addWidget(stageLabel, 1);
    column->addWidget(stageBox);
    auto* chips = new QWidget;
    auto* chipFlow = new FlowLayout(chips, 8);
    // Only active stages get a chip. On a won or lost prospect none is selected, and a click on
    // one brings the prospect back into the running pipeline.
    for (EtapePipeline etape : etapesActives()) {
        const EtapeInfo info = etapeInfo(etape);
        auto* chip = new QPushButton(info.label, chips);
        chip->setObjectName(u"chip"_s);
        chip->setProperty("etape", info.name);
        const bool selected = etape == p.etape;
        chip->setProperty("selected", selected);
        followPalette(chip, [color = info.color, selected](const AppColorsData& c) {
            return selected ? u"QPushButton { background: %1; color: #ffffff; border: 1px solid %1;"
                              u" border-radius: 14px; padding: 6px 12px; font-weight: 700; }"_s.arg(
                                  cssColor(c.*color))
                            : u"QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                              u" border-radius: 14px; padding: 6px 12px; font-weight: 400; }"_s.arg(
                                  cssColor(c.textMuted), cssColor(c.border));
        });
        // The current stage's chip does nothing when clicked. Saving it again would stamp a new
        // updatedAt and move the prospect to the top of the list without a real change.
        if (!selected)
            connect(chip, &QPushButton::clicked, this, [this, etape] { save({.etape = etape}); });
        chipFlow->addWidget(chip);
    }
    column->addWidget(chips);

    // Information card.
    auto* info = card();
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(16, 12, 16, 12);
    infoColumn->setSpacing(10);
    // Adds one line to the information card and records it in m_rows. The colour doubles as the
    // alert switch: any colour other than textPrimary also tints the icon, which is otherwise
    // muted. It captures local variables by reference, so it must not be kept beyond build().
    const auto row = [&](char32_t icon, const QString& label, const QString& value,
                         Field color = &AppColorsData::textPrimary) {
        const bool alert = color != &AppColorsData::textPrimary;
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new IconLabel(icon, 18, alert ? color : &AppColorsData::textMuted, info));
        line->addWidget(textLabel(label, TextStyle::BodyMuted, info));
        QLabel* shown = colouredLabel(value, color, true);
        shown->setObjectName(u"valeur"_s);
        shown->setProperty("libelle", label);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shown->setWordWrap(true);
        line->addWidget(shown, 1);
        infoColumn->addLayout(line);
        m_rows.append({label, value});
    };
    if (!p.telephone.isEmpty())
        row(crm_icons::phone, u"Téléphone"_s, p.telephone);
    if (!p.email.isEmpty())
        row(crm_icons::email, u"Email"_s, p.email);
    // This line is always present: the event's own name when there is one, otherwise the label of
    // its type.
    row(crm_icons::event, u"Événement"_s,
        p.nomEvenement.isEmpty() ? typeLabel(p.typeEvenement) : p.nomEvenement);
    if (p.espaceNom)
        row(crm_icons::domain, u"Espace"_s, *p.espaceNom);
    if (p.dateSouhaitee)
        row(crm_icons::calendarToday, u"Date souhaitée"_s, frenchDay(*p.dateSouhaitee));
    // As on the board, zero means no estimate and gives no line.
    if (p.budgetEstime > 0)
        row(crm_icons::payments, u"Budget estimé"_s, fcfa(p.budgetEstime));
    row(crm_icons::label, u"Source"_s, sourceLabel(p.source));
    // Red only when the follow-up is due and the prospect is still active. A past date on a won or
    // lost prospect appears in the normal colour.
    if (p.relanceLe)
        row(crm_icons::alarm, u"Relance prévue"_s, frenchDay(*p.relanceLe),
            p.aRelancer() ? &AppColorsData::error : &AppColorsData::textPrimary);
    if (p.motifPerte)
        row(crm_icons::thumbDown, u"Motif de perte"_s, motifPerteLabel(*p.motifPerte), &AppColorsData::error);
    column->addWidget(info);

    if (!p.notes.isEmpty()) {
        auto* notes = card();
        auto* notesColumn = new QVBoxLayout(notes);
        notesColumn->setContentsMargins(16, 12, 16, 12);
        notesColumn->addWidget(smallHeading(u"NOTES"_s));
        QLabel* text = textLabel(p.notes, TextStyle::BodyMedium, notes);
        text->setObjectName(u"notes"_s);
        text->setWordWrap(true);
        notesColumn->addWidget(text);
        column->addWidget(notes);
    }

    // Actions.
    if (!p.telephone.isEmpty()) {
        QPushButton* whatsapp =
            actionButton(u"whatsapp"_s, crm_icons::chat, u"Relancer sur WhatsApp"_s, &AppColorsData::success);
        connect(whatsapp, &QPushButton::clicked, this, &ProspectDetailScreen::_whatsapp);
        column->addWidget(whatsapp);
    }
    // Either the button to create a quote or the one to open it, never both. Once _creerDevis()
    // has saved the link, the rebuild swaps them.
    if (!p.devisId) {
        QPushButton* create =
            actionButton(u"creerDevis"_s, crm_icons::description, u"Créer un devis"_s, &AppColorsData::gold);
        connect(create, &QPushButton::clicked, this, [this] { _creerDevis(); });
        column->addWidget(create);
    } else {
        QPushButton* open =
            actionButton(u"voirDevis"_s, crm_icons::visibility, u"Voir le devis lié"_s, &AppColorsData::gold);
        // Copies the quote's id into the handler, as p no longer exists when the button is
        // clicked.
        connect(open, &QPushButton::clicked, this, [devisId = *p.devisId] {
            routes::open(route::devisDetail, {{u"id"_s, devisId}});
        });
        column->addWidget(open);
    }
    QPushButton* relance = actionButton(u"planifierRelance"_s, crm_icons::schedule,
                                        u"Planifier une relance"_s, &AppColorsData::info);
    connect(relance, &QPushButton::clicked, this, [this] { _planifierRelance(); });
    column->addWidget(relance);
    // A closed prospect has no outcome left to choose; it can be reopened through the stage chips.
    if (p.estActif()) {
        auto* outcome = new QHBoxLayout;
        outcome->setSpacing(10);
        QPushButton* won =
            actionButton(u"gagne"_s, crm_icons::checkCircle, u"Gagné"_s, &AppColorsData::success);
        connect(won, &QPushButton::clicked, this, [this] { _changer(EtapePipeline::gagne); });
        QPushButton* lost = actionButton(u"perdu"_s, crm_icons::cancel, u"Perdu"_s, &AppColorsData::error);
        connect(lost, &QPushButton::clicked, this, [this] { _marquerPerdu(); });
        outcome->addWidget(won);
        outcome->addWidget(lost);
        column->addLayout(outcome);
    }
    // Keeps the content at the top when it is shorter than the window.
    column->addStretch();

    m_body = scroll;
    m_layout->addWidget(m_body, 1);
}

// Stores a changed copy of the current prospect without waiting for the result. m_prospect itself
// isn't touched here: the page changes when the new list arrives in _show, and stays as it is if
// storing fails.
void ProspectDetailScreen::save(const Prospect::Changes& changes) {
    if (!m_prospect)
        return;
    const std::shared_ptr<ProspectsNotifier> notifier = providers().read(prospectsProvider.notifier());
    // The notifier and the prospect are parameters and not captures for a reason. Parameters are
    // moved into the coroutine's own frame, while captures live in the lambda object, a temporary
    // destroyed at the end of this statement, before a suspended coroutine resumes. The shared
    // pointer also keeps the notifier alive until the write is over, even if the page closes.
    [](std::shared_ptr<ProspectsNotifier> n, Prospect changed) -> QCoro::Task<> {
        try {
            co_await n->enregistrer(std::move(changed));
        } catch (...) {
            // The board and this screen keep showing the list as it stands.
        }
    }(notifier, m_prospect->copyWith(changes));
}

// Keeps only the ASCII digits, so spaces, brackets, dashes and the plus sign disappear: "+12 (3)
// 45" becomes "12345". Digits of other scripts are dropped too, and a text without any digit gives
// an empty string.
QString ProspectDetailScreen::_whatsappNumber(const Prospect& prospect) {
    QString digits;
    for (const QChar ch : prospect.telephone)
        if (ch >= u'0' && ch <= u'9')
            digits.append(ch);
    return digits;
}

// The name and the event are typed by the user and may be written right to left; isolating them
// keeps the French words around them in order. With the event "Gala" the text says "votre projet «
// Gala »", without one "votre projet d'événement".
QString ProspectDetailScreen::_whatsappText(const Prospect& prospect) {
    const QString projet = prospect.nomEvenement.isEmpty()
                               ? u"d'événement"_s
                               : u"« "_s + isolated(prospect.nomEvenement) + u" »"_s;
    return u"Bonjour "_s + isolated(prospect.nom) + u", concernant votre projet "_s + projet +
           u", je reviens vers vous."_s;
}

void ProspectDetailScreen::_whatsapp() {
    if (!m_prospect)
        return;
    // Nothing is shown when no application can open the link.
    platform::urlLauncher().openBuiltUrl(
        whatsAppUrl(_whatsappText(*m_prospect), _whatsappNumber(*m_prospect)));
}

// Opens the quote form filled in from the prospect, then links the saved quote to it. Nothing on
// the prospect changes unless the form returns an id.
QCoro::Task<> ProspectDetailScreen::_creerDevis() {
    if (!m_prospect)
        co_return;
    // The page may be closed while the form is open. The pointer becomes null when the page is
    // destroyed, so it must be tested after the co_await before any member is used.
    QPointer<ProspectDetailScreen> self(this);
    const Prospect p = *m_prospect;
    const Devis draft = Devis::nouveau().copyWith({.clientNom = p.nom,
                                                   .clientTel = p.telephone,
                                                   .clientEmail = p.email,
                                                   .espaceId = p.espaceId,
                                                   .espaceNom = p.espaceNom,
                                                   .typeEvenement = p.typeEvenement,
                                                   .nomEvenement = p.nomEvenement});
    routes::Args args{{u"devis"_s, draft.toJson()}};
    const QVariant saved = co_await routes::openForResult(route::devisForm, std::move(args));
    // Stops in three cases: the page is gone, the prospect has vanished from the list meanwhile,
    // or the form gave no id back, which reads as an empty string.
    if (!self || !m_prospect || saved.toString().isEmpty())
        co_return;
    Prospect::Changes changes{.devisId = saved.toString()};
    // Reads the stage afresh, as it may have changed while the form was open. The stage only moves
    // forward: nouveau and contacte become devisEnvoye, while negociation, gagne and perdu keep
    // their place and just gain the link.
    if (m_prospect->etape == EtapePipeline::nouveau || m_prospect->etape == EtapePipeline::contacte)
        changes.etape = EtapePipeline::devisEnvoye;
    save(changes);
}

// Lets the user pick a day and stores it as the follow-up date; closing the picker without a day
// changes nothing.
QCoro::Task<> ProspectDetailScreen::_planifierRelance() {
    Navigator* nav = Navigator::instance();
    if (!m_prospect || !nav)
        co_return;
    QPointer<ProspectDetailScreen> self(this);
    const QDateTime now = app_clock::now();
    const QDate first = now.date();
    // The range runs from today to 1 January two years on: on 15 May 2025 it ends on 1 January
    // 2027. That day is always later than today, as std::clamp needs its lower bound not to exceed
    // the upper one. Without a follow-up date the picker starts 72 hours ahead, here on 18 May.
    const QDate last(now.date().year() + 2, 1, 1);
    // A follow-up date before today opens the picker on today.
    const QDate initial = std::clamp(
        m_prospect->relanceLe ? m_prospect->relanceLe->date() : now.addSecs(72 * 3600).date(), first, last);
    const QVariant day = co_await nav->showDialog(new DatePickerPanel(initial, first, last));
    if (!self || !day.isValid())
        co_return;
    // Midnight local time makes the prospect due from the start of the chosen day, since
    // aRelancer() counts a date equal to now. Picking today therefore turns the follow-up red at
    // once on an active prospect.
    save({.relanceLe = QDateTime(day.toDate(), QTime(0, 0), Qt::LocalTime)});
}

// Sets the stage and drops the follow-up date in a single save, so the list is stored once.
// Winning a prospect also pushes a notification whose route carries the prospect's id.
void ProspectDetailScreen::_changer(EtapePipeline etape) {
    if (!m_prospect)
        return;
    // A copy, because the notification needs the name and id after save(), and a newly published
    // list replaces m_prospect.
    const Prospect p = *m_prospect;
    save({.etape = etape, .clearRelance = true});
    if (etape == EtapePipeline::gagne)
        notification_model::pousserNotif(providers(),
                                         {.titre = u"Prospect gagné 🎉"_s,
                                          .message = isolated(p.nom) + u" est désormais un client. Bravo !"_s,
                                          .type = NotifType::prospect,
                                          .route = u"prospect:"_s + p.id});
}

// Asks for the reason first and saves after, so a dismissed sheet leaves the prospect in its
// stage. Stage, reason and cleared follow-up go into one change and can't be stored halfway.
QCoro::Task<> ProspectDetailScreen::_marquerPerdu() {
    if (!m_prospect)
        co_return;
    QPointer<ProspectDetailScreen> self(this);
    auto* sheet = new MotifPerteSheet;
    const QVariant chosen = co_await sheet->openAsSheet();
    // An invalid result means no reason was chosen. This check has to come before the conversion
    // below, which would read an empty name as autre.
    if (!self || !chosen.isValid())
        co_return;
    save({.etape = EtapePipeline::perdu,
          .motifPerte = prospect_model::motifPerteFrom(chosen.toString()),
          .clearRelance = true});
}

// Deletes after a confirmation. Only the final steps need the page: once confirmed, the deletion
// goes ahead even if the page closes in the meantime.
QCoro::Task<> ProspectDetailScreen::_confirmDelete() {
    if (!m_prospect)
        co_return;
    QPointer<ProspectDetailScreen> self(this);
    // Copied into the coroutine, so the id remains usable if the page is destroyed during the
    // wait.
    const QString id = m_id;
    auto* dialog = new SheetScaffold(u"Supprimer ce prospect ?"_s);
    dialog->setObjectName(u"confirmerSuppression"_s);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    auto* confirm = new QPushButton(u"Supprimer"_s);
    confirm->setObjectName(u"confirmer"_s);
    setStyleProperty(confirm, "variant", u"danger"_s);
    dialog->addAction(confirm);
    // Cancelling closes without a value and confirming closes with true. A cancelled dialog thus
    // answers like a dismissed one, and both read as false below.
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    if (!answer.toBool())
        co_return;
    // Held as a shared pointer so that the notifier lives through the wait, whatever happens to
    // the page.
    const std::shared_ptr<ProspectsNotifier> notifier = providers().read(prospectsProvider.notifier());
    try {
        co_await notifier->supprimer(id);
    } catch (...) {
        // The prospect stays; the user is told why.
        if (self)
            showSnackBar(failureLine(u"Erreur"_s, std::current_exception()), SnackKind::Error);
        co_return;
    }
    // Reached only after a successful deletion. The page is tested again, because it may have been
    // closed while the list was being stored.
    if (self && Navigator::instance())
        Navigator::instance()->close(self);
}
