#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <stdexcept>

// Data that does not have the expected shape (a JSON answer or a stored record
// that is not what the reader needs). It is a fault of the program or of the
// data, not of the moment, so loading again cannot mend it.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
    using std::runtime_error::runtime_error;
};

// The text of a failure, as screens show it after "Erreur : ": the exception's
// own text (a network failure's without the name of its kind), or a generic
// sentence when it carries none.
QString errorMessage(std::exception_ptr error);

// What a screen says for the failures it words its own way. Anything left
// unset falls back to the failure's own text.
struct FailureTexts {
    // How a backend refusal (ApiException) without a text of its own reads.
    enum class Refusal {
        Message,  // the backend's message alone
        TextForm, // "ApiException(<status>): <message>"
    };
    Refusal refusal = Refusal::Message;
    QHash<int, QString> byStatus = {}; // a refusal with this status
    // A refusal whose message holds one of `words` (after byStatus): for a
    // screen that knows how its backend words a refusal.
    struct Words {
        QStringList words;
        QString text;
    };
    std::optional<Words> byWords = {};
    std::optional<QString> network = {};  // no answer: unreachable, dropped or timed out
    std::optional<QString> timedOut = {}; // a time-out, before `network`
    std::optional<QString> unreadable =
        {}; // an answer or record of the wrong shape (DecodeException, FormatError)
    std::optional<QString> other = {}; // any other failure, and `unreadable` when that is unset
    // A write whose answer is unknown (UncertainWrite): never worded as a failure.
    std::optional<QString> uncertain = {};
};

// The texts of the screens that show a refusal in its text form,
// "ApiException(<status>): <message>", and any other failure in its own text.
inline const FailureTexts kRefusalTextForm{.refusal = FailureTexts::Refusal::TextForm};

// What a write whose answer is unknown says, unless a screen words it its own way.
inline const QString kUncertainWrite =
    QStringLiteral("Enregistrement incertain : vérifiez avant de recommencer");
// Whether `error` is a write whose answer is unknown (UncertainWrite).
bool uncertainWrite(const std::exception_ptr& error);

// The one mapping from a failure to the user's text. It goes by the failure's
// type (ApiException and its status, NetworkException timed out or not,
// DecodeException, FormatError, any other) and never reads its text:
//   SessionMovedException  (a request given up at a session boundary) nothing (an empty text) once the
//   session
//                       has ended (signed out, or refused): what shows it belongs to that session;
//                       else that the session changed, and whether what was sent may have been
//                       recorded (never worded as a failure; FailureTexts do not apply)
//   UncertainWrite      texts.uncertain, else kUncertainWrite
//   ApiException        texts.byStatus[status], else texts.byWords, else its message or its text form
//   NetworkException    texts.timedOut (time-outs), texts.network, else its own text without the
//                       name of its kind ("serveur injoignable", never "SocketException: …")
//   DecodeException,
//   FormatError         texts.unreadable, else as anything else
//   anything else       texts.other, else its own text ("Une erreur est survenue" when it has none)
QString userMessage(std::exception_ptr error, const FailureTexts& texts = {});

// The line a screen shows for a failure after its own word ("Échec", "Erreur"):
// "<word> : " and userMessage(). A write whose outcome is unknown and a request
// given up at a session boundary did not fail: their text stands without the
// word. Empty when nothing is to be shown.
QString failureLine(const QString& word, std::exception_ptr error, const FailureTexts& texts = {});
// Whether `error` failed, as failureLine() words it: neither a write whose
// outcome is unknown nor a request given up at a session boundary did. A screen
// that says a failure in a sentence of its own says the others with userMessage().
bool failedOutright(const std::exception_ptr& error);

// "Erreur : " and the failure's own text, as the snack bars of most actions say
// it; as failureLine() for what did not fail.
QString erreurMessage(std::exception_ptr error);
