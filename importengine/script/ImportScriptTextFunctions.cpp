/*
 * Provides scripts with lenient number parsing, powers and regular expressions. None of these
 * routines needs the run's context; the only state they share is a cache of compiled patterns,
 * which both regex routines go through.
 */
#include "appcore/core/LenientNumbers.h"
#include "importengine/model/EImporterException.h"
#include "importengine/regex/ImportRegex.h"
#include "importengine/script/ImportScriptFunctions.h"

#include <QHash>

#include <cmath>

namespace zelmo::importengine
{

namespace
{

// Scripts run once per record with the same few patterns: keep them compiled.
const ImportRegex &cachedRegex(const QString &expression, const QString &options)
{
    static QHash<QString, ImportRegex> cache;
    const bool ignoreCase = options.contains(QLatin1Char('i'));
    // The prefix keeps the two case modes of one pattern apart. Other letters in the options have
    // no effect.
    const QString key = (ignoreCase ? QStringLiteral("i:") : QStringLiteral("s:")) + expression;
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Emptying or growing the table can invalidate references handed out earlier, so callers
        // must use the result at once and not hold it across another call.
        if (cache.size() > 256)
            cache.clear();
        const ImportRegex fresh = ImportRegex::plain(expression, ignoreCase);
        // Checked before the insert, so a bad pattern is never cached and throws on each use.
        if (!fresh.isValid())
            throw EImporterException(QStringLiteral("Expression régulière invalide \"%1\" : %2")
                                         .arg(expression, fresh.errorString()));
        it = cache.insert(key, fresh);
    }
    return it.value();
}

} // namespace

int ScriptEval(const QString &text)
{
    return StrToIntOrZero(text);
}

double ScriptDEval(const QString &text)
{
    return StrToFloatOrZero(text);
}

// A negative exponent is computed on its magnitude and inverted at the end: 4 to the -2 gives 16,
// then 0.0625. An exponent of 0 gives 1 for any value.
double ScriptPower(double value, qint64 exponent)
{
    // Repeated multiplication, as definitions expect; beyond a few hundred
    // factors the result is 0 or infinite anyway, so pow() saves the loop.
    const quint64 n = exponent < 0 ? 0 - quint64(exponent) : quint64(exponent);
    double r = 1;
    if (n <= 1024) {
        for (quint64 i = 0; i < n; ++i)
            r *= value;
    } else {
        r = std::pow(value, double(n));
    }
    // Catches a zero base and also a product that has shrunk to 0.
    if (exponent < 0 && r == 0)
        throw EImporterException(QStringLiteral("Division by zero"));
    return exponent < 0 ? 1 / r : r;
}

bool ScriptTestRegex(const QString &str, const QString &expression, const QString &options)
{
    return cachedRegex(expression, options).found(str);
}

QString ScriptReplaceRegex(const QString &str, const QString &expression, const QString &replaceWith,
                           const QString &options)
{
    return cachedRegex(expression, options).replaceAll(str, replaceWith, ImportRegex::GroupRefs::Backslash);
}

} // namespace zelmo::importengine
