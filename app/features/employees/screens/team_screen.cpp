/*
 * Shows the team as a list fed by equipeProvider, and lets the user invite someone, send a code
 * again, change a role or remove a member. The provider is the one source of what is shown:
 * showTeam turns its value into one of four pages, and a write never edits the rows but has the
 * provider read again. A click is remembered by TeamList and compared with the rectangles recorded
 * for TeamRowPainter's named parts, so both must use the same names. The coroutines that wait on a
 * sheet or the backend hold a QPointer to the screen and test it before touching the screen again.
 */
#include "features/employees/screens/team_screen.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/format/bidi_text.h"
#include "core/models/team_providers.h"
#include "features/employees/team_invite.h"
#include "platform/visible_text.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/read_again.h"
#include "ui/kit/submitter.h"
#include "ui/list/row_canvas.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

// Material icons.
constexpr char32_t kRefresh = 0xe5d5;
constexpr char32_t kPersonAdd = 0xe7fe;
constexpr char32_t kCloudOff = 0xe2c1;
constexpr char32_t kPeople = 0xe7fb;
constexpr char32_t kMoreVert = 0xe5d4;
constexpr char32_t kEdit = 0xe3c9;
constexpr char32_t kSend = 0xe163;
constexpr char32_t kPersonRemove = 0xef66;
constexpr char32_t kSchedule = 0xe8b5;
constexpr char32_t kClose = 0xe5cd;
constexpr char32_t kChat = 0xe0b7;
constexpr char32_t kCheck = 0xe5ca;

const QColor kWhatsAppGreen = QColor::fromRgba(0xFF25D366);

// A QPointer turns null when its page is destroyed, so a coroutine can ask this after a wait
// without holding a dangling pointer.
bool isOpen(const QPointer<QWidget>& page) {
    return Submitter::isOpen(page);
}

// "Échec : " and the failure's text (failureLine).
QString echec(std::exception_ptr error) {
    FailureTexts texts;
    texts.network = QStringLiteral("connexion impossible, vérifiez votre réseau");
    return failureLine(QStringLiteral("Échec"), error, texts);
}

// The colour is a copy, so the caller's theme colour keeps its own alpha. The new alpha, from 0
// (clear) to 1 (opaque), replaces the old one rather than multiplying it.
QColor tint(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// A yes-or-no question in a dialog; dismissing it counts as no.
QCoro::Task<bool> confirmRemoval(QString name) {
    auto* dialog = new SheetScaffold(team_invite::titreRetrait(name));
    dialog->setObjectName(QStringLiteral("retirerDialog"));
    dialog->column()->addWidget(textLabel(QStringLiteral("Ce membre n'aura plus accès à votre espace."),
                                          TextStyle::BodyMedium, dialog));
    QPushButton* no = dialog->addAction(QStringLiteral("Annuler"));
    no->setObjectName(QStringLiteral("annuler"));
    QObject::connect(no, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QPushButton* yes = dialog->addAction(QStringLiteral("Retirer"), QStringLiteral("danger"));
    yes->setObjectName(QStringLiteral("retirer"));
    QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    // An invalid QVariant converts to false, which is how a dismissal ends up as a no; only the
    // "Retirer" button closes with true.
    const QVariant answer = co_await dialog->openAsDialog();
    co_return answer.toBool();
}

// A centred message of the page: icon, title, text and a button.
QWidget* stateView(const QString& objectName, char32_t icon, int iconSize, const QString& title,
                   const QString& text, QPushButton* action) {
    auto* view = new QWidget;
    view->setObjectName(objectName);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(new IconLabel(icon, iconSize, &AppColorsData::textMuted, view), 0, Qt::AlignHCenter);
    QLabel* heading = plainLabel(title, view);
    heading->setProperty("teamStateTitle", true);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel* body = textLabel(text, TextStyle::BodySmall, view);
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(body);
    // The callers make the button without a parent; from here the view owns it and deletes it.
    action->setParent(view);
    column->addWidget(action, 0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

// Fonts and sizes shared by size() and paint(), so that the height the list reserves matches what
// is drawn. The fonts derive from the view's own font. A pending row uses smaller fonts of its own
// but has to fit the same height.
struct RowMetrics {
    QFont name, meta, small, button;
    static constexpr int kPadX = 12, kAvatar = 44, kButton = 40;
    explicit RowMetrics(const QFont& base)
        : name(RowCanvas::font(base, 14, QFont::Bold)), meta(RowCanvas::font(base, 12, QFont::Normal)),
          small(RowCanvas::font(base, 10, QFont::Bold)), button(RowCanvas::font(base, 12, QFont::Bold)) {}
    int height() const {
        // The taller of the avatar and the three text lines decides, plus 20 of padding. With
        // lines of 17, 15 and 12 pixels the text needs 48 with its gaps, more than the avatar's
        // 44, so the row is 68 high.
        return 20 + std::max(kAvatar, QFontMetrics(name).height() + QFontMetrics(meta).height() +
                                          QFontMetrics(small).height() + 4);
    }
};

} // namespace

// ---- TeamRowPainter

QSize TeamRowPainter::size(const QFont& font) const {
    // No record is passed in, so joined and pending members get the same height, whichever of the
    // two layouts is drawn.
    return {300, RowMetrics(font).height()};
}

// Draws one of two layouts. The names given to the texts and icons matter beyond drawing:
// buttonHit looks up "menu", "renvoyer" and "retirer" among the recorded parts, so a name changed
// here alone makes that button stop answering.
void TeamRowPainter::paint(RowCanvas& canvas, const EquipeMembre& membre) const {
    const RowMetrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const QRect box = canvas.rect();
    const bool focused = canvas.state().focused;
    const int nameHeight = QFontMetrics(m.name).height();
    const int metaHeight = QFontMetrics(m.meta).height();
    const QString nom = RowCanvas::oneLine(membre.nom);

    // estActif() and actif answer different questions: the first chooses between the joined and
    // the pending layout, the second only greys a joined member whose account is switched off and
    // adds the pill.
    if (membre.estActif()) {
        const QColor colour = membre.actif ? c.gold : c.textMuted;
        canvas.panel(box, 14, c.card, focused ? c.gold : membre.actif ? c.border : tint(c.error, 0.3));
        const QRect avatar(box.left() + RowMetrics::kPadX, box.center().y() - RowMetrics::kAvatar / 2,
                           RowMetrics::kAvatar, RowMetrics::kAvatar);
        canvas.panel(avatar, RowMetrics::kAvatar / 2.0, tint(colour, 0.12));
        canvas.text("initiale", avatar, initialOf(nom),
                    RowCanvas::font(canvas.view().font(), 18, QFont::Bold), colour, Qt::AlignCenter);
        const QRect menu(box.right() - 6 - RowMetrics::kButton, box.center().y() - RowMetrics::kButton / 2,
                         RowMetrics::kButton, RowMetrics::kButton);
        canvas.icon("menu", menu, kMoreVert, 22, c.textMuted);
        // QRect::right() is the last pixel inside, left + width - 1. In a row starting at 0 the
        // avatar covers 12 to 55, so 13 more gives 68 and leaves a gap of 12 pixels.
        const int x = avatar.right() + 13;
        // In a row 300 wide the menu button starts at 299 - 6 - 40 = 253, which leaves 253 - 8 -
        // 68 = 177 pixels for the texts.
        const int width = menu.left() - 8 - x;
        const int top = box.center().y() - (nameHeight + 2 + metaHeight) / 2;
        canvas.text("nom", QRect(x, top, width, nameHeight), nom, m.name,
                    membre.actif ? c.textPrimary : c.textMuted);
        const QRect roleLine(x, top + nameHeight + 2, width, metaHeight);
        const QRect role =
            canvas.text("role", roleLine, employee_role::display(membre.role), m.meta, c.textMuted);
        if (!membre.actif) {
            const QString off = QStringLiteral("Désactivé");
            const int w = RowCanvas::textWidth(m.small, off) + 14;
            // Placed after the rectangle that text() returned for the role, not after roleLine,
            // whose right edge would leave no room. The width is cut to what the line has left:
            // with the role ending at 200 and the line at 244, a pill wanting 70 gets 36.
            const QRect pill(role.right() + 8, roleLine.top(),
                             std::min(w, roleLine.right() - role.right() - 8), roleLine.height());
            canvas.panel(pill, 8, tint(c.error, 0.1));
            canvas.text("desactive", pill, off, m.small, c.error, Qt::AlignCenter);
        }
        return;
    }

    canvas.panel(box, 12, tint(c.warning, 0.06), focused ? c.gold : tint(c.warning, 0.3));
    const QRect clock(box.left() + RowMetrics::kPadX, box.top() + 12, 20, 20);
    canvas.icon("horloge", clock, kSchedule, 18, c.warning);
    // The close button takes the place the menu button has in a joined row, and the resend text
    // sits directly to its left, with 8 pixels spare on each side of its word.
    const QRect close(box.right() - 6 - RowMetrics::kButton, box.center().y() - RowMetrics::kButton / 2,
                      RowMetrics::kButton, RowMetrics::kButton);
    canvas.icon("retirer", close, kClose, 20, c.textMuted);
    const QString again = QStringLiteral("Renvoyer");
    const int againWidth = RowCanvas::textWidth(m.button, again) + 16;
    const QRect resend(close.left() - againWidth, close.top(), againWidth, close.height());
    canvas.text("renvoyer", resend, again, m.button, kWhatsAppGreen, Qt::AlignCenter);
    const int x = clock.right() + 11;
    const int width = resend.left() - 8 - x;
    const QFont nameFont = RowCanvas::font(canvas.view().font(), 13, QFont::Bold);
    const QFont metaFont = RowCanvas::font(canvas.view().font(), 11, QFont::Normal);
    const QFont waitFont = RowCanvas::font(canvas.view().font(), 10, QFont::Normal);
    const int h1 = QFontMetrics(nameFont).height();
    const int h2 = QFontMetrics(metaFont).height();
    const int h3 = QFontMetrics(waitFont).height();
    // The 4 stands for two gaps of 2 between the three lines. With heights of 16, 14 and 12 the
    // block is 46 high and its lines start at 0, 18 and 34 from top.
    const int top = box.center().y() - (h1 + h2 + h3 + 4) / 2;
    canvas.text("nom", QRect(x, top, width, h1), nom, nameFont, c.textPrimary);
    canvas.text("code", QRect(x, top + h1 + 2, width, h2),
                employee_role::label(membre.role) + QStringLiteral(" · Code : ") +
                    RowCanvas::oneLine(membre.code),
                metaFont, c.textMuted);
    canvas.text("attente", QRect(x, top + h1 + h2 + 4, width, h3), QStringLiteral("N'a pas encore rejoint"),
                waitFont, c.warning);
}

// ---- TeamList

TeamList::TeamList(QWidget* parent) : RecordList<EquipeMembre>(std::make_unique<TeamRowPainter>(), parent) {}

void TeamList::mouseReleaseEvent(QMouseEvent* event) {
    // Stored before the base class handles the release, because an activation raised in there runs
    // activated(), which asks buttonHit about this very point.
    m_click = event->position().toPoint();
    RecordList<EquipeMembre>::mouseReleaseEvent(event);
}

void TeamList::keyPressEvent(QKeyEvent* event) {
    // Forgets the last click, so that a row activated from the keyboard opens its menu instead of
    // repeating the button the mouse last hit.
    m_click.reset();
    RecordList<EquipeMembre>::keyPressEvent(event);
}

// Gives the name of the drawn button under the last click, or an empty string when there was no
// click or it fell elsewhere on the row. The click is compared with the recorded rectangles as
// they are, so both must be in the same coordinates.
QString TeamList::buttonHit(int row) const {
    if (!m_click)
        return {};
    const RowCanvas::Recording drawn = paintedRow(row);
    // The order settles a tie: where the widened areas of the two neighbours overlap, "renvoyer"
    // is found first, so a doubtful click sends the code again rather than starting a removal.
    for (const char* name : {"menu", "renvoyer", "retirer"}) {
        const auto it = drawn.constFind(QLatin1String(name));
        // Four pixels more on each side make a 40 pixel button answer over 48. A part the row did
        // not draw is not in the recording and is passed over.
        if (it != drawn.constEnd() && it->rect.adjusted(-4, -4, 4, 4).contains(*m_click))
            return QLatin1String(name);
    }
    return {};
}

// ---- _InviteSheet

_InviteSheet::_InviteSheet(AfterCreation afterCreation, QWidget* parent)
    : SheetScaffold(QString(), parent), m_afterCreation(std::move(afterCreation)),
      m_name(new QLineEdit(this)), m_phone(iconLineEdit(QStringLiteral("telephoneInvite"), kChat)),
      m_create(new BusyButton(QStringLiteral("Générer le code et envoyer via WhatsApp"), 50, this)) {
    setObjectName(QStringLiteral("_InviteSheet"));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconLabel(kPersonAdd, 22, &AppColorsData::gold, this));
    QLabel* title = plainLabel(QStringLiteral("Inviter un membre"), this);
    title->setProperty("sheetHeading", true);
    heading->addWidget(title, 1);
    column()->addLayout(heading);

    column()->addWidget(textLabel(QStringLiteral("Nom complet"), TextStyle::TitleMedium, this));
    m_name->setObjectName(QStringLiteral("nomInvite"));
    m_name->setAccessibleName(QStringLiteral("Nom complet"));
    m_name->setPlaceholderText(QStringLiteral("Ex: Awa Koné"));
    column()->addWidget(m_name);
    column()->addWidget(textLabel(QStringLiteral("Numéro WhatsApp"), TextStyle::TitleMedium, this));
    // iconLineEdit was given no parent in the initialiser list, so the sheet takes ownership here.
    m_phone->setParent(this);
    m_phone->setAccessibleName(QStringLiteral("Numéro WhatsApp"));
    m_phone->setPlaceholderText(QStringLiteral("Ex: 07 07 00 00 00"));
    // The link keeps the digits alone: what is no number is refused, never sent to other digits.
    acceptPhone(m_phone);
    // Kept as a member because _creer validates through this wrapper, while it reads the text from
    // m_phone itself.
    m_phoneField = new CaptionedField(QString(), m_phone, this);
    column()->addWidget(m_phoneField);
    column()->addWidget(textLabel(QStringLiteral("Le code sera envoyé directement à ce numéro sur WhatsApp."),
                                  TextStyle::BodySmall, this));
    column()->addWidget(textLabel(QStringLiteral("Poste / rôle"), TextStyle::TitleMedium, this));
    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(chips, 8);
    // The chips are appended in the order of employee_role::all(); selectRole pairs the two by
    // index, so length and order have to stay the same.
    for (EmployeeRole role : employee_role::all()) {
        auto* chip = new QPushButton(employee_role::display(role), chips);
        chip->setObjectName(QStringLiteral("role_") + employee_role::name(role));
        chip->setProperty("roleChip", true);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, role] { selectRole(role); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column()->addWidget(chips);
    m_create->setObjectName(QStringLiteral("genererCode"));
    m_create->setIcon(materialQIcon(kSend, Qt::white, 18));
    m_create->setLook(BusyButton::Look::Leading);
    column()->addWidget(m_create);
    connect(m_create, &QPushButton::clicked, this, [this] { _creer(); });
    // Called once the chips exist, so that the starting role is shown as chosen and not merely
    // stored in m_role.
    selectRole(EmployeeRole::caissier);
}

void _InviteSheet::selectRole(EmployeeRole role) {
    m_role = role;
    const QList<EmployeeRole>& roles = employee_role::all();
    // Sets the chips that are not chosen as well as the one that is. A checkable button toggles
    // itself when clicked, so a second click on the chosen chip would switch it off; setting it
    // again keeps exactly the current role checked.
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(roles[i] == role);
        setStyleProperty(m_chips[i], "selected", roles[i] == role);
    }
}

void _InviteSheet::setBusy(bool busy) {
    // This flag is what turns away a second _creer while the first is still waiting for the
    // backend.
    m_busy = busy;
    m_create->setBusy(busy);
    m_create->setLabel(busy ? QStringLiteral("Création...")
                            : QStringLiteral("Générer le code et envoyer via WhatsApp"),
                       busy ? QIcon() : materialQIcon(kSend, Qt::white, 18));
}

QCoro::Task<> _InviteSheet::_creer() {
    const QString nom = m_name->text().trimmed();
    // The phone field is validated last, so it is checked only once there is a name to send and no
    // request is running.
    if (showsNothing(nom) || m_busy || !m_phoneField->validate())
        co_return;
    setBusy(true);
    // The sheet can be dismissed and destroyed while the request runs; after the co_await only
    // this pointer can tell.
    QPointer<_InviteSheet> self(this);
    const QString phone = m_phone->text().trimmed();
    // An empty field is passed on as nullopt, not as an empty string, so that "no number" stays
    // distinct from a number given.
    std::optional<QString> telephone;
    if (!phone.isEmpty())
        telephone = phone;
    std::exception_ptr failure;
    std::optional<Invitation> created;
    try {
        // The shared_ptr keeps the notifier alive across the co_await, even if the provider lets
        // go of it meanwhile.
        const std::shared_ptr<InvitationsNotifier> invitations =
            providers().read(invitationsProvider.notifier());
        created = co_await invitations->creer(nom, m_role, std::nullopt, std::nullopt, telephone);
    } catch (...) {
        // Kept instead of being handled here, so that success and failure both pass the test below
        // that the sheet is still open.
        failure = std::current_exception();
    }
    // An invitation that may have been made shows in the team, read once this sheet has gone.
    if (failure)
        readAgainOnceClosed(self, failure, equipeProvider);
    if (!self || !isOpen(QPointer<QWidget>(self.data())))
        co_return;
    if (failure) {
        // Only a failure lifts the busy state: the fields keep what was typed and the button works
        // for another try. After a success the sheet closes with the button still busy.
        setBusy(false);
        showSnackBar(echec(failure), failureKind(failure));
        co_return;
    }
    // Copied out first, since closing can lead to the sheet's destruction and m_afterCreation
    // would go with it; nothing after close() touches a member. The invitation is present here
    // because the only other way out of the try block set failure.
    const AfterCreation after = m_afterCreation;
    close();
    if (after)
        after(*created);
}

// ---- TeamScreen

TeamScreen::TeamScreen(QWidget* parent)
    : QWidget(parent), m_body(new QStackedWidget(this)), m_loading(new QWidget), m_list(new TeamList) {
    setObjectName(QStringLiteral("TeamScreen"));
    setWindowTitle(QStringLiteral("Mon équipe"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Mon équipe"), this);
    QToolButton* refresh =
        iconToolButton(kRefresh, QStringLiteral("Actualiser"), QStringLiteral("actualiser"), bar);
    // Invalidating is all a refresh does here: the new state comes back through the listener at
    // the end of the constructor, and showTeam picks the page.
    connect(refresh, &QToolButton::clicked, this, [] { providers().invalidate(equipeProvider); });
    bar->addAction(refresh);
    QToolButton* invite =
        iconToolButton(kPersonAdd, QStringLiteral("Inviter un membre"), QStringLiteral("inviter"), bar);
    invite->setProperty("accent", true);
    connect(invite, &QToolButton::clicked, this, [this] { _showInviteSheet(); });
    bar->addAction(invite);
    layout->addWidget(bar);

    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new ProgressRing(32, 3, QColor(), m_loading), 0, Qt::AlignCenter);

    auto* retry = new QPushButton(QStringLiteral("Réessayer"));
    retry->setObjectName(QStringLiteral("reessayer"));
    retry->setProperty("variant", QStringLiteral("outlined"));
    retry->setIcon(materialQIcon(kRefresh, AppColors::gold(), 18));
    connect(retry, &QPushButton::clicked, this, [] { providers().invalidate(equipeProvider); });
    m_error = stateView(QStringLiteral("_ErreurEquipe"), kCloudOff, 48,
                        QStringLiteral("Impossible de charger l'équipe"),
                        QStringLiteral("Vérifiez votre connexion et réessayez."), retry);

    auto* first = new QPushButton(QStringLiteral("Inviter le premier membre"));
    first->setObjectName(QStringLiteral("inviterPremier"));
    first->setIcon(materialQIcon(kPersonAdd, Qt::white, 18));
    connect(first, &QPushButton::clicked, this, [this] { _showInviteSheet(); });
    m_empty = stateView(
        QStringLiteral("_EmptyTeam"), kPeople, 56, QStringLiteral("Aucun membre dans l'équipe"),
        QStringLiteral("Invitez des collaborateurs pour gérer votre espace événementiel ensemble."), first);

    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 16);
    content->setSpacing(6);
    m_list->setObjectName(QStringLiteral("equipe"));
    m_list->setRowGap(10);
    m_list->setPadding(QMargins(20, 16, 20, 8));
    m_list->setMaxRowWidth(640);
    m_list->model().setText([](const EquipeMembre& m) { return m.nom; });
    connect(m_list, &ListView::rowActivated, this, &TeamScreen::activated);
    content->addWidget(m_list, 1);
    auto* inviteNew = new QPushButton(QStringLiteral("Inviter un nouveau membre"), m_content);
    inviteNew->setObjectName(QStringLiteral("inviterNouveau"));
    inviteNew->setProperty("variant", QStringLiteral("outlined"));
    inviteNew->setIcon(materialQIcon(kPersonAdd, AppColors::gold(), 18));
    inviteNew->setFixedHeight(50);
    inviteNew->setMaximumWidth(600);
    connect(inviteNew, &QPushButton::clicked, this, [this] { _showInviteSheet(); });
    auto* inviteRow = new QHBoxLayout;
    inviteRow->setContentsMargins(20, 0, 20, 0);
    inviteRow->addWidget(inviteNew);
    content->addLayout(inviteRow);

    // The stack becomes the parent of the four pages, which were made without one. Their order is
    // free, as showTeam selects them by pointer and not by index.
    for (QWidget* w : {m_loading, m_error, m_empty, m_content})
        m_body->addWidget(w);
    layout->addWidget(m_body, 1);

    // Comes last because fireImmediately asks for the current state at once, and showTeam needs
    // m_body, the list and the pages to exist already.
    providers().listen(equipeProvider, this,
                       [this](const AsyncValue<QList<EquipeMembre>>& team) { showTeam(team); },
                       {.fireImmediately = true});
}

// Sets m_state together with the page in each case. The model is not emptied when another page
// comes up, so m_state is what tells headers() whether the rows count as shown.
void TeamScreen::showTeam(const AsyncValue<QList<EquipeMembre>>& team) {
    switch (team.display()) {
    case AsyncDisplay::Loading:
        m_state = State::Loading;
        m_body->setCurrentWidget(m_loading);
        return;
    case AsyncDisplay::Error:
        m_state = State::Error;
        m_body->setCurrentWidget(m_error);
        return;
    case AsyncDisplay::Data:
        // Data can also be an earlier list kept on show while a newer one loads. isLoading() tells
        // them apart below: such a list may predate the doubtful write, so the ids in m_unsure
        // stay until a read has finished.
        break;
    }
    // A list answered after a write of unknown outcome shows where it stands.
    if (!team.isLoading())
        m_unsure.clear();
    if (team.value().isEmpty()) {
        m_state = State::Empty;
        m_body->setCurrentWidget(m_empty);
        return;
    }
    // The active members first, then the switched-off ones (their account
    // exists but may not work: not active, as the profile's team card counts
    // them), then the pending ones, each in the backend's order.
    const auto rank = [](const EquipeMembre& m) { return !m.estActif() ? 2 : m.actif ? 0 : 1; };
    // A copy is sorted, so the provider's own list keeps the backend's order.
    QList<EquipeMembre> rows = team.value();
    // Has to be a stable sort to keep that order within a rank: A, B, C, D with ranks 2, 0, 1, 0
    // become B, D, C, A.
    std::stable_sort(rows.begin(), rows.end(),
                     [&rank](const EquipeMembre& a, const EquipeMembre& b) { return rank(a) < rank(b); });
    // The braces start the counts at zero, and rank() is the index. The four members above give 2,
    // 1 and 1, hence "Membres actifs · 2", "Désactivés · 1" and "En attente d'activation · 1".
    std::array<qsizetype, 3> counts{};
    for (const EquipeMembre& m : rows)
        ++counts[rank(m)];
    const std::array<QString, 3> titles{QStringLiteral("Membres actifs · ") + QString::number(counts[0]),
                                        QStringLiteral("Désactivés · ") + QString::number(counts[1]),
                                        QStringLiteral("En attente d'activation · ") +
                                            QString::number(counts[2])};
    // The titles and rank are captured by value because the model keeps the function after this
    // method returns. They are set before the records, so that the new rows are grouped under the
    // new counts and not the old ones.
    m_list->model().setSections([titles, rank](const EquipeMembre& m) { return titles[rank(m)]; });
    m_list->model().setRecords(std::move(rows));
    m_state = State::List;
    m_body->setCurrentWidget(m_content);
}

// Lists the section titles from top to bottom, skipping the rows for which sectionAt() gives a
// null string. Outside State::List the result is empty, even though the model may still hold rows
// from an earlier list.
QStringList TeamScreen::headers() const {
    QStringList shown;
    if (m_state != State::List)
        return shown;
    for (int row = 0; row < m_list->count(); ++row)
        if (const QString title = m_list->listModel()->sectionAt(row); !title.isNull())
            shown << title;
    return shown;
}

void TeamScreen::activated(int row) {
    // A copy, since the sheets and requests started from here go on while the list may be read
    // again and its rows replaced.
    const EquipeMembre membre = m_list->record(row);
    const QString hit = m_list->buttonHit(row);
    if (hit == QLatin1String("renvoyer")) {
        _renvoyerInvitation(team_invite::_toInvitation(membre));
        return;
    }
    if (hit == QLatin1String("retirer")) {
        _retirer(membre);
        return;
    }
    // Reached from the menu button, from a click elsewhere on the row and from the keyboard. On a
    // pending row the two drawn buttons are shortcuts to the same actions as the menu's entries.
    const QRect box = m_list->rowRect(row);
    showMenu(membre, m_list->viewport()->mapToGlobal(QPoint(box.right() - 160, box.bottom())));
}

void TeamScreen::showMenu(const EquipeMembre& membre, const QPoint& at) {
    if (m_menu)
        m_menu->close();
    const AppColorsData c = AppColors::of(this);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("actionsMembre"));
    // The menu is a child of the screen, so without this each one opened would stay in memory
    // until the screen goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu](char32_t icon, const QString& label, const char* value, const QColor& colour,
                            std::function<void()> action) {
        QAction* entry = menu->addAction(materialQIcon(icon, colour, 16), label);
        entry->setObjectName(QLatin1String(value));
        // The menu is the connection's context, so the entries, which may capture the screen, are
        // disconnected when the menu is destroyed, at the latest along with the screen that owns
        // it.
        QObject::connect(entry, &QAction::triggered, menu, std::move(action));
    };
    if (membre.estActif()) {
        add(kEdit, QStringLiteral("Modifier le rôle"), "role", c.gold,
            [this, membre] { _showRoleSheet(membre); });
        add(kSend, QStringLiteral("Renvoyer le code"), "reinvite", kWhatsAppGreen,
            [membre] { _envoyerWhatsApp(team_invite::_toInvitation(membre)); });
        add(kPersonRemove, QStringLiteral("Retirer de l'équipe"), "remove", c.error,
            [this, membre] { _retirer(membre); });
    } else {
        add(kSend, QStringLiteral("Renvoyer"), "reinvite", kWhatsAppGreen,
            [this, membre] { _renvoyerInvitation(team_invite::_toInvitation(membre)); });
        add(kClose, QStringLiteral("Retirer"), "remove", c.error, [this, membre] { _retirer(membre); });
    }
    m_menu = menu;
    // popup() returns at once, unlike exec(), so an entry runs after this method has ended; that
    // is why the entries capture the member by value.
    menu->popup(at);
}

QCoro::Task<> TeamScreen::_showInviteSheet() {
    QPointer<TeamScreen> self(this);
    // The invitation comes back through this callback, not as the sheet's answer, and the screen
    // may be gone by then, hence the guarded pointer.
    auto* sheet = new _InviteSheet([self](const Invitation& invitation) {
        if (self)
            self->_afterCreation(invitation);
    });
    co_await sheet->openAsSheet();
}

void TeamScreen::_afterCreation(const Invitation& invitation) {
    // Asked for before the sending, so the new pending row reaches the list whether or not
    // WhatsApp opens.
    providers().invalidate(equipeProvider);
    // Without WhatsApp the whole message, code included, takes the code's place on the clipboard.
    const bool sent = _envoyerWhatsApp(invitation);
    showSnackBar(QStringLiteral("Code ") + invitation.code +
                     (sent ? QStringLiteral(" créé et copié !")
                           : QStringLiteral(" créé. Le message d'invitation, avec le code, est copié.")),
                 SnackKind::Success);
}

// Returns true when WhatsApp took the message. Otherwise it opens a dialog with the text and
// returns false at once, while the dialog is still on show, so a caller can go on with its own
// message. It needs no screen, and the "Renvoyer le code" entry calls it without capturing one.
bool TeamScreen::_envoyerWhatsApp(const Invitation& invitation) {
    if (team_invite::_envoyerWhatsApp(invitation) == team_invite::Sent::whatsApp)
        return true;
    // No WhatsApp here: the message is on the clipboard, and shown to be sent another way.
    auto* dialog = new SheetScaffold(QStringLiteral("Invitation Tavik Event"));
    dialog->setObjectName(QStringLiteral("messageInvitation"));
    dialog->column()->addWidget(textLabel(
        QStringLiteral(
            "WhatsApp non disponible sur cet appareil. Le message est copié dans le presse-papiers :"),
        TextStyle::BodyMedium, dialog));
    QLabel* message = textLabel(team_invite::message(invitation), TextStyle::BodyLarge, dialog);
    message->setObjectName(QStringLiteral("texteInvitation"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog->column()->addWidget(message);
    QPushButton* done = dialog->addAction(QStringLiteral("Fermer"));
    done->setObjectName(QStringLiteral("fermer"));
    QObject::connect(done, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    // This method is no coroutine, so a small one waits for the dialog in its place. The dialog is
    // a parameter because parameters are copied into the coroutine's frame; a capture would belong
    // to the temporary lambda, which is gone at the end of this statement.
    [](SheetScaffold* shown) -> QCoro::Task<> { co_await shown->openAsDialog(); }(dialog);
    return false;
}

QCoro::Task<> TeamScreen::_renvoyerInvitation(Invitation invitation) {
    const bool sent = _envoyerWhatsApp(invitation);
    // When nothing was sent, the dialog with the message has already told the user, so the snack
    // bar is left out.
    if (sent && isOpen(QPointer<QWidget>(this)))
        showSnackBar(team_invite::renvoyee(invitation), SnackKind::Info);
    // There is nothing to wait for; this line is what makes the method a coroutine, as its return
    // type otherwise calls for a task to be returned.
    co_return;
}

QCoro::Task<> TeamScreen::_retirer(EquipeMembre membre) {
    QPointer<TeamScreen> self(this);
    const bool yes = co_await confirmRemoval(membre.nom);
    if (!yes)
        co_return;
    std::exception_ptr failure;
    try {
        EquipeApi api(apiClient());
        co_await api.supprimer(membre.id);
    } catch (...) {
        failure = std::current_exception();
    }
    // Called for success and failure alike, and also when the screen closed during the request:
    // self is then null, which afterWrite allows for.
    afterWrite(self, membre.id, failure);
}

QCoro::Task<> TeamScreen::_showRoleSheet(EquipeMembre membre) {
    QPointer<TeamScreen> self(this);
    const QString title = team_invite::titreRole(membre);
    auto* sheet = new SheetScaffold(title);
    sheet->setObjectName(QStringLiteral("roleSheet"));
    // A long name takes two lines at most, whole on hover: the roles stay in view.
    sheet->title()->setToolTip(title);
    showInLines(sheet->title(), title, 2);
    // Empty when the role is in doubt or the member is no longer listed. An empty optional equals
    // no role, so the sheet then opens without a tick.
    const std::optional<EmployeeRole> shown = knownRole(membre.id);
    for (EmployeeRole role : employee_role::all()) {
        auto* row = new QPushButton(sheet);
        row->setObjectName(QStringLiteral("role_") + employee_role::name(role));
        row->setProperty("variant", QStringLiteral("text"));
        row->setProperty("roleRow", true);
        const bool current = shown == role;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(10);
        QLabel* emoji = plainLabel(employee_role::emoji(role), row);
        emoji->setProperty("roleEmoji", true);
        // Lets presses on the label reach the button beneath, so that the whole row acts as one
        // button.
        emoji->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(emoji);
        QLabel* label = plainLabel(employee_role::label(role), row);
        label->setProperty("selected", current);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(label, 1);
        if (current)
            line->addWidget(new IconLabel(kCheck, 18, &AppColorsData::gold, row));
        // The button has no text of its own, only labels laid over it, so a screen reader takes
        // its name from here.
        row->setAccessibleName(employee_role::label(role));
        row->setMinimumHeight(40);
        sheet->column()->addWidget(row);
        QObject::connect(row, &QPushButton::clicked, sheet,
                         [sheet, role] { sheet->close(employee_role::name(role)); });
    }
    const QVariant chosen = co_await sheet->openAsSheet();
    // The sheet answers with the name of a role. A text that fromName does not recognise leaves
    // this empty, and the change ends there without a request.
    const std::optional<EmployeeRole> role = employee_role::fromName(chosen.toString());
    if (!role || !self)
        co_return;
    // Compared with the role the backend last listed, never with one a lost write may have changed.
    const std::optional<EmployeeRole> known = self->knownRole(membre.id);
    // A role in doubt counts as different: with caissier known, choosing caissier sends nothing,
    // but with nothing known the same choice is sent.
    if (known && *role == *known)
        co_return;
    std::exception_ptr failure;
    try {
        EquipeApi api(apiClient());
        co_await api.modifierRole(membre.id, *role);
    } catch (...) {
        failure = std::current_exception();
    }
    afterWrite(self, membre.id, failure);
}

// Looks the member up by id in the rows last given to the model, so a list read while the sheet
// was open already counts. An id in m_unsure gives nothing, because a write for it may or may not
// have reached the backend.
std::optional<EmployeeRole> TeamScreen::knownRole(const QString& id) const {
    if (m_unsure.contains(id))
        return std::nullopt;
    for (const EquipeMembre& shown : m_list->model().records())
        if (shown.id == id)
            return shown.role;
    return std::nullopt;
}

// The common end of a removal and a role change. It works through self alone: with the screen
// gone, the mark and the message are left out, but the provider is still told of the outcome.
void TeamScreen::afterWrite(const QPointer<TeamScreen>& self, const QString& id, std::exception_ptr failure) {
    // Once the write may have changed the team, the list is read again: what
    // it shows, and what a later change is compared with, is the backend's. A
    // write refused or never sent changed nothing: the list stays on show (an
    // offline backend would replace it with an error).
    if (self && failure && mayHaveChanged(failure))
        self->m_unsure.insert(id);
    // Has to follow the mark above: a finished read clears m_unsure, so a mark added after it
    // would leave the role in doubt until yet another read.
    readAgainAfterWrite(failure, equipeProvider);
    // A success brings no message of its own; the list that is read again shows the change.
    if (failure && isOpen(QPointer<QWidget>(self.data())))
        showSnackBar(echec(failure), SnackKind::Error);
}
