/*
 * Lets the seller set one discount on an order and hands the choice back without touching the
 * order itself. Input changes a few fields (mode, rate, reason, lock), and redraw() then derives
 * the look of the sheet from them. The sheet closes with a variant holding either the removal
 * marker or a discount as JSON, and choose() turns that, or the lack of it, into a RemiseChoice.
 * The preview and the result are built from the same fields, so the saving shown belongs to the
 * discount that is returned.
 */
#include "features/pos/cashin/remise_sheet.h"
#include "features/pos/pos_icons.h"

#include "core/format/money_formatter.h"
#include "features/pos/cashin/cashin_style.h"
#include "features/pos/pin_pad.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kMoney = 0xe227;
constexpr char32_t kLock = 0xe897;

// The answer that asks for removal. It is a string while a discount is returned as a JSON object,
// so choiceOf() can tell the two apart by type.
const QString kRemove = u"REMOVE"_s;

QPushButton* chip(const QString& objectName, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setProperty("cashin", u"chip"_s);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* l = plainLabel(text, parent);
    l->setProperty("tone", u"muted"_s);
    return l;
}

// Every server's PIN is checked, whichever matches, so that the time taken
// tells nothing about which one did.
bool anyPinMatches(const QList<Serveur>& serveurs, const QString& pin) {
    bool match = false;
    // verifierPin() has to stay on the left of the ||: with match first, the servers after a match
    // would be skipped. An empty list gives false.
    for (const Serveur& s : serveurs)
        match = s.verifierPin(pin) || match;
    return match;
}

// An answer of neither type, such as an invalid variant, keeps the default Kind::None, so a caller
// sees no change asked for.
RemiseChoice choiceOf(const QVariant& answer) {
    RemiseChoice choice;
    if (answer.typeId() == QMetaType::QString && answer.toString() == kRemove) {
        choice.kind = RemiseChoice::Kind::Remove;
    } else if (answer.typeId() == QMetaType::QJsonObject) {
        choice.kind = RemiseChoice::Kind::Apply;
        choice.remise = Remise::fromJson(answer.toJsonObject());
    }
    return choice;
}

} // namespace

_RemiseSheet::_RemiseSheet(RemiseInputs inputs, QWidget* parent)
    : SheetScaffold(QString(), parent), m_in(std::move(inputs)) {
    setObjectName(u"_RemiseSheet"_s);
    cashin::followCashinStyle(this);
    // Without a discount on the order the defaults of the header stand: percentage mode, a rate of
    // 10 and the reason fidelite.
    if (m_in.remise) {
        m_pourcentage = m_in.remise->estPourcentage;
        m_taux = m_in.remise->valeur;
        m_motif = m_in.remise->motif;
    }
    // A list of servers with nobody signed in is the one case that starts locked.
    m_unlocked = m_in.serveurs.isEmpty() || m_in.serveur.has_value();

    auto* head = new QHBoxLayout;
    head->addWidget(new IconLabel(pos_icons::offer, 22, &AppColorsData::gold, this));
    QLabel* titre = plainLabel(u"Appliquer une remise"_s, this);
    titre->setProperty("tone", u"heading"_s);
    head->addWidget(titre, 1);
    if (m_in.removable) {
        auto* supprimer = new QPushButton(u"Supprimer"_s, this);
        supprimer->setObjectName(u"supprimerRemise"_s);
        supprimer->setProperty("cashin", u"textError"_s);
        connect(supprimer, &QPushButton::clicked, this, [this] { close(kRemove); });
        head->addWidget(supprimer);
    }
    column()->addLayout(head);

    column()->addWidget(caption(u"Remise rapide"_s, this));
    auto* pcts = new QHBoxLayout;
    pcts->setSpacing(8);
    // The chips are appended in the order of _pcts, because redraw() pairs chip i with rate i.
    for (double p : _pcts) {
        QPushButton* c = chip(u"pct_"_s + QString::number(p), QString::number(p, 'f', 0) + u"%"_s, this);
        connect(c, &QPushButton::clicked, this, [this, p] { choisirPourcentage(p); });
        pcts->addWidget(c);
        m_pctChips.append(c);
    }
    pcts->addStretch();
    column()->addLayout(pcts);

    m_fixedBox = new QFrame(this);
    m_fixedBox->setObjectName(u"montantFixeBox"_s);
    m_fixedBox->setProperty("cashin", u"fixedBox"_s);
    auto* fixed = new QHBoxLayout(m_fixedBox);
    fixed->setContentsMargins(12, 4, 12, 4);
    fixed->addWidget(new IconLabel(kMoney, 20, &AppColorsData::textMuted, m_fixedBox));
    m_montant = new QLineEdit(m_fixedBox);
    m_montant->setObjectName(u"montantFixe"_s);
    m_montant->setPlaceholderText(u"Montant fixe FCFA"_s);
    acceptAmount(m_montant);
    // A fixed amount is whole FCFA above 0: what is refused is said under it.
    m_montantField =
        new CaptionedField(QString(), m_montant, [this, aboveZero = checks::amountAboveZero(m_montant)] {
            // In percentage mode the amount is not used, so an empty or wrong one must not be
            // reported.
            return m_pourcentage ? QString() : aboveZero();
        });
    fixed->addWidget(m_montantField, 1);
    // Both widgets need the filter: a press inside the field is delivered to the field and not to
    // the box around it, and the field can also gain focus from the keyboard without any press.
    m_fixedBox->installEventFilter(this);
    m_montant->installEventFilter(this);
    connect(m_montant, &QLineEdit::textChanged, this, [this] { redraw(); });
    column()->addWidget(m_fixedBox);

    column()->addWidget(caption(u"Motif"_s, this));
    auto* motifs = new QHBoxLayout;
    motifs->setSpacing(8);
    // Same pairing by position as the rates: redraw() calls enumValues() again and expects the
    // same order.
    for (MotifRemise m : pos_models::enumValues<MotifRemise>()) {
        QPushButton* c = chip(u"motif_"_s + pos_models::enumName(m), pos_models::enumLabel(m), this);
        connect(c, &QPushButton::clicked, this, [this, m] { choisirMotif(m); });
        motifs->addWidget(c);
        m_motifChips.append(c);
    }
    motifs->addStretch();
    column()->addLayout(motifs);

    m_preview = new QFrame(this);
    m_preview->setObjectName(u"apercuRemise"_s);
    m_preview->setProperty("cashin", u"preview"_s);
    auto* preview = new QHBoxLayout(m_preview);
    preview->setContentsMargins(12, 8, 12, 8);
    m_economie = plainLabel({}, m_preview);
    m_economie->setObjectName(u"economie"_s);
    m_economie->setProperty("tone", u"success"_s);
    m_reste = plainLabel({}, m_preview);
    m_reste->setObjectName(u"resteApresRemise"_s);
    m_reste->setProperty("tone", u"success"_s);
    preview->addWidget(m_economie, 1);
    preview->addWidget(m_reste);
    column()->addWidget(m_preview);

    m_lock = new QWidget(this);
    m_lock->setObjectName(u"verrouPin"_s);
    auto* lock = new QVBoxLayout(m_lock);
    lock->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(m_lock);
    divider->setFrameShape(QFrame::HLine);
    lock->addWidget(divider);
    auto* lockHead = new QHBoxLayout;
    lockHead->addStretch();
    lockHead->addWidget(new IconLabel(kLock, 18, &AppColorsData::textMuted, m_lock));
    QLabel* requis = plainLabel(u"Code PIN Manager requis"_s, m_lock);
    requis->setObjectName(u"pinRequis"_s);
    requis->setProperty("tone", u"muted"_s);
    lockHead->addWidget(requis);
    lockHead->addStretch();
    lock->addLayout(lockHead);
    m_pin =
        new PinPad([serveurs = m_in.serveurs](const QString& pin) { return anyPinMatches(serveurs, pin); },
                   u"PIN incorrect"_s, m_lock);
    // Nothing sets m_unlocked back to false, so one matching PIN is enough for the life of the
    // sheet.
    connect(m_pin, &PinPad::unlocked, this, [this] {
        m_unlocked = true;
        redraw();
    });
    m_pin->takeKeysOf(this);
    lock->addWidget(m_pin);
    column()->addWidget(m_lock);

    m_appliquer =
        new QPushButton(materialQIcon(pos_icons::check, Qt::white, 18), u"Appliquer la remise"_s, this);
    m_appliquer->setObjectName(u"appliquerRemise"_s);
    m_appliquer->setProperty("cashin", u"gold"_s);
    m_appliquer->setFixedHeight(48);
    connect(m_appliquer, &QPushButton::clicked, this, &_RemiseSheet::_apply);
    column()->addWidget(m_appliquer);
    // Has to come last: redraw() touches the chips, the amount field, the preview, the lock and
    // the button, and their pointers are not set before this point.
    redraw();
}

// Only the answer is used after the await, never the sheet pointer, so nothing here depends on the
// sheet outliving its closing.
QCoro::Task<RemiseChoice> _RemiseSheet::choose(RemiseInputs inputs) {
    auto* sheet = new _RemiseSheet(std::move(inputs));
    const QVariant answer = co_await sheet->openAsSheet();
    co_return choiceOf(answer);
}

// Text without a readable amount counts as 0, which _apply() refuses.
double _RemiseSheet::montantSaisi() const {
    return double(amountIn(m_montant).value.value_or(0));
}

// Builds a throwaway discount from the current choice, as _apply() does, so that no second formula
// has to be kept in step. A rate of 10 gives {true, 10}; a typed 1500 in fixed mode gives {false,
// 1500}.
double _RemiseSheet::economie() const {
    // What the order will take off: the rule's own rounding and bound, so the rest never shows below 0.
    const Remise remise{m_pourcentage, m_pourcentage ? m_taux : montantSaisi(), m_motif, std::nullopt};
    return remise.calculer(m_in.base);
}

// The typed amount is left in its field, so it counts again when the seller goes back to the fixed
// mode.
void _RemiseSheet::choisirPourcentage(double taux) {
    m_pourcentage = true;
    m_taux = taux;
    redraw();
}

// Reached from presses and focus changes, often several for one tap, hence the early return.
// m_taux keeps its value, yet no rate chip stays lit, because redraw() tests the mode as well.
void _RemiseSheet::passerEnMontant() {
    if (!m_pourcentage)
        return;
    m_pourcentage = false;
    redraw();
}

void _RemiseSheet::choisirMotif(MotifRemise motif) {
    m_motif = motif;
    redraw();
}

// The lock is tested here too, although the button is hidden while locked, because the method is
// public and can be called without the button. In fixed mode validate() runs the field's check,
// which puts the complaint under the field.
void _RemiseSheet::_apply() {
    if (!m_unlocked || (!m_pourcentage && !m_montantField->validate()))
        return;
    const double valeur = m_pourcentage ? m_taux : montantSaisi();
    // Written as a negation so that NaN is refused along with 0 and negative values.
    if (!(valeur > 0))
        return;
    const Remise remise{m_pourcentage, valeur, m_motif, std::nullopt};
    close(remise.toJson());
}

bool _RemiseSheet::eventFilter(QObject* watched, QEvent* event) {
    // A tap on the amount box or in its field switches to the fixed amount.
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((watched == m_fixedBox && press) ||
        (watched == m_montant && (press || event->type() == QEvent::FocusIn)))
        passerEnMontant();
    // Switching the mode does not swallow the event: the base class still decides, so a press can
    // go on to place the cursor in the field.
    return SheetScaffold::eventFilter(watched, event);
}

void _RemiseSheet::redraw() {
    // Exact comparison works because a chosen rate is a copy of an entry of _pcts. A discount of
    // 12 percent brought in from the order lights no chip.
    for (int i = 0; i < m_pctChips.size(); ++i)
        setStyleProperty(m_pctChips[i], "on",
                         m_pourcentage && m_taux == _pcts[size_t(i)] ? u"gold"_s : QString());
    const QList<MotifRemise> motifs = pos_models::enumValues<MotifRemise>();
    for (int i = 0; i < m_motifChips.size(); ++i)
        setStyleProperty(m_motifChips[i], "on", motifs[i] == m_motif ? u"info"_s : QString());
    setStyleProperty(m_fixedBox, "on", m_pourcentage ? u"false"_s : u"true"_s);
    // A complaint left from the fixed mode would make no sense once the amount no longer counts.
    if (m_pourcentage)
        m_montantField->setError({});
    const double saving = economie();
    const MoneyFormatter fcfa = moneyFormatter(u"FCFA"_s);
    // The preview is hidden when nothing would be saved. With a base of 20000 and a saving of 2000
    // the remainder reads 18000.
    m_preview->setVisible(saving > 0);
    m_economie->setText(u"Économie : "_s + fcfa.format(saving));
    m_reste->setText(u"→ "_s + fcfa.format(std::max(0.0, m_in.base - saving)));
    // The PIN pad and the apply button take turns: one of them is visible at any time, never both.
    m_lock->setVisible(!m_unlocked);
    m_appliquer->setVisible(m_unlocked);
}
