/*
 * Inserts the local library pattern into a dialog's filter string by position, leaving the other
 * text untouched.
 */
#include "ui/LibraryFilter.h"

#include <QLatin1String>

QString withLocalLibraries(const QString& filters) {
#ifdef Q_OS_WIN
    return filters;
#else
    const QLatin1String windowsPattern("*.dll");
    const QLatin1String localPattern("*.so ");
    const int firstEnd = filters.indexOf(QLatin1String(";;"));
    const int at = filters.indexOf(windowsPattern);
    // "A (*.dll);;B (*)" has the pattern at 3 and ";;" at 9, giving "A (*.so *.dll);;B (*)"; a
    // pattern beyond the first ";;" is left alone.
    if (at < 0 || (firstEnd >= 0 && at > firstEnd))
        return filters;
    QString result = filters;
    return result.insert(at, localPattern);
#endif
}
