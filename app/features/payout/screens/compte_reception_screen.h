#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class BusyButton;
class CaptionedField;
class PageScaffold;
class QLabel;
class QLineEdit;
class QPushButton;
class Submitter;

// The organisation's receiving account: a mobile-money operator with its
// number, or cash handed over in person, and the holder's name. Loads the
// current account itself and closes after a successful save.
class CompteReceptionScreen : public QWidget {
    Q_OBJECT
public:
    explicit CompteReceptionScreen(QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<QString> payoutMethod() const { return m_payoutMethod; }

private:
    QCoro::Task<> _load();
    bool _estCash() const { return m_payoutMethod == QLatin1String("CASH"); }
    bool _canSave() const;
    // Longer than a number can be (15 digits, the international numbering's limit).
    void choose(const QString& method);
    void refresh();
    QCoro::Task<bool> _save();

    PageScaffold* m_page;
    QLabel* m_loadError;
    QWidget* m_numberBlock;
    QLineEdit* m_number;
    CaptionedField* m_numberField;
    QLineEdit* m_name;
    BusyButton* m_button;
    Submitter* m_submit;
    QList<QPushButton*> m_chips;
    std::optional<QString> m_payoutMethod;
    bool m_loading = true;
};
