/*
 * Builds the sheet that publishes a promotion, keeps its preview in step with the fields and posts
 * the result. draft() is the one reading of the fields, used for both the preview and the request
 * body. Publishing validates, locks the button, posts, then either closes the sheet with true or
 * shows an error and unlocks it. Choosing the end date and publishing both suspend, and the form
 * may be gone when they resume, so each checks a QPointer before touching it again.
 */
#include "features/promotions/screens/promotion_form.h"

#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/errors.h"
#include "features/reservations/screens/date_time_picker.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kFormConnection = u"Connexion impossible. Réessayez."_s;
// Shared by the check, its message and the counter. It is compared with QString::size(), which
// counts UTF-16 units, so an emoji may use two or more.
constexpr qsizetype kConditionsMaximum = 120;

QLabel* formCaption(const QString& text) {
    return textLabel(text, TextStyle::BodySmall);
}

} // namespace

_PromotionForm::_PromotionForm(QList<QJsonObject> targets, QStringList titles, QWidget* parent)
    : SheetScaffold(u"Nouvelle promotion"_s, parent), m_target(new DropDown(u"espace"_s, u"Espace"_s)),
      m_title(new DropDown(u"typeOffre"_s, u"Type d’offre"_s)), m_discount(new QLineEdit),
      m_conditions(new QLineEdit), m_counter(plainLabel()), m_endButton(new QPushButton),
      m_preview(plainLabel()), m_error(plainLabel()),
      m_publish(new QPushButton(u"Publier sur Tavikplace"_s)) {
    setObjectName(u"nouvellePromotionSheet"_s);
    QVBoxLayout* column = this->column();
    // The label is what is shown and the key is what draft() reads back, so the wording can change
    // without touching what is sent.
    for (const QJsonObject& target : targets)
        m_target->addItem(promotion::targetLabel(target), promotion::targetKey(target));
    // With no target, nothing is selected and draft() returns an empty target.
    m_target->setCurrentIndex(targets.isEmpty() ? -1 : 0);
    column->addWidget(formCaption(u"Espace"_s));
    column->addWidget(m_target);

    // This one entry must match what defaultTitle() returns for an empty list, or findData() below
    // would find nothing and leave no title selected.
    if (titles.isEmpty())
        m_title->addItem(u"Offre spéciale"_s, u"Offre spéciale"_s);
    for (const QString& title : titles)
        m_title->addItem(title, title);
    m_title->setCurrentIndex(m_title->findData(promotion::defaultTitle(titles)));
    column->addWidget(formCaption(u"Type d’offre"_s));
    column->addWidget(m_title);

    m_discount->setObjectName(u"reduction"_s);
    // An empty discount is none: the offer is its title alone.
    m_discount->setPlaceholderText(u"Aucune si vide"_s);
    m_discount->setAccessibleName(u"Réduction %"_s);
    // The same range as the one the preview and the body apply to the discount; the two have to
    // change together.
    acceptWhole(m_discount, {.minimum = 1, .maximum = 100});
    m_discountField = new CaptionedField({}, m_discount, CaptionedField::Check());
    m_discountField->setFixedWidth(130);
    m_conditions->setObjectName(u"conditions"_s);
    m_conditions->setPlaceholderText(u"en semaine"_s);
    m_conditions->setAccessibleName(u"Conditions"_s);
    m_counter->setObjectName(u"compteur"_s);
    m_counter->setAlignment(Qt::AlignRight);
    setTextStyle(m_counter, TextStyle::BodySmall);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    auto* discountColumn = new QVBoxLayout;
    discountColumn->addWidget(formCaption(u"Réduction %"_s));
    discountColumn->addWidget(m_discountField);
    // Keeps the discount field level with the conditions field, whose column is taller by the
    // counter.
    discountColumn->addStretch();
    auto* conditionsColumn = new QVBoxLayout;
    conditionsColumn->addWidget(formCaption(u"Conditions"_s));
    // A longer text stays in sight, counted over 120, and is refused under the
    // field rather than cut where the paste went past it.
    m_conditionsField = new CaptionedField({}, m_conditions, [this] {
        // Exactly 120 passes and 121 is refused. The text is measured as typed, spaces at the ends
        // included, like the counter.
        return m_conditions->text().size() > kConditionsMaximum
                   ? u"Conditions trop longues : "_s + QString::number(kConditionsMaximum) +
                         u" caractères au plus"_s
                   : QString();
    });
    conditionsColumn->addWidget(m_conditionsField);
    conditionsColumn->addWidget(m_counter);
    fields->addLayout(discountColumn);
    // The conditions take the width left over by the discount, which is fixed.
    fields->addLayout(conditionsColumn, 1);
    column->addLayout(fields);

    m_endButton->setObjectName(u"finOffre"_s);
    m_endButton->setProperty("variant", u"outlined"_s);
    m_endButton->setStyleSheet(u"text-align: left;"_s);
    column->addWidget(formCaption(u"Fin de l’offre"_s));
    column->addWidget(m_endButton);
    // Gives m_end its first value, which the picker and the body both rely on; 14 days ahead lies
    // within the 1 to 120 that the picker offers.
    setEnd(app_clock::now().addDays(14).date());

    m_preview->setObjectName(u"apercu"_s);
    m_preview->setWordWrap(true);
    m_preview->setProperty("chip", u"success"_s);
    m_preview->setContentsMargins(12, 10, 12, 10);
    column->addWidget(m_preview);
    m_error->setObjectName(u"erreur"_s);
    m_error->setWordWrap(true);
    m_error->setProperty("fieldError", true);
    m_error->hide();
    column->addWidget(m_error);
    m_publish->setObjectName(u"publier"_s);
    column->addWidget(m_publish);

    // Connected once the fields are filled, so setting them up triggers no refresh; the call after
    // the connections draws the first preview. The end date needs no refresh, since the preview
    // does not show it.
    connect(m_target, &QComboBox::currentIndexChanged, this, [this] { refreshPreview(); });
    connect(m_title, &QComboBox::currentIndexChanged, this, [this] { refreshPreview(); });
    connect(m_discount, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    connect(m_conditions, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { _pickEnd(); });
    connect(m_publish, &QPushButton::clicked, this, [this] { _submit(); });
    refreshPreview();
}

promotion::Draft _PromotionForm::draft() const {
    // Filled by position, so this order must follow the declaration of promotion::Draft; three
    // neighbouring strings swapped by mistake would still compile.
    return {m_target->currentData().toString(), m_title->currentData().toString(), amountDigits(m_discount),
            m_conditions->text(), m_end};
}

QString _PromotionForm::previewText() const {
    return m_preview->text();
}

QString _PromotionForm::errorText() const {
    // isVisibleTo() asks whether the label would show if the form did, so the answer holds even
    // before the sheet appears. A hidden label may still carry an earlier message, which is not
    // returned.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void _PromotionForm::refreshPreview() {
    m_preview->setText(u"🏷️ "_s + promotion::preview(draft()));
    // The counter may go past its limit, as in "130/120", since a longer text is kept in the
    // field.
    m_counter->setText(QString::number(m_conditions->text().size()) + u"/"_s +
                       QString::number(kConditionsMaximum));
}

// Sets the date and its text together, so the button cannot show another day than the one sent.
void _PromotionForm::setEnd(const QDate& day) {
    m_end = day;
    m_endButton->setText(QLocale(QLocale::French, QLocale::France).toString(day, u"dddd d MMMM yyyy"_s));
}

QCoro::Task<> _PromotionForm::_pickEnd() {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return;
    const QDate today = app_clock::now().date();
    QPointer<_PromotionForm> self(this);
    // Opens on the current choice and offers tomorrow at the earliest, so an offer cannot be set
    // to end today.
    const QVariant day =
        co_await nav->showDialog(new DatePickerPanel(m_end, today.addDays(1), today.addDays(120)));
    // A dialog that returns anything but a date leaves the earlier choice in place.
    if (self && day.typeId() == QMetaType::QDate)
        setEnd(day.toDate());
}

QCoro::Task<> _PromotionForm::_submit() {
    // Validated before the test below, which stops at its first failure: with both fields wrong,
    // both show their message at once.
    const bool conditionsRead = m_conditionsField->validate();
    if (m_busy || !m_discountField->validate() || !conditionsRead)
        co_return;
    // Built before the wait, so typing while the request is under way does not change what is
    // sent.
    const QJsonObject body = promotion::body(draft());
    // Set before anything suspends, so a second call during the request returns at the test above.
    m_busy = true;
    m_error->hide();
    m_publish->setEnabled(false);
    m_publish->setText(u"Publication…"_s);
    // The sheet can be closed and destroyed during the request; the members are used afterwards
    // only if this pointer still holds.
    QPointer<_PromotionForm> self(this);
    try {
        // The screen's list shows it: its read ends the key of a publication whose answer was lost.
        const QStringList listedIn{promotion::listRead()};
        QCoro::Task<QJsonValue> posting = apiClient().create(QLatin1String(promotion::kPath), body, listedIn);
        co_await std::move(posting);
        // The true result tells whoever opened the sheet that a promotion was published. The
        // button stays locked, as the sheet is closing.
        if (self)
            close(true);
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        // The three cases given here share one text, so a network failure and an unreadable answer
        // read alike to the user.
        m_error->setText(userMessage(
            std::current_exception(),
            {.network = kFormConnection, .unreadable = kFormConnection, .other = kFormConnection}));
        m_error->show();
    }
    // Reached only after a failure with the form still there: the fields keep what was typed and
    // the user can publish again.
    m_busy = false;
    m_publish->setEnabled(true);
    m_publish->setText(u"Publier sur Tavikplace"_s);
}
