#include "core/errors.h"

QString errorMessage(std::exception_ptr error) {
    const QString generic = QStringLiteral("Une erreur est survenue");
    if (!error)
        return generic;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? generic : text;
    } catch (...) {
        return generic;
    }
}
