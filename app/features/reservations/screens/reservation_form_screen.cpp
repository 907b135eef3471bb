#include "features/reservations/screens/reservation_form_screen.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/offline/offline_queue.h"
#include "features/espaces/espace_record.h"
#include "features/reservations/reservation_draft.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/screens/date_time_picker.h"
#include "features/reservations/screens/icons.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/responsive_body.h"
#include "ui/widgets/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kRequired = QStringLiteral("Champ requis");
const QString kRequiredShort = QStringLiteral("Requis");
const QString kQueued = QStringLiteral("Réservation enregistrée hors-ligne — "
                                       "synchronisation au retour du réseau.");

QString dateText(const std::optional<QDateTime>& when) {
    if (!when)
        return QStringLiteral("Sélectionner");
    return QLocale(QLocale::French, QLocale::France).toString(*when, QStringLiteral("dd MMM yyyy · HH:mm"));
}

// Places a ring inside a button, shown instead of its text or icon while busy.
ProgressRing* addRing(QPushButton* button, Qt::Alignment where) {
    auto* ring = new ProgressRing(16, 2, QColor(), button);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(ring, 0, where | Qt::AlignVCenter);
    ring->hide();
    return ring;
}

} // namespace

ReservationFormScreen::ReservationFormScreen(QWidget* parent)
    : QWidget(parent), m_pages(new QStackedWidget(this)),
      m_createAction(new QPushButton(QStringLiteral("Créer"))) {
    setWindowTitle(QStringLiteral("Nouvelle réservation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new AppBar(QStringLiteral("Nouvelle réservation"), this);
    bar->setLeading(icons::close, [] {
        if (Navigator* nav = Navigator::instance())
            nav->pop();
    });
    bar->leadingButton()->setAccessibleName(QStringLiteral("Fermer"));
    m_createAction->setObjectName(QStringLiteral("creer"));
    setStyleProperty(m_createAction, "variant", QStringLiteral("text"));
    m_createActionRing = addRing(m_createAction, Qt::AlignHCenter);
    connect(m_createAction, &QPushButton::clicked, this, [this] { _submit(); });
    bar->addAction(m_createAction);
    layout->addWidget(bar);

    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(32, 3.5, QColor(), loading), 0, Qt::AlignCenter);
    m_pages->addWidget(loading);
    m_pages->addWidget(buildForm());
    layout->addWidget(m_pages, 1);

    _loadEspaces();
}

ReservationFormScreen::~ReservationFormScreen() = default;

// The side padding follows the window's width.
void ReservationFormScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = static_cast<int>(responsiveHPad(this));
    m_column->setContentsMargins(side, 16, side, 32);
}

QString ReservationFormScreen::errorText() const {
    return m_errorBanner->isHidden() ? QString() : m_errorLabel->text();
}

QWidget* ReservationFormScreen::buildForm() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);

    section(column, QStringLiteral("Espace"));
    column->addWidget(_espaceDropdown());

    section(column, QStringLiteral("Client"));
    column->addWidget(_field(m_clientNom, QStringLiteral("clientNom"), QStringLiteral("Nom du client"),
                             icons::person, true));
    column->addWidget(_phone());
    column->addWidget(_field(m_email, QStringLiteral("clientEmail"), QStringLiteral("Email (optionnel)"),
                             icons::email, false));

    section(column, QStringLiteral("Événement"));
    column->addWidget(_typeDropdown());
    column->addWidget(_field(m_nomEvenement, QStringLiteral("nomEvenement"),
                             QStringLiteral("Nom de l'événement"), icons::celebration, true));

    section(column, QStringLiteral("Dates & horaires"));
    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    dates->addWidget(_dateTile(true));
    dates->addWidget(_dateTile(false));
    column->addLayout(dates);

    section(column, QStringLiteral("Participants & finances"));
    column->addWidget(
        _numField(m_nbInvites, QStringLiteral("nbInvites"), QStringLiteral("Nombre d'invités"), true, false));
    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(12);
    amounts->addWidget(_numField(m_montant, QStringLiteral("montantTotal"),
                                 QStringLiteral("Montant total (FCFA)"), true, true),
                       1);
    amounts->addWidget(
        _numField(m_acompte, QStringLiteral("acompteVerse"), QStringLiteral("Acompte (FCFA)"), false, true),
        1);
    column->addLayout(amounts);

    section(column, QStringLiteral("Notes"));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setPlaceholderText(QStringLiteral("Notes internes (optionnel)"));
    const int line = m_notes->fontMetrics().lineSpacing();
    m_notes->setMinimumHeight(3 * line + 24);
    m_notes->setMaximumHeight(5 * line + 24);
    column->addWidget(
        fieldBox(QStringLiteral("notes"), QStringLiteral("Notes internes (optionnel)"), m_notes));

    m_errorBanner = new QWidget;
    m_errorBanner->setObjectName(QStringLiteral("erreur"));
    auto* banner = new QHBoxLayout(m_errorBanner);
    banner->setContentsMargins(12, 10, 12, 10);
    banner->addWidget(new IconLabel(icons::errorOutline, 18, &AppColorsData::error, m_errorBanner), 0,
                      Qt::AlignTop);
    m_errorLabel = new QLabel(m_errorBanner);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::error().name()));
    banner->addWidget(m_errorLabel, 1);
    m_errorBanner->hide();
    column->addWidget(m_errorBanner);

    m_createButton =
        new QPushButton(materialQIcon(icons::check, Qt::white, 18), QStringLiteral("Créer la réservation"));
    m_createButton->setObjectName(QStringLiteral("creerReservation"));
    m_createButtonRing = addRing(m_createButton, Qt::AlignLeft);
    connect(m_createButton, &QPushButton::clicked, this, [this] { _submit(); });
    column->addSpacing(8);
    column->addWidget(m_createButton);
    column->addStretch();

    m_column = column;
    scroll->setWidget(content);
    return scroll;
}

void ReservationFormScreen::section(QVBoxLayout* layout, const QString& title) {
    auto* header = new QLabel(title);
    header->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; font-size: 13px;").arg(AppColors::gold().name()));
    layout->addSpacing(8);
    layout->addWidget(header);
}

QWidget* ReservationFormScreen::fieldBox(const QString& name, const QString& label, QWidget* input,
                                         std::function<QString()> problem) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(label, box);
    setTextStyle(title, TextStyle::BodySmall);
    title->setBuddy(input);
    layout->addWidget(title);
    layout->addWidget(input);
    if (problem) {
        auto* message = new QLabel(box);
        message->setObjectName(name + QStringLiteral("Erreur"));
        message->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::error().name()));
        message->hide();
        layout->addWidget(message);
        m_checks.push_back({message, std::move(problem)});
    }
    return box;
}

QLineEdit* ReservationFormScreen::lineEdit(const QString& name, const QString& label, char32_t icon) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    if (icon)
        edit->addAction(materialQIcon(icon, AppColors::textMuted(), 18), QLineEdit::LeadingPosition);
    return edit;
}

QWidget* ReservationFormScreen::_espaceDropdown() {
    m_espace = new QComboBox;
    m_espace->setObjectName(QStringLiteral("espace"));
    m_espace->setAccessibleName(QStringLiteral("Espace événementiel"));
    m_espace->setPlaceholderText(QStringLiteral("Espace événementiel"));
    m_espace->setCurrentIndex(-1);
    return fieldBox(QStringLiteral("espace"), QStringLiteral("Espace événementiel"), m_espace, [this] {
        return m_espace->currentIndex() < 0 ? QStringLiteral("Sélectionnez un espace") : QString();
    });
}

QWidget* ReservationFormScreen::_typeDropdown() {
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("typeEvenement"));
    m_type->setAccessibleName(QStringLiteral("Type d'événement"));
    m_type->setPlaceholderText(QStringLiteral("Type d'événement"));
    for (const auto& type : reservation_record::typesEvenement())
        m_type->addItem(materialQIcon(type.icon, AppColors::textMuted(), 18), type.label, type.key);
    m_type->setCurrentIndex(-1);
    return fieldBox(QStringLiteral("typeEvenement"), QStringLiteral("Type d'événement"), m_type, [this] {
        return m_type->currentIndex() < 0 ? QStringLiteral("Sélectionnez un type") : QString();
    });
}

QWidget* ReservationFormScreen::_field(QLineEdit*& edit, const QString& name, const QString& label,
                                       char32_t icon, bool required) {
    edit = lineEdit(name, label, icon);
    std::function<QString()> problem;
    if (required)
        problem = [edit] { return edit->text().trimmed().isEmpty() ? kRequired : QString(); };
    return fieldBox(name, label, edit, std::move(problem));
}

QWidget* ReservationFormScreen::_phone() {
    m_telephone = lineEdit(QStringLiteral("clientTelephone"), QStringLiteral("Téléphone"), icons::phone);
    m_telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_telephone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_telephone));
    QLineEdit* edit = m_telephone;
    return fieldBox(QStringLiteral("clientTelephone"), QStringLiteral("Téléphone"), edit,
                    [edit] { return edit->text().trimmed().isEmpty() ? kRequired : QString(); });
}

QWidget* ReservationFormScreen::_numField(QLineEdit*& edit, const QString& name, const QString& label,
                                          bool required, bool decimal) {
    edit = lineEdit(name, label, decimal ? icons::payments : icons::people);
    edit->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(decimal ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*")), edit));
    std::function<QString()> problem;
    if (required)
        problem = [edit] { return edit->text().trimmed().isEmpty() ? kRequiredShort : QString(); };
    return fieldBox(name, label, edit, std::move(problem));
}

QWidget* ReservationFormScreen::_dateTile(bool isStart) {
    auto* tile = new QPushButton;
    tile->setObjectName(isStart ? QStringLiteral("debut") : QStringLiteral("fin"));
    tile->setAccessibleName(isStart ? QStringLiteral("Début") : QStringLiteral("Fin"));
    setStyleProperty(tile, "variant", QStringLiteral("outlined"));
    tile->setIcon(materialQIcon(icons::event, AppColors::gold(), 18));
    (isStart ? m_debutTile : m_finTile) = tile;
    connect(tile, &QPushButton::clicked, this, [this, isStart] { _pickDateTime(isStart); });
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(isStart ? QStringLiteral("Début") : QStringLiteral("Fin"), box);
    setTextStyle(title, TextStyle::BodySmall);
    layout->addWidget(title);
    layout->addWidget(tile);
    showDates();
    return box;
}

void ReservationFormScreen::showDates() {
    if (m_debutTile)
        m_debutTile->setText(dateText(m_debut));
    if (m_finTile)
        m_finTile->setText(dateText(m_fin));
}

QCoro::Task<> ReservationFormScreen::_loadEspaces() {
    QPointer<ReservationFormScreen> self(this);
    QJsonArray espaces;
    try {
        // A direct read: the form wants the spaces as they are now.
        const QJsonValue answer = co_await apiClient().get(QStringLiteral("/event/espaces"));
        for (const QJsonValue& item : answer.toArray())
            if (item.isObject())
                espaces.append(item);
    } catch (...) {
        // No space to choose: the form cannot be sent, which says enough.
    }
    if (!self)
        co_return;
    m_espaces = espaces;
    for (const QJsonValue& item : std::as_const(m_espaces)) {
        const QJsonObject espace = item.toObject();
        m_espace->addItem(espace_record::nom(espace), espace_record::id(espace));
    }
    m_espace->setCurrentIndex(-1);
    m_loadingEspaces = false;
    m_pages->setCurrentIndex(1);
}

QCoro::Task<> ReservationFormScreen::_pickDateTime(bool isStart) {
    QPointer<ReservationFormScreen> self(this);
    const QDateTime now = QDateTime::currentDateTime();
    const auto [first, last] = reservation_draft::pickerRange(now);
    const QDateTime initial = (isStart ? m_debut : m_fin).value_or(now);
    const std::optional<QDateTime> chosen = co_await pickDateTime(initial, first, last);
    if (!self || !chosen)
        co_return;
    if (isStart) {
        m_debut = *chosen;
        m_fin = reservation_draft::endForStart(*chosen, m_fin);
    } else {
        m_fin = *chosen;
    }
    showDates();
}

bool ReservationFormScreen::validate() {
    bool ok = true;
    for (const Check& check : m_checks) {
        const QString problem = check.problem();
        check.message->setText(problem);
        check.message->setVisible(!problem.isEmpty());
        ok = ok && problem.isEmpty();
    }
    return ok;
}

ReservationDraft ReservationFormScreen::draft() const {
    ReservationDraft d;
    d.espaceId = m_espace->currentData().toString();
    d.clientNom = m_clientNom->text();
    d.clientTelephone = m_telephone->text();
    d.clientEmail = m_email->text();
    d.typeEvenement = m_type->currentData().toString();
    d.nomEvenement = m_nomEvenement->text();
    d.debut = m_debut;
    d.fin = m_fin;
    d.nbInvites = m_nbInvites->text();
    d.montantTotal = m_montant->text();
    d.acompteVerse = m_acompte->text();
    d.notes = m_notes->toPlainText();
    return d;
}

QCoro::Task<> ReservationFormScreen::_submit() {
    if (m_busy || m_loadingEspaces)
        co_return;
    if (!validate())
        co_return;
    const ReservationDraft d = draft();
    if (const auto problem = d.datesProblem()) {
        setError(*problem);
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    QPointer<ReservationFormScreen> self(this);
    std::optional<QString> failure;
    try {
        const QJsonObject body = d.creationRequest();
        const offline_queue::SendResult result = co_await offline_queue::sendOrQueue(
            providers(), QString::fromLatin1(reservation_draft::kPath), body, d.label(),
            QString::fromLatin1(reservation_draft::kKind));
        if (self) {
            if (result.queued)
                showSnackBar(kQueued);
            Navigator* nav = Navigator::instance();
            if (nav && nav->currentPage() == self.data())
                nav->pop(true);
        }
    } catch (...) {
        failure = userMessage(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        setError(failure);
    setBusy(false);
}

void ReservationFormScreen::setBusy(bool busy) {
    m_busy = busy;
    m_createAction->setEnabled(!busy);
    m_createAction->setText(busy ? QString() : QStringLiteral("Créer"));
    m_createActionRing->setVisible(busy);
    m_createButton->setEnabled(!busy);
    m_createButton->setIcon(busy ? QIcon() : materialQIcon(icons::check, Qt::white, 18));
    m_createButtonRing->setVisible(busy);
}

void ReservationFormScreen::setError(const std::optional<QString>& error) {
    m_errorLabel->setText(error.value_or(QString()));
    m_errorBanner->setVisible(error.has_value());
}
