// libFuzzer entry point: evaluates arbitrary text as a helper's arithmetic
// expression. The text comes from imported cells, so every input must end
// with a value or an expression error.
#include "importengine/expr/TssExpressionEvaluator.h"

#include <cstddef>
#include <cstdint>

using namespace zelmo::importengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TssExpressionEvaluator evaluator;
    evaluator.NamedValues().Add(QStringLiteral("qty"), 3);
    evaluator.OnGetValue = [](TssExpressionEvaluator *, const QString &name, double &value, bool &undefined) {
        if (name.compare(QLatin1String("price"), Qt::CaseInsensitive) == 0) {
            value = 2.5;
            undefined = false;
        }
    };
    evaluator.SetExpression(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    try {
        evaluator.Value();
    } catch (const EssError &) {
    }
    return 0;
}
