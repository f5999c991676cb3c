/*
 * Turns a captured failure into German user text by rethrowing it and letting the first matching
 * handler answer. Handlers are tried in order, so a more specific type must stay above a broader
 * one. Any type not listed, including other std::exception kinds, gets the generic text at the
 * end.
 */
#include "ErrorText.h"

#include "DomainError.h"
#include "MasterError.h"
#include "SessionJson.h"

#include <filesystem>
#include <new>
#include <system_error>

namespace kovix::workflow {

QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const models::MasterError& error) {
        const auto message = error.message();
        return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    } catch (const platform::DomainError& error) {
        return QString::fromUtf8(error.what());
    } catch (const models::DecodingError&) {
        return QStringLiteral(
            "Die Datei konnte nicht gelesen werden, da sie nicht das richtige Format hat.");
    } catch (const models::EncodingError&) {
        return QStringLiteral(
            "Die Datei konnte nicht gesichert werden, da die Einstellungen "
            "ungültige Werte enthalten.");
    } catch (const std::filesystem::filesystem_error& error) {
        // Only the error code is passed on, with a German fallback text, so the library's English
        // what() never reaches the user.
        return QString::fromUtf8(
            platform::posixError(error.code().value(), "Der Dateizugriff ist fehlgeschlagen.")
                .what());
    } catch (const std::bad_alloc&) {
        // Out of memory is reported with MasterError's allocation message, built here because no
        // such error was thrown.
        return QString::fromUtf8(models::MasterError(models::MasterError::Kind::allocation).what());
    } catch (...) {
    }
    return QStringLiteral("Der Vorgang ist unerwartet fehlgeschlagen.");
}

} // namespace kovix::workflow
