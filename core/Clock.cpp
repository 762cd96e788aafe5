#include "core/Clock.h"

#include <optional>

namespace velmora {

namespace {
std::function<QDateTime()>& clockFunction() {
    static std::function<QDateTime()> fn;
    return fn;
}
std::optional<QLocale>& localeOverride() {
    static std::optional<QLocale> locale;
    return locale;
}
}  // namespace

QDateTime currentDateTime() {
    const auto& fn = clockFunction();
    return fn ? fn() : QDateTime::currentDateTime();
}

void setClockForTesting(std::function<QDateTime()> clock) { clockFunction() = std::move(clock); }

QLocale regionalLocale() { return localeOverride().value_or(QLocale::system()); }

void setRegionalLocaleForTesting(const QLocale& locale) { localeOverride() = locale; }

QString generalDateText(const QDateTime& when) {
    const QLocale locale = regionalLocale();
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + locale.toString(when.time(), QLocale::LongFormat);
}

}  // namespace velmora
