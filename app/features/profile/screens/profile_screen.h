#pragma once

#include "core/errors.h"
#include "core/models/equipe_membre.h"
#include "core/models/invitation.h"
#include "core/permissions/employee_role.h"
#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class PageScaffold;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class _Avatar;
class _Section;
class _SettingsTile;
class _SettingsTileSwitch;
class ErrorView;

// The owner's view of the team: figures, the first four members and a way to
// the team screen. It shows the team as the backend lists it (the team
// screen's list) once followed, and the employee list kept on the device
// before that and whenever the backend's list cannot be read.
class _TeamPreviewCard : public QFrame {
    Q_OBJECT
public:
    explicit _TeamPreviewCard(QWidget* parent = nullptr);
    void showEmployees(const AsyncValue<QList<Employee>>& employees);
    void showTeam(const AsyncValue<QList<EquipeMembre>>& team);
    QPushButton* footer() const { return m_footer; }
    // What it shows, line by line (chips, rows, the "+N" line, the messages).
    QStringList shownTexts() const;

    // A member as the card shows it: active, with an account switched off, or (the backend's list)
    // waiting for the invitation to be used; the team screen reads the same three.
    enum class Standing { Active, Off, Pending };
    struct Member {
        QString nom;
        EmployeeRole role = EmployeeRole::caissier;
        Standing standing = Standing::Active;
    };

private:
    void render();
    void clear();

    QVBoxLayout* m_body;
    QPushButton* m_footer;
    AsyncValue<QList<Employee>> m_device = AsyncValue<QList<Employee>>::loading();
    std::optional<AsyncValue<QList<EquipeMembre>>> m_team;
};

// "Mon profil": who is signed in, their details, photo and the organisation's
// logo, the organisation's spaces, team and payments, the settings, help and
// legal pages, and the sign-out. A page above another, or a main-screen tab
// for team members (no way back then).
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    enum class Place { Page, Tab };
    explicit ProfileScreen(Place place = Place::Page, QWidget* parent = nullptr);

    _Avatar* avatar() const { return m_avatar; }
    QString shownName() const;
    QString shownEmail() const;
    // The row titled `title`, wherever it is (null when none).
    _SettingsTile* tile(const QString& title) const;
    // The headings of the sections shown, in order.
    QStringList sectionsShown() const;
    bool notificationsOn() const { return m_notifications; }
    _TeamPreviewCard* teamPreview() const { return m_team; }

    // The sign-out of both entry points: the app bar's icon and "Se déconnecter".
    QCoro::Task<> _signOut();
    // Changes one field of the user ("phone", "email"; "name" asks for both names).
    QCoro::Task<> _editField(QString field, QString label, QString current);
    QCoro::Task<> _editName(QString firstName, QString lastName);
    QCoro::Task<> _changePhoto();
    QCoro::Task<> _changeLogo();
    QCoro::Task<> _changePassword();
    QCoro::Task<> _showLanguageSheet();
    QCoro::Task<> _showAbout();
    // "Voir" beside the spaces: the main screen's "Espaces" tab.
    void _voir();

    // How the profile words failures after "Erreur : ".
    static FailureTexts failureTexts();
    // The text after "Erreur : " of an edit of the user's fields; the texts of a photo or logo's.
    static QString failureText(std::exception_ptr error);
    static FailureTexts imageFailureTexts();

private:
    void build();
    void watch();
    void refresh();
    // Reads again what this page shows from the backend ("Réessayer" after a failed read).
    void _reload();
    void showPhoto(const QString& url);
    bool ownerView() const;
    // The row opens the page of `route` (hidden while no feature offers it).
    void opensRoute(_SettingsTile* tile, const QString& route,
                    const detail::ProviderBase* refreshOnClose = nullptr);
    // Saves profile fields; the record is read again after a success.
    QCoro::Task<> saveProfile(QJsonObject fields);
    // Picks and uploads an image, then `save`s its address and says `done`.
    QCoro::Task<> uploadImage(std::function<QCoro::Task<>(QString)> save, QString done);
    void fail(std::exception_ptr error);

    Place m_place;
    PageScaffold* m_page = nullptr;
    _Avatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_email = nullptr;
    QList<_Section*> m_sections;
    QList<Subscription> m_watching;
    std::optional<Subscription> m_teamWatch;
    _TeamPreviewCard* m_team = nullptr;
    _Section* m_teamSection = nullptr;
    _Section* m_payments = nullptr;
    _Section* m_admin = nullptr;
    _Section* m_configuration = nullptr;

    _SettingsTile* m_fullName = nullptr;
    _SettingsTile* m_phone = nullptr;
    _SettingsTile* m_emailRow = nullptr;
    _SettingsTile* m_logo = nullptr;
    _SettingsTile* m_espacesRow = nullptr;
    _SettingsTile* m_promotions = nullptr;
    _SettingsTile* m_disputes = nullptr;
    _SettingsTile* m_wallet = nullptr;
    _SettingsTile* m_mesMontants = nullptr;
    _SettingsTile* m_walletAdmin = nullptr;
    _SettingsTile* m_montants = nullptr;
    _SettingsTileSwitch* m_theme = nullptr;
    _SettingsTileSwitch* m_notificationsRow = nullptr;

    QJsonObject m_user;
    // Whether m_user is the account as read, still on its way, or missing after a failure.
    AsyncDisplay m_userState = AsyncDisplay::Loading;
    // What the last save wrote, until the account is read again: a re-read that fails then still
    // shows the account as saved.
    QJsonObject m_saved;
    ErrorView* m_loadError = nullptr;
    AsyncValue<int> m_espaces;
    AsyncValue<QJsonObject> m_promotionsValue;
    AsyncValue<QJsonObject> m_disputesValue;
    AsyncValue<QJsonObject> m_branding;
    AsyncValue<std::optional<EmployeeRole>> m_role;
    bool m_isAdmin = false;
    bool m_notifications = true;
    bool m_uploading = false;
    bool m_signingOut = false;
    QString m_photoUrl;
};
