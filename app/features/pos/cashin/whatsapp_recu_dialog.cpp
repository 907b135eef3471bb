/*
 * Offers, in a sheet, to send one sale's receipt to the customer: a text through a WhatsApp link
 * and a PDF through the platform's share service. The send button runs _envoyer, which builds both
 * forms of the receipt, opens the link, marks the sale as sent and then shares the PDF. The mark
 * is addressed by till id and sale id; the dialog's own copy of the sale is not changed by it.
 */
#include "features/pos/cashin/whatsapp_recu_dialog.h"
#include "features/pos/pos_icons.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/session/session_policy.h"
#include "features/pos/cashin/cashin_style.h"
#include "features/pos/cashin/pos_recu_generator.h"
#include "features/pos/payment_text.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/whatsapp_share.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kPhone = 0xe0cd;
constexpr char32_t kSend = 0xe163;
const QColor kWhatsApp(0x25, 0xD3, 0x66);

} // namespace

_WhatsAppRecuDialog::_WhatsAppRecuDialog(Vente vente, QString caisseId, std::optional<QString> tel,
                                         QWidget* parent)
    : SheetScaffold(QString(), parent), m_vente(std::move(vente)), m_caisseId(std::move(caisseId)) {
    setObjectName(u"_WhatsAppRecuDialog"_s);
    cashin::followCashinStyle(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new IconLabel(pos_icons::chat, 22, kWhatsApp, this));
    QLabel* titre = plainLabel(u"Envoyer le reçu ?"_s, this);
    titre->setProperty("tone", u"heading"_s);
    head->addWidget(titre, 1);
    column()->addLayout(head);
    QLabel* caption = plainLabel(u"Numéro WhatsApp du client"_s, this);
    caption->setProperty("tone", u"muted"_s);
    column()->addWidget(caption);
    // Without a known number the field starts empty and the cashier types one.
    m_tel = new QLineEdit(tel.value_or(QString()), this);
    m_tel->setObjectName(u"telWhatsApp"_s);
    m_tel->setProperty("cashin", u"amount"_s);
    m_tel->setPlaceholderText(u"+225 XX XX XX XX"_s);
    // Only a hint to on-screen keyboards: a hardware keyboard or a paste can still put in other
    // characters, which numeroNettoye drops on sending.
    m_tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_tel->addAction(materialQIcon(kPhone, AppColors::textMuted(), 18), QLineEdit::LeadingPosition);
    column()->addWidget(m_tel);
    QLabel* note = plainLabel(u"Le PDF du reçu sera aussi partagé"_s, this);
    note->setProperty("tone", u"mutedSmall"_s);
    column()->addWidget(note);

    m_ignorer = addAction(u"Ignorer"_s);
    m_ignorer->setObjectName(u"ignorer"_s);
    connect(m_ignorer, &QPushButton::clicked, this, [this] { close(true); });
    m_envoyer = new BusyButton(u"Envoyer"_s, u"envoyer"_s, materialQIcon(kSend, Qt::white, 18));
    m_envoyer->setProperty("cashin", u"whatsapp"_s);
    m_envoyer->setLook(BusyButton::Look::Leading);
    addAction(m_envoyer);
    connect(m_envoyer, &QPushButton::clicked, this, &_WhatsAppRecuDialog::_envoyer);
}

QString _WhatsAppRecuDialog::texteRecu(const Vente& v) {
    const MoneyFormatter fcfa = moneyFormatter(u"FCFA"_s);
    // Each empty string in the list becomes a blank line once joined.
    QStringList lines{u"*🧾 Reçu Tavik Event*"_s, QString()};
    for (const LigneVente& l : v.lignes)
        lines << QString::number(l.quantite) + u"× "_s + isolated(l.nomProduit) + u" — "_s +
                     fcfa.format(l.montant());
    // The discount is worked out from the gross total, and the minus sign is part of the text
    // here, not of the formatted amount.
    if (v.remise)
        lines << u"Remise ("_s + pos_models::enumLabel(v.remise->motif) + u") : -"_s +
                     fcfa.format(v.remise->calculer(v.totalBrut));
    lines << QString() << u"*Total : "_s + fcfa.format(v.shownTotal()) + u"*"_s
          << u"Paiement : "_s + payment_text::label(v);
    // Adds nothing for a payment in one mode. A split of 3000 in cash and 2000 by Wave reads
    // "Mixte" above, then one indented line per mode with its amount.
    for (const QString& part : payment_text::parts(v, fcfa, u" : "_s))
        lines << u"  "_s + part;
    lines << QString() << u"_Tavik Event_"_s;
    return lines.join(u'\n');
}

// Keeps ASCII digits only, so digits of other scripts are dropped as well: "+225 01-02 03" gives
// "+225010203", and a field without digits or "+" gives an empty string.
QString _WhatsAppRecuDialog::numeroNettoye(const QString& typed) {
    QString number;
    for (const QChar c : typed.trimmed())
        if ((c >= u'0' && c <= u'9') || c == u'+')
            number += c;
    return number;
}

// Both buttons change together, so "Ignorer" cannot close the dialog while a send is under way.
void _WhatsAppRecuDialog::setBusy(bool busy) {
    m_envoyer->setBusy(busy);
    m_ignorer->setEnabled(!busy);
}

void _WhatsAppRecuDialog::_envoyer() {
    if (m_envoyer->isBusy())
        return;
    setBusy(true);
    try {
        // The mark is a write to the till's sales: refused, before the link opens, while another
        // user is viewed or no account is signed in.
        session::requireAccount();
        // Text and PDF are both built before the link opens, so a receipt that fails to build
        // leaves nothing sent or marked.
        const QString texte = texteRecu(m_vente);
        const QByteArray pdf = PosRecuGenerator::pdf(m_vente);
        // The sale is marked sent only once the link has opened.
        if (sendByWhatsApp(texte, u"le reçu"_s, numeroNettoye(m_tel->text())))
            pos_models::marquerVentes(m_caisseId, {{m_vente.id, Vente::Changes{.recuWaSent = true}}});
        // Reached whether or not the link opened: that result decides only the mark.
        platform::share().shareDataAs(pdf, PosRecuGenerator::fileName(m_vente));
    } catch (...) {
        // The dialog stays open with its buttons usable again, so the cashier can retry or skip.
        setBusy(false);
        showSnackBar(erreurMessage(std::current_exception()), SnackKind::Error);
        return;
    }
    close(true);
}
