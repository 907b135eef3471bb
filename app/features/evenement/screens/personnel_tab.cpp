/*
 * Shows the staff of one reservation as counters and painted cards, with sheets to add, invite,
 * inspect and remove members. Data comes in through follow, whose binding hands each new state to
 * _show, and _show refills the counters and the list. Changes go the other way: a sheet calls back
 * into the tab, which writes through changeAndReload rather than editing the list itself. The
 * sheets can outlive the tab, so their callbacks hold it through a QPointer.
 */
#include "features/evenement/screens/personnel_tab.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/event_lists.h"
#include "features/evenement/screens/event_card_parts.h"
#include "features/evenement/screens/inviter_membre_sheet.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

// The fonts and heights of a card, worked out once for both size and paint so that the space
// reserved matches what is drawn. The fonts must be declared before the heights: members are
// initialised in that order, and the heights measure the fonts.
struct CardMetrics {
    QFont name, chip;
    int nameHeight, chipHeight;
    static constexpr int kGap = 6;
    explicit CardMetrics(const QFont& base)
        : name(RowCanvas::font(base, 15, QFont::Bold)), chip(RowCanvas::font(base, 12, QFont::DemiBold)),
          nameHeight(QFontMetrics(name).height()), chipHeight(QFontMetrics(chip).height() + 6) {}
    // The taller of the tile and the text block decides. With a name of 18 and a chip text of 15,
    // the block is 18 + 6 + (15 + 6) = 45, so a tile of 40 would not count and the card is 45 plus
    // the padding above and below.
    int height() const {
        return 2 * event_card_parts::kPad + std::max(event_card_parts::kTile, nameHeight + kGap + chipHeight);
    }
};

// The colour is a pointer to a palette member, not a colour, so it is looked up in the palette in
// use when the card is painted.
struct Status {
    char32_t icon;
    QString text;
    QColor AppColorsData::*colour;
};

// The order of the tests is the rule: the latest fact wins. A member planned for 08:05, arrived at
// 08:00 and gone at 18:00 reads "Parti à 18:00". The planned time is already text, while the real
// times are formatted by hourOf.
Status statusOf(const PersonnelMembre& m) {
    if (m.departReelle)
        return {event_icons::logout, u"Parti à "_s + event_lists::hourOf(*m.departReelle),
                &AppColorsData::textMuted};
    if (m.arriveeReelle)
        return {event_icons::checkCircle, u"Présent depuis "_s + event_lists::hourOf(*m.arriveeReelle),
                &AppColorsData::success};
    if (m.heureArriveePrev)
        return {event_icons::pending, u"Attendu à "_s + *m.heureArriveePrev, &AppColorsData::textMuted};
    return {event_icons::pending, u"Non pointé"_s, &AppColorsData::textMuted};
}

} // namespace

// Takes its text from the same function as paint, so the two can't disagree.
QString _PersonnelCard::statusText(const PersonnelMembre& membre) {
    return statusOf(membre).text;
}

// The width is fixed and the height follows the font. paint measures with the view's font, so that
// font has to be the one given here.
QSize _PersonnelCard::size(const QFont& font) const {
    return {300, CardMetrics(font).height()};
}

void _PersonnelCard::paint(RowCanvas& canvas, const PersonnelMembre& m) const {
    const CardMetrics metrics(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const QColor roleColour = RolePermissions::colorOf(m.poste);
    const event_card_parts::Frame f =
        event_card_parts::paintFrame(canvas, event_icons::person, roleColour, 0.15, event_icons::qrCode, 24);
    // Centres the name and chip together within the frame. An inner height of 60 and a block of 45
    // leave 15, so the block starts 7 below the inner top, by integer division.
    const int top = f.inner.top() +
                    (f.inner.height() - (metrics.nameHeight + CardMetrics::kGap + metrics.chipHeight)) / 2;
    canvas.text("nom", QRect(f.textLeft, top, f.textWidth, metrics.nameHeight), m.nomComplet(), metrics.name,
                c.textPrimary);
    const Status status = statusOf(m);
    // The chip starts one gap below the name, from the same top, which keeps the pair together as
    // one centred block.
    event_card_parts::paintChipAndStatus(canvas, "role", f.textLeft,
                                         top + metrics.nameHeight + CardMetrics::kGap, f.textWidth,
                                         metrics.chipHeight, metrics.chip, RolePermissions::labelOf(m.poste),
                                         roleColour, 0.12, status.icon, status.text, c.*status.colour);
}

// Builds the fixed parts once. The counters box stays empty here, and the empty notice and the
// list both sit in the column; _show decides which of them is seen.
PersonnelTab::PersonnelTab(const QString& reservationId, const QJsonObject& record, QWidget* parent)
    : EventTab(reservationId, record, parent), m_counters(new QFrame),
      m_list(new PersonnelList(std::make_unique<_PersonnelCard>(), u"membres"_s)), m_empty(new QWidget) {
    QVBoxLayout* column = states()->column();

    // The cast is sound because the initialiser above creates a QFrame; the member is merely
    // declared as a plain widget.
    auto* counters = static_cast<QFrame*>(m_counters);
    counters->setObjectName(u"compteurs"_s);
    counters->setProperty("card", u"true"_s);
    // A layout made with a widget as parent installs itself there. _show gets it back through
    // m_counters->layout().
    new QHBoxLayout(counters);
    column->addWidget(counters);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton* add =
        outlinedButton(event_icons::personAdd, u"Ajouter"_s, u"ajouter"_s, role(&AppColorsData::gold));
    QPushButton* invite =
        outlinedButton(event_icons::send, u"Inviter"_s, u"inviter"_s, role(&AppColorsData::info));
    buttons->addWidget(add, 1);
    buttons->addWidget(invite, 1);
    column->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &PersonnelTab::_showAdd);
    connect(invite, &QPushButton::clicked, this, &PersonnelTab::_inviterMembre);

    QVBoxLayout* empty = emptyColumn(m_empty, u"aucunMembre"_s, event_icons::group);
    QLabel* title = textLabel(u"Aucun membre assigné"_s, TextStyle::TitleMedium);
    title->setAlignment(Qt::AlignCenter);
    QLabel* hint =
        textLabel(u"Ajoutez du personnel pour générer leurs QR de pointage."_s, TextStyle::BodyMuted);
    hint->setAlignment(Qt::AlignCenter);
    empty->addWidget(title);
    empty->addWidget(hint);
    column->addWidget(m_empty);
    column->addWidget(m_list);
    column->addStretch(1);
    // The record is looked up at the click, so it comes from the records last set in the list and
    // not from those present when the tab was built.
    connect(m_list, &ListView::rowActivated, this, [this](int row) { _showDetail(m_list->record(row)); });
}

// Ties the tab to the provider through m_binding; from then on _show receives its states.
void PersonnelTab::follow() {
    followList(m_binding, personnelProvider,
               [this](const AsyncValue<QList<PersonnelMembre>>& value) { _show(value); });
}

// Turns one provider state into what the tab displays. value.value() is read after showState has
// agreed, as a state may come without a list.
void PersonnelTab::_show(const AsyncValue<QList<PersonnelMembre>>& value) {
    if (!showState(value))
        return;
    const QList<PersonnelMembre>& list = value.value();
    int presents = 0, partis = 0;
    // Each comparison adds 1 or 0. The expected members are the rest: with 10 in all, 4 present
    // and 3 gone, m_counts is {10, 4, 3, 3}. Someone without a planned time also counts as
    // expected.
    for (const PersonnelMembre& m : list) {
        presents += m.presence() == PersonnelMembre::Presence::present;
        partis += m.presence() == PersonnelMembre::Presence::parti;
    }
    const int total = int(list.size());
    m_counts = {total, presents, partis, total - presents - partis};
    QLayout* row = m_counters->layout();
    // The figures are made anew for each state, so the old ones are removed first; otherwise every
    // reload would add four more.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList labels{u"Total"_s, u"Présents"_s, u"Partis"_s, u"Attendus"_s};
    const QStringList names{u"total"_s, u"presents"_s, u"partis"_s, u"attendus"_s};
    const QList<Tint> tints{role(&AppColorsData::gold), role(&AppColorsData::success),
                            role(&AppColorsData::textMuted), role(&AppColorsData::info)};
    // m_counts, labels, tints and names are parallel lists. A new figure needs an entry at the
    // same place in all of them, and the loop bound raised.
    for (int i = 0; i < 4; ++i)
        row->addWidget(statFigure(QString::number(m_counts[i]), labels[i], tints[i], names[i]));
    // An empty list hides both the counters and the cards and shows the notice instead. The
    // records are set even then, which clears cards left from an earlier state.
    m_counters->setVisible(!list.isEmpty());
    m_empty->setVisible(list.isEmpty());
    m_list->setVisible(!list.isEmpty());
    m_list->model().setRecords(list);
    states()->showContent();
}

// isHidden tells whether the box itself was hidden. isVisible would also be false while the whole
// tab is off screen, and the counters would then seem empty. Before the first list arrives,
// m_counts is empty too.
QList<int> PersonnelTab::counters() const {
    return m_counters->isHidden() ? QList<int>() : m_counts;
}

// The member is not put into the list here. The card appears when the provider's new state comes
// back through _show.
void PersonnelTab::_addMembre(const PersonnelMembre& membre) {
    const QString id = reservationId();
    changeAndReload(personnelProvider(id), [&] { personnel_tab::ajouterMembre(id, membre); });
}

// Removal goes by id alone, so a copy of the member taken before a reload still names the right
// one.
void PersonnelTab::_removeMembre(const PersonnelMembre& membre) {
    const QString id = reservationId();
    changeAndReload(personnelProvider(id), [&] { personnel_tab::retirerMembre(id, membre.id); });
}

// The sheet keeps the callback and may be submitted after the tab is gone; the QPointer then turns
// the call into nothing.
void PersonnelTab::_showAdd() {
    QPointer<PersonnelTab> self(this);
    auto* sheet = new _AddPersonnelSheet(reservationId(), [self](const PersonnelMembre& m) {
        if (self)
            self->_addMembre(m);
    });
    // Nothing waits for the sheet here: the function returns once openAsSheet suspends. The
    // pointer is a parameter so that it lives in the coroutine's frame.
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

// The space's id and name are read from the record at opening. No callback is passed, because the
// invitation sheet reports nothing back to this tab.
void PersonnelTab::_inviterMembre() {
    auto* sheet = new _InviterMembreSheet(espaceIdOf(record()), espaceNomOf(record()));
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

void PersonnelTab::_showDetail(const PersonnelMembre& membre) {
    QPointer<PersonnelTab> self(this);
    // The callback must close a sheet that doesn't exist yet when the callback is made. Both share
    // this holder, which is filled right after construction. The QPointer inside doesn't own the
    // sheet, so there is no ownership cycle.
    auto shown = std::make_shared<QPointer<_PersonnelDetailSheet>>();
    // The member is captured by value, since the reference given to this method may be gone when
    // the user confirms the removal.
    auto* sheet = new _PersonnelDetailSheet(membre, [self, shown, membre] {
        if (*shown)
            (*shown)->close();
        if (self)
            self->_removeMembre(membre);
    });
    *shown = sheet;
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

// Builds the form. The double ampersand in the button's text shows as a single one, as Qt reads a
// lone ampersand as a shortcut mark.
_AddPersonnelSheet::_AddPersonnelSheet(QString reservationId, Save save, QWidget* parent)
    : SheetScaffold(u"Ajouter un membre"_s, parent), m_reservationId(std::move(reservationId)),
      m_save(std::move(save)), m_prenom(new QLineEdit), m_nom(new QLineEdit), m_telephone(new QLineEdit),
      m_arrivee(new QLineEdit), m_depart(new QLineEdit),
      m_submit(
          new QPushButton(materialQIcon(event_icons::qrCode, Qt::white, 20), u"Ajouter && générer QR"_s)) {
    QVBoxLayout* body = scrollingColumn(column());
    setObjectName(u"ajoutMembre"_s);
    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    names->addWidget(iconField(m_prenom, u"prenom"_s, u"Prénom"_s, event_icons::person), 1);
    names->addWidget(iconField(m_nom, u"nom"_s, u"Nom *"_s, event_icons::person), 1);
    body->addLayout(names);
    // The field around the phone edit is kept because _submit asks it to validate the number.
    m_telephoneField = phoneField(m_telephone, u"telephone"_s, u"Téléphone"_s);
    body->addWidget(m_telephoneField);

    body->addWidget(textLabel(u"Poste"_s, TextStyle::TitleSmall));
    const QList<RolePersonnel>& roles = RolePermissions::all();
    // Chips are made in the order of RolePermissions::all(), which choose passes along with
    // m_chips. The click handler fetches the list again, because it runs after the local reference
    // has gone out of scope.
    body->addWidget(chipFlow(
        roles.size(),
        [&roles](qsizetype i) {
            auto* chip =
                new Chip(RolePermissions::labelOf(roles[i]), fixed(RolePermissions::colorOf(roles[i])));
            chip->setObjectName(u"poste_"_s + RolePermissions::nameOf(roles[i]));
            return chip;
        },
        [this](qsizetype i) { choose(RolePermissions::all()[i]); }, m_chips));
    // Must follow the creation of the chips, so that the default role appears checked.
    choose(m_poste);

    auto* times = new QHBoxLayout;
    times->setSpacing(12);
    for (auto [edit, name, caption] : {std::tuple{m_arrivee, u"arriveePrevue"_s, u"Arrivée prévue"_s},
                                       std::tuple{m_depart, u"departPrevu"_s, u"Départ prévu"_s}}) {
        iconField(edit, name, caption + u" (HH:mm)"_s, event_icons::schedule);
        // Typing is barred so that the time comes from the picker. A read-only edit still receives
        // mouse events, and the event filter uses them to open it.
        edit->setReadOnly(true);
        // Besides being a hint, the tooltip carries the caption that _pickTime hands to the
        // picker. Changing it changes the picker's caption too.
        edit->setToolTip(caption);
        edit->installEventFilter(this);
        times->addWidget(edit, 1);
    }
    body->addLayout(times);

    addSubmit(body, m_submit, u"ajouterMembre"_s, m_nom);
    connect(m_submit, &QPushButton::clicked, this, &_AddPersonnelSheet::_submit);
}

void _AddPersonnelSheet::choose(RolePersonnel r) {
    m_poste = r;
    checkChosen(m_chips, RolePermissions::all(), r);
}

// Opens the picker on release over either time field, then passes the event on, so the field still
// handles it. The comparison with the two members is what makes the cast to QLineEdit valid.
bool _AddPersonnelSheet::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_arrivee || watched == m_depart) && event->type() == QEvent::MouseButtonRelease)
        _pickTime(static_cast<QLineEdit*>(watched));
    return SheetScaffold::eventFilter(watched, event);
}

void _AddPersonnelSheet::_pickTime(QLineEdit* field) {
    pickTimeInto(field, field->toolTip());
}

// Checks the form, builds the member, hands it to the callback and closes. A refused form stays
// open with its content.
void _AddPersonnelSheet::_submit() {
    const QString nom = m_nom->text().trimmed();
    // The name is tested first, so with an empty name the phone check doesn't run. A name of
    // spaces counts as empty because it was trimmed.
    if (nom.isEmpty() || !m_telephoneField->validate()) // a refused number is said under it
        return;
    // nouveauMembre supplies the base record for this reservation. The form sets six fields on it,
    // and the others keep the values they had from there.
    PersonnelMembre m = personnel_tab::nouveauMembre(m_reservationId);
    m.nom = nom;
    m.prenom = m_prenom->text().trimmed();
    m.telephone = optionalText(m_telephone->text());
    m.poste = m_poste;
    m.heureArriveePrev = optionalText(m_arrivee->text());
    m.heureDepartPrev = optionalText(m_depart->text());
    // Called without a test, so the sheet must be built with a real callback. It gets the member
    // by reference to a local, and has to copy what it keeps beyond the call.
    m_save(m);
    close();
}

namespace {

// The row's object name contains its label, as in "ligne_Départ réel", while the value has the
// same name in every row. A value is therefore found through its row. The label takes the spare
// width and pushes the value to the right.
QWidget* timeRow(char32_t icon, const QString& label, const QString& value, Tint tint) {
    auto* row = new QWidget;
    row->setObjectName(u"ligne_"_s + label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(new IconLabel(icon, 16, &AppColorsData::textMuted));
    layout->addWidget(colourLabel(label, role(&AppColorsData::textMuted), 13), 1);
    QLabel* v = colourLabel(value, std::move(tint), 14, true);
    v->setObjectName(u"valeur"_s);
    layout->addWidget(v);
    return row;
}

} // namespace

// Works on its own copy of the member, so the sheet shows the state at opening and does not follow
// later reloads.
_PersonnelDetailSheet::_PersonnelDetailSheet(const PersonnelMembre& membre, std::function<void()> remove,
                                             QWidget* parent)
    : SheetScaffold(QString(), parent), m_membre(membre), m_remove(std::move(remove)) {
    QVBoxLayout* body = scrollingColumn(column());
    setObjectName(u"detailMembre"_s);
    const QColor roleColour = RolePermissions::colorOf(membre.poste);
    QVBoxLayout* head = detailHeader(body, roleColour, 0, RolePermissions::labelOf(membre.poste),
                                     membre.nomComplet(), u"nomComplet"_s);
    if (membre.telephone) {
        QLabel* phone = colourLabel(*membre.telephone, fixed(Qt::white), 13);
        phone->setObjectName(u"telephone"_s);
        phone->setAlignment(Qt::AlignCenter);
        head->addWidget(phone);
    }

    body->addWidget(new QrView(membre.codeQr, 200), 0, Qt::AlignHCenter);
    QLabel* code = colourLabel(membre.codeQr, role(&AppColorsData::textMuted), 10);
    code->setObjectName(u"code"_s);
    code->setAlignment(Qt::AlignCenter);
    // The QR code above is given the full text; the label alone is cut, at 320 pixels. The width
    // is measured with the label's own font, so the text can be set only once the label exists.
    code->setText(QFontMetrics(code->font()).elidedText(membre.codeQr, Qt::ElideRight, 320));
    body->addWidget(code);

    auto* times = new QFrame;
    times->setObjectName(u"pointage"_s);
    times->setProperty("card", u"true"_s);
    auto* timesColumn = new QVBoxLayout(times);
    // The planned arrival has a row in any case, with a dash when there is none. The three other
    // times get a row only if they are set, which also guards their dereferencing.
    timesColumn->addWidget(timeRow(event_icons::schedule, u"Arrivée prévue"_s,
                                   membre.heureArriveePrev.value_or(u"—"_s),
                                   role(&AppColorsData::textPrimary)));
    if (membre.arriveeReelle)
        timesColumn->addWidget(timeRow(event_icons::checkCircle, u"Arrivée réelle"_s,
                                       event_lists::hourOf(*membre.arriveeReelle),
                                       role(&AppColorsData::success)));
    if (membre.heureDepartPrev)
        timesColumn->addWidget(timeRow(event_icons::schedule, u"Départ prévu"_s, *membre.heureDepartPrev,
                                       role(&AppColorsData::textPrimary)));
    if (membre.departReelle)
        timesColumn->addWidget(timeRow(event_icons::logout, u"Départ réel"_s,
                                       event_lists::hourOf(*membre.departReelle),
                                       role(&AppColorsData::textPrimary)));
    body->addWidget(times);

    auto* tasks = new TintedBox(fixed(roleColour), 0.08, 0.30);
    tasks->setObjectName(u"permissions"_s);
    auto* tasksColumn = new QVBoxLayout(tasks);
    tasksColumn->setContentsMargins(14, 12, 14, 12);
    tasksColumn->addWidget(colourLabel(u"Permissions du rôle"_s, fixed(roleColour), 14, true));
    // One line for each permission of the role. The line layouts are made without a parent and are
    // taken over by addLayout.
    for (const QString& task : RolePermissions::permissionsOf(membre.poste)) {
        auto* line = new QHBoxLayout;
        line->addWidget(new IconLabel(event_icons::check, 16, roleColour));
        line->addWidget(textLabel(task, TextStyle::BodyMedium), 1);
        tasksColumn->addLayout(line);
    }
    body->addWidget(tasks);

    QPushButton* removal = outlinedButton(event_icons::personRemove, u"Retirer du personnel"_s, u"retirer"_s,
                                          role(&AppColorsData::error));
    body->addWidget(removal);
    // The click leads to the confirmation, and m_remove runs from there after a yes.
    connect(removal, &QPushButton::clicked, this, &_PersonnelDetailSheet::_confirmSupprimer);
}

// Asks first, then removes. The name is passed by value, so the question doesn't depend on the
// sheet staying alive while the dialog is open.
void _PersonnelDetailSheet::_confirmSupprimer() {
    [](QPointer<_PersonnelDetailSheet> self, QString name) -> QCoro::Task<> {
        const bool yes =
            co_await confirm(u"Retirer ce membre ?"_s,
                             isolated(name) + u" sera retiré de la liste du personnel."_s, u"Retirer"_s);
        // The sheet is tested before m_remove is read from it, as it may have gone during the
        // question. The call comes last because the tab's callback closes this sheet.
        if (yes && self && self->m_remove)
            self->m_remove();
    }(this, m_membre.nomComplet());
}
