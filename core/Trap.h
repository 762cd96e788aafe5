#pragma once
#include <QString>
#include <exception>
#include <utility>

#include "core/ErrorLog.h"

namespace velmora {

// Failure numbers the console raises itself (the classic runtime numbers, so a
// maintainer reading the log recognises them).
enum ErrorNumber : qint32 {
    ErrInvalidArgument = 5,
    ErrOverflow = 6,
    ErrSubscriptOutOfRange = 9,
    ErrTypeMismatch = 13,
    ErrFileNotFound = 53,
    ErrFileAlreadyOpen = 55,
    ErrPermissionDenied = 70,
    ErrPathFileAccess = 75,
    ErrPathNotFound = 76,
    ErrObjectNotSet = 91,
    ErrCannotCreateObject = 429,
    ErrAudio = 1000,       // a failure the audio engine reported
    ErrSaveServer = 1001,  // a failure the save server reported
    ErrInternal = 1002
};

// A failure raised inside a routine's body; the routine's trap logs it.
class Failure : public std::exception {
public:
    Failure(qint32 number, QString description) : m_number(number), m_description(std::move(description)) {}
    qint32 number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return "velmora::Failure"; }

private:
    qint32 m_number;
    QString m_description;
};

[[noreturn]] inline void raise(qint32 number, const QString& description) { throw Failure(number, description); }

// Runs a routine's body under a trap: any failure stops the body, is logged
// under the routine's module label and name, and the routine returns normally.
// Returns true when the body ran to its end. Nothing escapes it, so it is safe
// at the edge of every Qt slot and event handler.
template <class Body>
bool trapped(const QString& module, const QString& procName, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const Failure& f) {
        LogError(module, procName, f.number(), f.description());
    } catch (const std::exception& e) {
        LogError(module, procName, ErrInternal, QString::fromUtf8(e.what()));
    } catch (...) {
        LogError(module, procName, ErrInternal, QStringLiteral("Unknown failure"));
    }
    return false;
}

}  // namespace velmora
