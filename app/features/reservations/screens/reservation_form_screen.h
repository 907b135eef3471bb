#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class ProgressRing;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct ReservationDraft;

// The page that creates a reservation by hand. It closes with true once the
// creation was sent or queued for later, and without a result when the user
// closes it. Only a refusal by the backend keeps it open.
//
// Its controls carry object names for tests and accessibility: "espace",
// "typeEvenement", "clientNom", "clientTelephone", "clientEmail",
// "nomEvenement", "nbInvites", "montantTotal", "acompteVerse", "notes", the
// tiles "debut" and "fin", the actions "creer" (app bar) and
// "creerReservation", the banner "erreur"; a field's message is "<name>Erreur".
class ReservationFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReservationFormScreen(QWidget* parent = nullptr);
    ~ReservationFormScreen() override;

    bool isBusy() const { return m_busy; }
    bool isLoadingEspaces() const { return m_loadingEspaces; }
    std::optional<QDateTime> debut() const { return m_debut; }
    std::optional<QDateTime> fin() const { return m_fin; }
    QString errorText() const;

    QCoro::Task<> _loadEspaces();
    QCoro::Task<> _pickDateTime(bool isStart);
    QCoro::Task<> _submit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Check {
        QLabel* message;
        std::function<QString()> problem; // empty when the field passes
    };

    QWidget* _espaceDropdown();
    QWidget* _typeDropdown();
    QWidget* _field(QLineEdit*& edit, const QString& name, const QString& label, char32_t icon,
                    bool required);
    QWidget* _phone();
    QWidget* _numField(QLineEdit*& edit, const QString& name, const QString& label, bool required,
                       bool decimal);
    QWidget* _dateTile(bool isStart);
    QWidget* fieldBox(const QString& name, const QString& label, QWidget* input,
                      std::function<QString()> problem = {});
    QLineEdit* lineEdit(const QString& name, const QString& label, char32_t icon);
    QWidget* buildForm();
    void section(QVBoxLayout* layout, const QString& title);

    bool validate();
    ReservationDraft draft() const;
    void setBusy(bool busy);
    void setError(const std::optional<QString>& error);
    void showDates();

    std::vector<Check> m_checks;
    QStackedWidget* m_pages;
    QVBoxLayout* m_column = nullptr;
    QComboBox* m_espace = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_clientNom = nullptr;
    QLineEdit* m_telephone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_nomEvenement = nullptr;
    QLineEdit* m_nbInvites = nullptr;
    QLineEdit* m_montant = nullptr;
    QLineEdit* m_acompte = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_debutTile = nullptr;
    QPushButton* m_finTile = nullptr;
    QWidget* m_errorBanner = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_createAction;
    ProgressRing* m_createActionRing;
    QPushButton* m_createButton = nullptr;
    ProgressRing* m_createButtonRing = nullptr;

    QJsonArray m_espaces;
    std::optional<QDateTime> m_debut;
    std::optional<QDateTime> m_fin;
    bool m_loadingEspaces = true;
    bool m_busy = false;
};
