#pragma once

#include "features/commande_table/reglages/reglages_widgets.h"

#include <QCoroTask>
#include <QString>

class QLineEdit;

// The presentation video shown at the head of a space's ordering link: one
// YouTube or TikTok link, loaded when the page opens and saved back as typed
// (trimmed); the empty link removes the video.
class MenuVitrineScreen : public ReglagesPage {
    Q_OBJECT
public:
    explicit MenuVitrineScreen(QString espaceId, QWidget* parent = nullptr);

    QLineEdit* lienField() const { return m_lien; }
    QCoro::Task<bool> _save();

private:
    QLineEdit* m_lien;
};
