/*
 * Turns a captured exception into the French text a user sees, by rethrowing it and catching it by
 * type. A request given up at a session boundary is looked for first, then, in userMessage(), a
 * write of unknown outcome, and only then the ordinary failures. failureLine() and erreurMessage()
 * build on these texts and ask failedOutright() whether a word such as "Erreur" may stand in
 * front.
 */
#include "core/errors.h"

#include "core/api/api_exception.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"

namespace {

const QString& generic() {
    static const QString text = QStringLiteral("Une erreur est survenue");
    return text;
}

QString ownText(const std::exception& e) {
    // FormatError stores its message through toStdString(), which gives UTF-8, so reading it back
    // as UTF-8 keeps the accents.
    const QString text = QString::fromUtf8(e.what());
    return text.isEmpty() ? generic() : text;
}

// A user never reads the name of a failure's kind ("SocketException: …").
QString ownText(const NetworkException& e) {
    return e.message().isEmpty() ? generic() : e.message();
}

// A request given up at a session boundary was not a network failure: the
// session changed. Once the session has ended (a sign-out, from the moment it
// starts, or the backend's refusal), whatever shows it belongs to that session,
// and nothing is said.
QString movedText(const SessionMovedException& e) {
    // The empty text returned for an ended session is an answer in itself, "say nothing". Callers
    // must test the optional from sessionMovedText(), not whether its text is empty, or they would
    // go on to word a failure.
    const std::optional<session::Boundary> last = session::lastBoundary();
    if (session::noAccount() || last == session::Boundary::SignOut || last == session::Boundary::Ended)
        return {};
    return e.neverSent() ? QStringLiteral("La session a changé : demande abandonnée, rien n'a été enregistré")
                         : QStringLiteral("La session a changé avant la réponse : l'envoi a peut-être été "
                                          "enregistré, vérifiez avant de recommencer");
}

// The text of a request given up at a session boundary; none for any other failure.
std::optional<QString> sessionMovedText(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SessionMovedException& e) {
        return movedText(e);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

QString errorMessage(std::exception_ptr error) {
    if (!error)
        return generic();
    if (std::optional<QString> moved = sessionMovedText(error))
        return *moved;
    // Handlers are tried from top to bottom, so the specific ones stand before std::exception,
    // which would otherwise take any failure derived from it.
    try {
        std::rethrow_exception(error);
    } catch (const NetworkException& e) {
        return ownText(e);
    } catch (const std::exception& e) {
        return ownText(e);
    } catch (...) {
        return generic();
    }
}

bool uncertainWrite(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const UncertainWrite&) {
        return true;
    } catch (...) {
    }
    return false;
}

QString userMessage(std::exception_ptr error, const FailureTexts& texts) {
    if (!error)
        return texts.other.value_or(generic());
    if (std::optional<QString> moved = sessionMovedText(error))
        return *moved;
    // Asked before the typed handlers below: an exception that is an UncertainWrite and also one
    // of their types must not be worded as a plain failure.
    if (uncertainWrite(error))
        return texts.uncertain.value_or(kUncertainWrite);
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // The status decides first: with a text set for 409, a 409 gets that text and `byWords` is
        // not looked at.
        if (const auto it = texts.byStatus.constFind(e.statusCode()); it != texts.byStatus.cend())
            return *it;
        // One word found anywhere in the message is enough, and the match is case-sensitive.
        if (texts.byWords)
            for (const QString& word : texts.byWords->words)
                if (e.message().contains(word))
                    return texts.byWords->text;
        if (texts.refusal == FailureTexts::Refusal::TextForm)
            return e.toString();
        return e.message().isEmpty() ? generic() : e.message();
    } catch (const NetworkException& e) {
        // A time-out without a text of its own falls through to `network`, then to the failure's
        // own text.
        if (e.timedOut() && texts.timedOut)
            return *texts.timedOut;
        return texts.network.value_or(ownText(e));
    } catch (const DecodeException& e) {
        return texts.unreadable ? *texts.unreadable : texts.other.value_or(ownText(e));
    } catch (const FormatError& e) {
        return texts.unreadable ? *texts.unreadable : texts.other.value_or(ownText(e));
    } catch (const std::exception& e) {
        return texts.other.value_or(ownText(e));
    } catch (...) {
        return texts.other.value_or(generic());
    }
}

bool failedOutright(const std::exception_ptr& error) {
    // A null error counts as a failure, since neither probe recognises it: failureLine("Échec",
    // nullptr) gives "Échec : Une erreur est survenue".
    return !uncertainWrite(error) && !sessionMovedText(error);
}

QString failureLine(const QString& word, std::exception_ptr error, const FailureTexts& texts) {
    const QString text = userMessage(error, texts);
    return failedOutright(error) ? word + QStringLiteral(" : ") + text : text;
}

QString erreurMessage(std::exception_ptr error) {
    // What did not fail goes through userMessage() because errorMessage() has no case for an
    // uncertain write and would show the exception's own text.
    return failedOutright(error) ? QStringLiteral("Erreur : ") + errorMessage(error) : userMessage(error);
}
