#pragma once

#include "features/promotions/promotion.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QStringList>

class CaptionedField;
class DropDown;
class QLabel;
class QLineEdit;
class QPushButton;

// "Nouvelle promotion": a space, an offer name, a discount and conditions,
// the last day, and the preview customers will see. "Publier sur
// Tavikplace" posts it and closes the sheet with true.
//
// Object names for tests: "espace", "typeOffre", "reduction", "conditions",
// "compteur", "finOffre", "apercu", "erreur", "publier".
class _PromotionForm : public SheetScaffold {
    Q_OBJECT
public:
    _PromotionForm(QList<QJsonObject> targets, QStringList titles, QWidget* parent = nullptr);

    promotion::Draft draft() const;
    QDate end() const { return m_end; }
    QString previewText() const;
    QString errorText() const;

    QCoro::Task<> _submit();
    QCoro::Task<> _pickEnd();

private:
    void refreshPreview();
    void setEnd(const QDate& day);

    DropDown* m_target;
    DropDown* m_title;
    QLineEdit* m_discount;
    CaptionedField* m_discountField;
    QLineEdit* m_conditions;
    CaptionedField* m_conditionsField = nullptr;
    QLabel* m_counter;
    QPushButton* m_endButton;
    QLabel* m_preview;
    QLabel* m_error;
    QPushButton* m_publish;
    QDate m_end;
    bool m_busy = false;
};
