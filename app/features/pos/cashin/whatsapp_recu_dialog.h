#pragma once

#include "features/pos/pos_models.h"
#include "ui/kit/sheet_scaffold.h"

#include <optional>

class BusyButton;
class QLineEdit;
class QPushButton;

// Right after a sale: offers to send the customer the receipt by WhatsApp (a
// short text in the click-to-chat link) with the PDF receipt saved beside it.
// Closes with true when the next step of the sale should follow ("Ignorer",
// or a send that went through); a tap outside closes it with nothing.
class _WhatsAppRecuDialog : public SheetScaffold {
    Q_OBJECT
public:
    _WhatsAppRecuDialog(Vente vente, QString caisseId, std::optional<QString> tel, QWidget* parent = nullptr);

    QLineEdit* _telCtrl() const { return m_tel; }
    void _envoyer();

    // The receipt as a WhatsApp text (bold and italics in its markup).
    static QString texteRecu(const Vente& vente);
    // The typed number with only its digits and "+" kept.
    static QString numeroNettoye(const QString& typed);

private:
    void setBusy(bool busy);

    Vente m_vente;
    QString m_caisseId;
    QLineEdit* m_tel;
    QPushButton* m_ignorer;
    BusyButton* m_envoyer;
};
