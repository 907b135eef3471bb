#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// The backend refused the request (or the session could not be renewed).
class ApiException : public std::exception {
public:
    ApiException(int statusCode, QString message);
    int statusCode() const { return m_statusCode; }
    const QString& message() const { return m_message; }
    // "ApiException(<status>): <message>"
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_statusCode;
    QString m_message;
    std::string m_what;
};

// No answer: network unreachable, connection refused or dropped, or time-out.
class NetworkException : public std::runtime_error {
public:
    NetworkException(const QString& message, bool timedOut, bool neverSent = false);
    bool timedOut() const { return m_timedOut; }
    // The backend cannot have carried the request out: it never left the device
    // (connection refused, unknown host, given up before it was sent), or its
    // answer said so (a 401) and was then given up (SessionMovedException).
    bool neverSent() const { return m_neverSent; }
    // What happened, without the name of the failure's kind that what() starts with.
    const QString& message() const { return m_message; }

private:
    bool m_timedOut;
    bool m_neverSent;
    QString m_message;
};

// A request given up because the session it was issued under has ended or
// switched (session::generation() moved): its answer, whatever it was, is
// neither applied nor replayed. `mayHaveLanded`: it was sent and no answer
// said it was not carried out (its answer was cut, or came too late).
class SessionMovedException : public NetworkException {
public:
    explicit SessionMovedException(bool mayHaveLanded);
};

// The answer was not JSON.
class DecodeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer was larger than any the program reads into memory: refused unread.
class AnswerTooLargeException : public DecodeException {
public:
    explicit AnswerTooLargeException(qint64 limitBytes);
    qint64 limitBytes() const { return m_limitBytes; }

private:
    qint64 m_limitBytes;
};

// A write whose answer is unknown: sent, it may have landed, and nothing read
// back tells. ApiClient throws it for a write whose answer was lost (with the
// network failure's text), ActionKey::send when reading back could not tell.
// userMessage() words it as uncertain, never as a failure.
class UncertainWrite : public NetworkException {
public:
    explicit UncertainWrite(const NetworkException& lost)
        : NetworkException(lost.message(), lost.timedOut(), false) {}
    UncertainWrite() : NetworkException(QStringLiteral("réponse perdue"), false, false) {}
};

// Whether a write answered `status` may have been carried out: a 5xx but 503,
// the backend (or the one behind a gateway) having failed while it carried the
// write out, perhaps after writing. A 503 turned it away before any work.
bool answerMayHaveLanded(int status);

// Whether `status`, answered to a copy of a write sent again under its key,
// says nothing of an earlier sending of it, which may have been carried out:
// given before the backend looks at the key (the token, the rights, the copy
// read too slowly, its load: 401, 403, 408, 429, 503), or while the key's
// first request may still be under way (409).
bool saysNothingOfAnEarlierSending(int status);

// Whether a write answered `status` (not a success) was refused for good: a
// retry would be refused again. A 401 is renewed, a 408 or a 429 carried
// nothing out and passes later, a 5xx may pass later too.
bool refusedForGood(int status);

// Whether a write that failed so may have been carried out by the backend: its
// answer was lost or unreadable, or answered by a failure that may follow a
// write (answerMayHaveLanded). Any other answer the backend gave, or a request
// that never left the device, carried nothing out.
bool mayHaveLanded(const std::exception_ptr& error);
