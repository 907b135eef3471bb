#pragma once

#include "core/modules/feature_flags.h"
#include "core/providers/provider.h"
#include "features/espaces/espace_record.h"
#include "features/reservations/online/booking_link.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>
#include <optional>

class BusyButton;
class DropDown;
class PageScaffold;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Submitter;
class ToggleSwitch;

// "Nouveau lien de réservation": a space, the mode, an optional prefill and
// expiry, and with the deposit module on, the space's standing deposit rule
// and the deposit asked on this link. "Générer le lien" posts it and closes
// the page with the created link (a QJsonObject).
//
// Object names for tests: "espace", "reutilisable", "usageUnique",
// "clientNom", "clientTel", "expiration", "effacerExpiration", "acompte"
// (the deposit section), "acompteObligatoire", "demanderAcompte",
// "acompteSousTitre", "montantAcompte", "erreur", "genererLien".
class BookingLinkFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit BookingLinkFormScreen(QWidget* parent = nullptr);

    QString mode() const { return m_mode; }
    std::optional<QDate> expiry() const { return m_expiry; }
    bool depositRequired() const { return m_obligation; }
    // Answers to a space's deposit rule handled so far, kept or dropped.
    int configAnswers() const { return m_configAnswers; }
    bool depositAsked() const { return m_deposit; }
    QString errorText() const;
    // What "Générer le lien" would send.
    booking_link::Draft draft() const;

    QCoro::Task<> _loadEspaceCfg(QString espaceId);
    QCoro::Task<> _setAcompteObligatoire(bool value);
    QCoro::Task<bool> _submit();
    QCoro::Task<> _pickExpiry();

private:
    void setMode(const QString& mode);
    void setExpiry(std::optional<QDate> day);
    void setObligation(bool required);
    void setDeposit(bool asked);
    void showSpaces(const AsyncValue<QList<EspaceRecord>>& spaces);
    void refreshDeposit();
    bool depositModuleOn() const;

    PageScaffold* m_page;
    Submitter* m_submit;
    DropDown* m_espace;
    QPushButton* m_reusable;
    QPushButton* m_singleUse;
    QLineEdit* m_nom;
    QLineEdit* m_tel;
    QPushButton* m_expiryButton;
    QToolButton* m_clearExpiry;
    QFrame* m_depositSection;
    QWidget* m_obligationRow;
    ToggleSwitch* m_obligationSwitch;
    ToggleSwitch* m_depositSwitch;
    QLabel* m_depositSubtitle;
    QLineEdit* m_amount;
    QWidget* m_amountBox = nullptr;

    QString m_mode = QStringLiteral("REUSABLE");
    QString m_espaceId;
    std::optional<QDate> m_expiry;
    bool m_deposit = false;
    bool m_obligation = false;
    int m_configAnswers = 0;
    Binding<AsyncValue<QList<EspaceRecord>>> m_spaces;
    Binding<AsyncValue<FeatureMap>> m_features;
};
