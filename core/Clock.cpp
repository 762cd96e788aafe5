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
// The regional long-time format without the time-zone name that Qt adds to it:
// the log and DateAdded carry the local time alone, as the catalogue's lines
// hold it. Quoted text in the format is kept as it stands.
QString longTimeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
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
    return date + QLatin1Char(' ') + locale.toString(when.time(), longTimeFormatWithoutZone(locale));
}

}  // namespace velmora
