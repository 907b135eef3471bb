#include "core/errors.h"

#include "core/api/api_exception.h"

namespace {

const QString& generic() {
    static const QString text = QStringLiteral("Une erreur est survenue");
    return text;
}

QString ownText(const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    return text.isEmpty() ? generic() : text;
}

// A user never reads the name of a failure's kind ("SocketException: …").
QString ownText(const NetworkException& e) {
    return e.message().isEmpty() ? generic() : e.message();
}

} // namespace

QString errorMessage(std::exception_ptr error) {
    if (!error)
        return generic();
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
    if (uncertainWrite(error))
        return texts.uncertain.value_or(kUncertainWrite);
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        if (const auto it = texts.byStatus.constFind(e.statusCode()); it != texts.byStatus.cend())
            return *it;
        if (texts.byWords)
            for (const QString& word : texts.byWords->words)
                if (e.message().contains(word))
                    return texts.byWords->text;
        if (texts.refusal == FailureTexts::Refusal::TextForm)
            return e.toString();
        return e.message().isEmpty() ? generic() : e.message();
    } catch (const NetworkException& e) {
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

QString erreurMessage(std::exception_ptr error) {
    return QStringLiteral("Erreur : ") + errorMessage(std::move(error));
}
