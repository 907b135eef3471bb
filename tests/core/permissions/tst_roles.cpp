/*
 * Checks how role texts and the records that carry them are read from JSON and from the preference
 * store, and how they are written back. Most tests put raw text in the store, or build a JSON
 * object by hand, then load it and compare the typed result. What an unknown role becomes depends
 * on the reader: the current role, invitations and employees fall back to caissier, EquipeMembre
 * to serveur, and RolePersonnel to agentTerrain. init() installs an in-memory platform before each
 * test and each data row, so no row sees what another one stored.
 */
#include "core/errors.h"
#include "core/models/equipe_membre.h"
#include "core/models/invitation.h"
#include "core/permissions/employee_role.h"
#include "core/permissions/role_personnel.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class TstRoles : public QObject {
    Q_OBJECT

    PreferenceStore& prefs() { return platform::preferences(); }

private slots:
    void init() { testenv::installMemoryPlatform(); }

    void currentRole_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected"); // "" = owner
        // An invalid QVariant stands for a key that is not written at all. It differs from the
        // "empty" row below, whose QVariant is valid and holds an empty text: an absent key means
        // the owner, an empty one means caissier.
        QTest::newRow("absent") << QVariant() << QString();
        for (EmployeeRole role : employee_role::all()) {
            const QString n = employee_role::name(role);
            QTest::newRow(qPrintable(n)) << QVariant(n) << n;
        }
        // Matching is case-sensitive, so a known name in capitals is treated like an unknown one.
        // None of the three bad texts may read as the owner.
        QTest::newRow("capitals") << QVariant(QStringLiteral("GERANT")) << QStringLiteral("caissier");
        QTest::newRow("unknown") << QVariant(QStringLiteral("patron")) << QStringLiteral("caissier");
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("caissier");
    }
    void currentRole() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        if (stored.isValid())
            prefs().setString(QLatin1String(employee_model::kCurrentRoleKey), stored.toString());
        const auto role = employee_model::loadCurrentRole();
        // loadCurrentRole() gives an empty optional for the owner. It is turned into an empty text
        // here so that one column can describe both outcomes.
        QCOMPARE(role ? employee_role::name(*role) : QString(), expected);
    }

    void saveCurrentRoleStoresName() {
        employee_model::saveCurrentRole(EmployeeRole::receptionniste);
        QCOMPARE(prefs().getString(QLatin1String(employee_model::kCurrentRoleKey)).value(),
                 QStringLiteral("receptionniste"));
        QCOMPARE(employee_model::loadCurrentRole(), std::optional(EmployeeRole::receptionniste));
    }

    void rolePersonnel_data() {
        QTest::addColumn<QString>("text");
        // The enum travels through the table as an int, a type that QFETCH and QCOMPARE handle and
        // print without further help.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("label");
        QTest::newRow("reception") << "reception" << int(RolePersonnel::reception) << "Réception";
        QTest::newRow("agentTerrain")
            << "agentTerrain" << int(RolePersonnel::agentTerrain) << "Agent terrain";
        QTest::newRow("manager") << "manager" << int(RolePersonnel::manager) << "Manager";
        QTest::newRow("unknown") << "chef" << int(RolePersonnel::agentTerrain) << "Agent terrain";
        QTest::newRow("empty") << "" << int(RolePersonnel::agentTerrain) << "Agent terrain";
    }
    void rolePersonnel() {
        QFETCH(QString, text);
        QFETCH(int, role);
        QFETCH(QString, label);
        const RolePersonnel r = RolePermissions::fromString(text);
        QCOMPARE(int(r), role);
        QCOMPARE(RolePermissions::labelOf(r), label);
    }

    void rolePersonnelTable() {
        // The round trip through nameOf() and fromString() catches a role whose name is not
        // recognised: it would come back as agentTerrain, the fallback, and differ from r. The
        // size check makes sure that a role added to or lost from the table is noticed.
        QCOMPARE(RolePermissions::all().size(), 6);
        for (RolePersonnel r : RolePermissions::all())
            QCOMPARE(RolePermissions::fromString(RolePermissions::nameOf(r)), r);
        // rgba() puts alpha in the top byte, so the leading FF means fully opaque.
        QCOMPARE(RolePermissions::colorOf(RolePersonnel::securite).rgba(), 0xFFEF4444u);
        QCOMPARE(RolePermissions::permissionsOf(RolePersonnel::technicien),
                 QStringList({"Voir les équipements", "Enregistrer les sorties matériel"}));
    }

    void equipeMembre() {
        // Only id, role and espaceId are given, to pin the defaults. The numeric id 42 becomes the
        // text "42", a missing nom is empty, a missing statut is PENDING, a missing actif is true
        // and a missing telephone is an empty optional.
        const auto m = EquipeMembre::fromJson(QJsonObject{{"id", 42}, {"role", "boss"}, {"espaceId", "e1"}});
        QCOMPARE(m.id, QStringLiteral("42"));
        QCOMPARE(m.nom, QString());
        QCOMPARE(m.statut, QStringLiteral("PENDING"));
        QVERIFY(!m.estActif());
        QCOMPARE(m.role, EmployeeRole::serveur);
        QVERIFY(m.actif);
        QVERIFY(!m.telephone);

        // The opposite mix from above: statut is ACTIVE while actif is false. It shows that
        // estActif() follows statut and that the actif flag is kept apart from it.
        const auto a = EquipeMembre::fromJson(QJsonObject{{"id", "u-1"},
                                                          {"nom", "Awa"},
                                                          {"code", "TAV-AB12"},
                                                          {"statut", "ACTIVE"},
                                                          {"role", "comptable"},
                                                          {"telephone", "0700"},
                                                          {"actif", false}});
        QVERIFY(a.estActif());
        QCOMPARE(a.role, EmployeeRole::comptable);
        QCOMPARE(a.telephone.value(), QStringLiteral("0700"));
        QVERIFY(!a.actif);
    }

    void storedRecordsReadUnknownRoleAsCaissier() {
        // The two dates differ in form on purpose of the check: one has milliseconds, the other
        // has none, and both must parse. There is no "used" key, which must read as false.
        const QJsonArray invitations{QJsonObject{{"code", "TAV-AAAA"},
                                                 {"nom", "Koffi"},
                                                 {"role", "chef"},
                                                 {"expiresAt", "2026-08-01T10:00:00.000"},
                                                 {"createdAt", "2026-07-02T10:00:00"}}};
        prefs().setString(QLatin1String(employee_model::kInvitationsKey),
                          QString::fromUtf8(QJsonDocument(invitations).toJson()));
        // This record has no role at all, while the invitation above has an unknown one. Both must
        // end as caissier.
        const QJsonArray employees{QJsonObject{
            {"id", "e1"}, {"nom", "Ali"}, {"email", "a@b.ci"}, {"createdAt", "2026-07-02T10:00:00.000"}}};
        prefs().setString(QLatin1String(employee_model::kEmployeesKey),
                          QString::fromUtf8(QJsonDocument(employees).toJson()));

        const auto invs = employee_model::loadInvitations();
        QCOMPARE(invs.size(), 1);
        QCOMPARE(invs[0].role, EmployeeRole::caissier);
        QVERIFY(!invs[0].used);
        // The stored text carries no zone, so it is compared with a QDateTime built in local time.
        QCOMPARE(invs[0].createdAt, QDateTime(QDate(2026, 7, 2), QTime(10, 0)));
        const auto emps = employee_model::loadEmployees();
        QCOMPARE(emps.size(), 1);
        QCOMPARE(emps[0].role, EmployeeRole::caissier);
        QVERIFY(emps[0].actif);
    }

    void invitationJsonWritesOptionalKeysOnlyWhenPresent() {
        Invitation inv;
        inv.code = "TAV-ZZ99";
        inv.nom = "Ama";
        inv.role = EmployeeRole::serveur;
        inv.expiresAt = QDateTime(QDate(2026, 8, 1), QTime(9, 5, 7, 12));
        inv.createdAt = QDateTime(QDate(2026, 7, 2), QTime(9, 5, 7, 12));
        QJsonObject json = inv.toJson();
        // QJsonObject::keys() returns the keys sorted, so the expected list is alphabetical
        // whatever order toJson() inserts them in. The unset espaceNom and telephone must not
        // appear, not even as null or empty.
        QCOMPARE(json.keys(), QStringList({"code", "createdAt", "expiresAt", "nom", "role", "used"}));
        // Milliseconds are padded to three digits: 12 is written as .012.
        QCOMPARE(json["expiresAt"].toString(), QStringLiteral("2026-08-01T09:05:07.012"));
        inv.espaceNom = "Salle A";
        json = inv.toJson();
        QCOMPARE(json["espaceNom"].toString(), QStringLiteral("Salle A"));
        QVERIFY(!json.contains("telephone"));
        const Invitation back = Invitation::fromJson(json);
        // Comparing the two JSON objects covers every written field at once, including the
        // optional espaceNom.
        QCOMPARE(back.toJson(), json);
    }

    // The rows fail at different depths: text that is not JSON, JSON that is not an array, and an
    // array whose element lacks a required key. Each must raise FormatError for the whole list;
    // the bad element is not skipped.
    void malformedStoredLists_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("invitations not array") << employee_model::kInvitationsKey << "{\"a\":1}";
        QTest::newRow("invitation without code")
            << employee_model::kInvitationsKey
            << R"([{"nom":"x","expiresAt":"2026-01-01T00:00:00","createdAt":"2026-01-01T00:00:00"}])";
        QTest::newRow("employee without email")
            << employee_model::kEmployeesKey << R"([{"id":"1","nom":"x","createdAt":"2026-01-01T00:00:00"}])";
        QTest::newRow("employees garbage") << employee_model::kEmployeesKey << "not json";
    }
    void malformedStoredLists() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        prefs().setString(key, stored);
        if (key == QLatin1String(employee_model::kInvitationsKey))
            QVERIFY_THROWS_EXCEPTION(FormatError, employee_model::loadInvitations());
        else
            QVERIFY_THROWS_EXCEPTION(FormatError, employee_model::loadEmployees());
    }

    // A key that was never written is not malformed: it gives an empty list and no exception.
    void absentListsAreEmpty() {
        QVERIFY(employee_model::loadInvitations().isEmpty());
        QVERIFY(employee_model::loadEmployees().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstRoles)
#include "tst_roles.moc"
