/*
 * Builds the texts carried by the client's exceptions and sorts failures by what they say about a
 * write: possibly carried out, undecided, or refused for good. The status tests are independent of
 * one another; mayHaveLanded() applies the first of them to a caught exception.
 */
#include "core/api/api_exception.h"

// m_what is built by toString() from the two other members, so it must stay declared after them.
ApiException::ApiException(int statusCode, QString message)
    : m_statusCode(statusCode), m_message(std::move(message)), m_what(toString().toStdString()) {}

QString ApiException::toString() const {
    return QStringLiteral("ApiException(%1): %2").arg(m_statusCode).arg(m_message);
}

namespace {
// The sign-in screen tells a slow or missing server by these names in the text.
std::string networkText(const QString& message, bool timedOut) {
    return QString((timedOut ? QStringLiteral("TimeoutException: ") : QStringLiteral("SocketException: ")) +
                   message)
        .toStdString();
}
} // namespace

NetworkException::NetworkException(const QString& message, bool timedOut, bool neverSent)
    : std::runtime_error(networkText(message, timedOut)), m_timedOut(timedOut), m_neverSent(neverSent),
      m_message(message) {}

// The base class keeps the opposite fact, hence the negation.
SessionMovedException::SessionMovedException(bool mayHaveLanded)
    : NetworkException(QStringLiteral("requête abandonnée : la session a changé"), false, !mayHaveLanded) {}

namespace {
QString sizeText(qint64 bytes) {
    constexpr qint64 mega = 1024 * 1024;
    // Only whole multiples are shortened: 67108864 gives "64 Mo", 1500000 stays "1500000 octets".
    return bytes >= mega && bytes % mega == 0 ? QStringLiteral("%1 Mo").arg(bytes / mega)
                                              : QStringLiteral("%1 octets").arg(bytes);
}
} // namespace

AnswerTooLargeException::AnswerTooLargeException(qint64 limitBytes)
    : DecodeException(
          QStringLiteral("Réponse du serveur trop volumineuse (plus de %1) : elle n'a pas été lue.")
              .arg(sizeText(limitBytes))
              .toStdString()),
      m_limitBytes(limitBytes) {}

bool answerMayHaveLanded(int status) {
    return status >= 500 && status < 600 && status != 503;
}

bool saysNothingOfAnEarlierSending(int status) {
    return status == 401 || status == 403 || status == 408 || status == 409 || status == 429 || status == 503;
}

bool refusedForGood(int status) {
    // So 403, 404, 409 and 422 are final.
    return status < 500 && status != 401 && status != 408 && status != 429;
}

bool mayHaveLanded(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the stored type is recovered; `error` must not be null.
        // SessionMovedException and UncertainWrite land in the NetworkException branch.
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return answerMayHaveLanded(e.statusCode());
    } catch (const NetworkException& e) {
        return !e.neverSent();
    } catch (...) {
        // Anything else, such as a DecodeException, leaves the outcome unknown and counts as
        // possibly carried out.
        return true;
    }
}
