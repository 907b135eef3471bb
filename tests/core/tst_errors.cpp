/*
 * Checks which French sentence the user sees for a given failure. Exceptions are built as
 * exception_ptr values without being thrown here, then passed with a set of FailureTexts to
 * userMessage, or to failureLine, erreurMessage and errorMessage, which the screens' lines come
 * from. The first table covers the default texts and those of sign-in, registration and joining;
 * the second covers requests given up because the session changed, where the last boundary crossed
 * decides the wording.
 */
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "features/auth/auth_api.h"
#include "features/auth/register_join_session.h"

#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QTest>

// Makes the type known to Qt's meta-type system, which the "error" column and its QFETCH rely on.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace Qt::StringLiterals;

namespace {

// The expected sentences are written out here instead of being taken from the code under test, so
// a changed wording makes its rows fail.
const QString kCredentials = u"Identifiants Tavikplace incorrects"_s;
const QString kSlowSignIn =
    u"Le serveur met du temps à répondre (démarrage). Patientez quelques secondes puis réessayez."_s;
const QString kSlow = u"Le serveur met du temps à répondre (démarrage). Réessayez."_s;
const QString kAccountExists = u"Un compte existe déjà avec cet email. Connectez-vous."_s;
const QString kInvalidCode = u"Code invalide, expiré ou désactivé."_s;
const QString kConnection = u"Connexion impossible. Vérifiez votre réseau et réessayez."_s;

// E is named by the caller and the arguments are forwarded to its constructor. The pointer holds
// an object of exactly type E, which matters because the texts are chosen by type.
template <class E, class... Args> std::exception_ptr failure(Args&&... args) {
    return std::make_exception_ptr(E(std::forward<Args>(args)...));
}

// Turns the name in a row's "texts" column into a set of texts. The local sets are static because
// a reference is returned. A name that matches none gets the default set, so a mistyped name in a
// row quietly tests the plain texts.
const FailureTexts& textsNamed(const QString& name) {
    static const FailureTexts plain;
    static const FailureTexts textForm{.refusal = FailureTexts::Refusal::TextForm};
    // Has a text for 404 only, so that a refusal with another status shows what happens when
    // byStatus has no entry for it.
    static const FailureTexts everything{.byStatus = {{404, u"Introuvable"_s}},
                                         .network = u"Hors ligne"_s,
                                         .timedOut = u"Trop lent"_s,
                                         .unreadable = u"Réponse illisible"_s,
                                         .other = u"Autre"_s};
    if (name == "signIn")
        return auth_api::failureTexts();
    if (name == "registration")
        return register_join::registrationFailureTexts();
    if (name == "join")
        return register_join::joinFailureTexts();
    if (name == "textForm")
        return textForm;
    if (name == "everything")
        return everything;
    return plain;
}

} // namespace

class TstErrors : public QObject {
    Q_OBJECT

private slots:
    // The failure's type and status choose the text; its words never do.
    void userMessage_data() {
        QTest::addColumn<QString>("texts");
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("shown");

        // Messages arrive as UTF-8 literals and are decoded here, so the accents survive the
        // comparison.
        const auto refusal = [](int status, const char* message) {
            return failure<ApiException>(status, QString::fromUtf8(message));
        };
        // The last argument tells a time-out (true) from a connection that failed (false); sets
        // with both texts word the two differently.
        const auto timeout = failure<NetworkException>(u"Operation canceled"_s, true);
        const auto dropped = failure<NetworkException>(u"Connection refused"_s, false);
        const auto undecodable = failure<DecodeException>("réponse illisible du serveur");
        const auto badRecord = failure<FormatError>("liste attendue");
        const auto logic = failure<std::logic_error>("état inattendu");
        // Has an empty what(), to reach the general sentence by way of a failure that is not a
        // refusal.
        const auto empty = failure<std::runtime_error>("");

        QTest::newRow("plain: refusal is its message")
            << "" << refusal(409, "Créneau déjà pris") << "Créneau déjà pris";
        // With no message to show, the general sentence is used; the status 500 is not shown.
        QTest::newRow("plain: a refusal without message")
            << "" << refusal(500, "") << "Une erreur est survenue";
        // No name of a failure's kind reaches the user.
        QTest::newRow("plain: time-out") << "" << timeout << "Operation canceled";
        QTest::newRow("plain: dropped") << "" << dropped << "Connection refused";
        // The text form changes refusals only: a network failure reads as it does with the default
        // set.
        QTest::newRow("text form: dropped") << "textForm" << dropped << "Connection refused";
        QTest::newRow("plain: undecodable") << "" << undecodable << "réponse illisible du serveur";
        QTest::newRow("plain: bad record") << "" << badRecord << "liste attendue";
        QTest::newRow("plain: other") << "" << logic << "état inattendu";
        QTest::newRow("plain: other without text") << "" << empty << "Une erreur est survenue";
        // A null exception_ptr is accepted and gives the general sentence, so callers need not
        // test for it first.
        QTest::newRow("plain: no failure") << "" << std::exception_ptr() << "Une erreur est survenue";
        // Here the status is put before the message, where the default set gives the message
        // alone.
        QTest::newRow("text form") << "textForm" << refusal(409, "Créneau déjà pris")
                                   << "ApiException(409): Créneau déjà pris";
        // The text for the status replaces the backend's message, so "x" is not shown.
        QTest::newRow("every text: status") << "everything" << refusal(404, "x") << "Introuvable";
        // Without an entry for 403 the backend's message is shown. The "other" text does not step
        // in for a refusal.
        QTest::newRow("every text: other status") << "everything" << refusal(403, "Interdit") << "Interdit";
        QTest::newRow("every text: time-out") << "everything" << timeout << "Trop lent";
        QTest::newRow("every text: dropped") << "everything" << dropped << "Hors ligne";
        QTest::newRow("every text: undecodable") << "everything" << undecodable << "Réponse illisible";
        // A record of the wrong shape shares the text of an answer that could not be decoded.
        QTest::newRow("every text: bad record") << "everything" << badRecord << "Réponse illisible";
        QTest::newRow("every text: other") << "everything" << logic << "Autre";

        // Sign-in.
        QTest::newRow("sign-in: 401")
            << "signIn" << refusal(401, "Jeton Tavikplace invalide") << kCredentials;
        // A refusal that says "incorrect", "invalide" or "401" is about the credentials, whatever its status.
        QTest::newRow("sign-in: 'incorrect' in a 400")
            << "signIn" << refusal(400, "Mot de passe incorrect") << kCredentials;
        // The status is not 401 here: the word in the message selects the credentials text, so for
        // sign-in a refusal's words count as well as its status.
        QTest::newRow("sign-in: 'invalide' in a 422")
            << "signIn" << refusal(422, "Valeur invalide") << kCredentials;
        QTest::newRow("sign-in: message naming 401")
            << "signIn" << refusal(500, "Erreur 401 en amont") << kCredentials;
        // Neither the status nor the words point to the credentials, so the refusal is shown in
        // text form, status included.
        QTest::newRow("sign-in: 409") << "signIn" << refusal(409, "Compte suspendu jusqu'au 12 mars")
                                      << "ApiException(409): Compte suspendu jusqu'au 12 mars";
        QTest::newRow("sign-in: time-out") << "signIn" << timeout << kSlowSignIn;
        // Sign-in gives a time-out and a failed connection the same text, the one that asks for a
        // few seconds of patience.
        QTest::newRow("sign-in: unreachable") << "signIn" << dropped << kSlowSignIn;
        // Sign-in sets no text for an unreadable answer, so the exception's own words come
        // through.
        QTest::newRow("sign-in: undecodable") << "signIn" << undecodable << "réponse illisible du serveur";
        // This type carries a sentence already meant for the user, and it is shown unchanged.
        QTest::newRow("sign-in: no session")
            << "signIn"
            << failure<auth_api::SignInFailure>(
                   "Le serveur n'a pas ouvert de session. Réessayez dans un instant.")
            << "Le serveur n'a pas ouvert de session. Réessayez dans un instant.";
        QTest::newRow("sign-in: other failure") << "signIn" << logic << "état inattendu";

        // Registration.
        QTest::newRow("registration: 409") << "registration" << refusal(409, "Conflit") << kAccountExists;
        // The status is 400, so it is the phrase in the message that leads to the text about an
        // existing account.
        QTest::newRow("registration: the backend says 'existe déjà'")
            << "registration" << refusal(400, "Cet email existe déjà") << kAccountExists;
        // The status is looked for in refusals only: a 409 mentioned in a runtime_error changes
        // nothing, and its text is shown as it is.
        QTest::newRow("registration: 409 in another failure's text")
            << "registration" << failure<std::runtime_error>("erreur 409 en amont") << "erreur 409 en amont";
        QTest::newRow("registration: 500")
            << "registration" << refusal(500, "Panne") << "ApiException(500): Panne";
        QTest::newRow("registration: time-out") << "registration" << timeout << kSlow;
        QTest::newRow("registration: unreachable") << "registration" << dropped << kSlow;
        // The account may exist although no answer came, so the text asks for a retry with the
        // same entries or a sign-in. It takes the place of kUncertainWrite, which other writes
        // show.
        QTest::newRow("registration: answer lost")
            << "registration" << failure<UncertainWrite>()
            << u"Création du compte incertaine : il a peut-être été créé. Réessayez sans rien changer, ou "
               u"connectez-vous."_s;
        QTest::newRow("registration: no session")
            << "registration" << std::make_exception_ptr(register_join::MissingSessionError())
            << "Réponse du serveur sans session. Réessayez.";

        // Joining a team.
        QTest::newRow("join: 404") << "join" << refusal(404, "Code inconnu") << kInvalidCode;
        // 400 and 404 share one text, whatever reason the backend gives for refusing the code.
        QTest::newRow("join: 400") << "join" << refusal(400, "Code expiré") << kInvalidCode;
        // For joining, a status without its own text shows the bare message, with no
        // "ApiException(403)" before it as sign-in or registration would have.
        QTest::newRow("join: 403") << "join" << refusal(403, "Équipe complète") << "Équipe complète";
        QTest::newRow("join: unreachable") << "join" << dropped << kConnection;
        // Joining treats an unreadable answer as a connection problem, while sign-in shows the
        // exception's own text.
        QTest::newRow("join: undecodable") << "join" << undecodable << kConnection;
    }
    // Shares its name with the function under test, hence the :: in the call below, without which
    // the slot would hide it.
    void userMessage() {
        QFETCH(QString, texts);
        QFETCH(std::exception_ptr, error);
        // Registration has its own function, which is given the exception alone; the other sets go
        // through the general one. QTEST compares the result with the row's "shown" column.
        if (texts == "registration")
            QTEST(register_join::registrationFailureText(error), "shown");
        else
            QTEST(::userMessage(error, textsNamed(texts)), "shown");
    }

    // A request given up at a session boundary is not a network failure: once
    // the session has ended nothing is said; after a switch the line says the
    // session changed and whether what was sent may have been recorded, never
    // as a failure, whatever word or texts the screen uses.
    void sessionMovedWording_data() {
        QTest::addColumn<QString>(
            "boundary");                  // the last one crossed; "signed out": the device's values set aside
        QTest::addColumn<bool>("landed"); // sent, its answer cut
        QTest::addColumn<QString>("shown");
        const QString notSent = u"La session a changé : demande abandonnée, rien n'a été enregistré"_s;
        const QString maybe = u"La session a changé avant la réponse : l'envoi a peut-être été enregistré, "
                              u"vérifiez avant de recommencer"_s;
        // After a sign-out the line is empty whether or not the request had left, so both values
        // of landed are tried.
        QTest::newRow("sign-out, not sent") << "sign-out" << false << "";
        QTest::newRow("sign-out, cut after sending") << "sign-out" << true << "";
        QTest::newRow("refused renewal") << "ended" << true << "";
        // Crosses the same boundary as the "view stop" row, yet says nothing, because the session
        // had already ended before the view stopped.
        QTest::newRow("signed out, then a view stop") << "signed out" << false << "";
        QTest::newRow("view start, not sent") << "view start" << false << notSent;
        // Differs from the row above only in landed: once the request was sent, the line can no
        // longer say that nothing was recorded.
        QTest::newRow("view start, cut after sending") << "view start" << true << maybe;
        QTest::newRow("view stop, cut after sending") << "view stop" << true << maybe;
        QTest::newRow("sign-in overtaken") << "sign-in" << false << notSent;
    }
    void sessionMovedWording() {
        QFETCH(QString, boundary);
        QFETCH(bool, landed);
        QFETCH(QString, shown);
        testenv::installMemoryPlatform();
        // "signed out" and "view stop" map to the same boundary; what separates them is the state
        // of the preferences prepared below.
        const std::map<QString, session::Boundary> boundaries{
            {u"sign-out"_s, session::Boundary::SignOut},    {u"ended"_s, session::Boundary::Ended},
            {u"signed out"_s, session::Boundary::ViewStop}, {u"view start"_s, session::Boundary::ViewStart},
            {u"view stop"_s, session::Boundary::ViewStop},  {u"sign-in"_s, session::Boundary::SignIn}};
        if (boundary == u"signed out"_s) {
            // The account is recorded first, then its values are set aside, all before the
            // boundary is crossed. This leaves the device without a session when the message is
            // built.
            platform::preferences().setString(u"session_account"_s, u"awa"_s);
            session::clearPreferences(session::ClearMode::SetAside);
        }
        { const session::BoundaryScope moved(boundaries.at(boundary)); }
        // Built once the scope above has closed, so the boundary is already behind when the
        // wording is chosen.
        const std::exception_ptr error = failure<SessionMovedException>(landed);
        // Both texts are set on purpose: if the failure were taken for a network or unknown one,
        // one of them would show up in the result.
        const FailureTexts texts{.network = u"connexion impossible"_s, .other = u"Autre"_s};
        QCOMPARE(::userMessage(error, texts), shown);
        // The word passed in must not appear: a session that changed is not reported as a failure,
        // and an empty text stays empty instead of becoming a lone "Échec : ".
        QCOMPARE(failureLine(u"Échec"_s, error, texts), shown);
        QCOMPARE(erreurMessage(error), shown);
        QCOMPARE(errorMessage(error), shown);
    }
    // What did not fail reads without the word of a failure; what failed keeps it.
    void failureLineKeepsTheWordForFailures() {
        // An ordinary failure reads as the word, a spaced colon and the message.
        QCOMPARE(failureLine(u"Échec"_s, failure<NetworkException>(u"serveur injoignable"_s, false)),
                 u"Échec : serveur injoignable"_s);
        // An uncertain write may have succeeded, so neither the caller's word nor "Erreur" is put
        // before its text.
        QCOMPARE(failureLine(u"Échec"_s, failure<UncertainWrite>()), kUncertainWrite);
        QCOMPARE(erreurMessage(failure<UncertainWrite>()), kUncertainWrite);
    }

    void erreurMessageUsesTheOwnText() {
        // Refusals appear here in text form after the prefix, status included, unlike in
        // userMessage with its default texts.
        QCOMPARE(erreurMessage(failure<ApiException>(409, u"Créneau déjà pris"_s)),
                 u"Erreur : ApiException(409): Créneau déjà pris"_s);
        QCOMPARE(erreurMessage(failure<NetworkException>(u"Connection refused"_s, false)),
                 u"Erreur : Connection refused"_s);
        // Marked as a time-out, yet it reads like the failed connection above: only the
        // exception's own text follows the prefix.
        QCOMPARE(erreurMessage(failure<NetworkException>(u"serveur injoignable (Connexion refusée)"_s, true)),
                 u"Erreur : serveur injoignable (Connexion refusée)"_s);
        // A null pointer still gives a full line, with the general sentence after the prefix.
        QCOMPARE(erreurMessage(std::exception_ptr()), u"Erreur : Une erreur est survenue"_s);
    }
};

QTEST_MAIN(TstErrors)
#include "tst_errors.moc"
