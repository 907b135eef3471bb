#pragma once

#include "features/commande_table/reglages/reglages_widgets.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;

// How a space's customers receive their orders: the three modes, the delivery
// fee and zones, and the WhatsApp recipients of orders. Loaded when the page
// opens, edited on the page only, and written back whole by "Enregistrer".
class MenuRetraitScreen : public ReglagesPage {
    Q_OBJECT
public:
    explicit MenuRetraitScreen(QString espaceId, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _addZone();
    QCoro::Task<> _addWhatsapp();
    QCoro::Task<bool> _save();

    _ModeSwitch* surPlaceSwitch() const { return m_surPlace; }
    _ModeSwitch* emporterSwitch() const { return m_emporter; }
    _ModeSwitch* livraisonSwitch() const { return m_livraison; }
    QLineEdit* fraisField() const { return m_frais; }
    QLabel* fraisLabel() const { return m_fraisLabel; }
    QWidget* livraisonBlock() const { return m_livraisonBlock; }
    const QList<QJsonObject>& zones() const { return m_zones; }
    const QList<QJsonObject>& whatsapps() const { return m_whatsapps; }

private:
    void fill(const QJsonObject& record);
    void showLivraison();
    void showZones();
    void showWhatsapps();

    _ModeSwitch* m_surPlace;
    _ModeSwitch* m_emporter;
    _ModeSwitch* m_livraison;
    QWidget* m_livraisonBlock;
    QLabel* m_fraisLabel;
    QLineEdit* m_frais;
    QVBoxLayout* m_zoneRows;
    QVBoxLayout* m_whatsappRows;
    QList<QJsonObject> m_zones;
    QList<QJsonObject> m_whatsapps;
};
