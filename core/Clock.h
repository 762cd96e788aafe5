#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

namespace velmora {

// The one source of "now" and of the regional date-time text that the catalogue
// (DateAdded) and the error log write. Tests fix both the clock and the locale.
QDateTime currentDateTime();
void setClockForTesting(std::function<QDateTime()> clock);  // empty function restores the system clock

QLocale regionalLocale();
void setRegionalLocaleForTesting(const QLocale& locale);

// The general date form: short date, a blank, the long time; the time is left
// out at exactly midnight.
QString generalDateText(const QDateTime& when);
inline QString nowGeneralDateText() { return generalDateText(currentDateTime()); }

}  // namespace velmora
