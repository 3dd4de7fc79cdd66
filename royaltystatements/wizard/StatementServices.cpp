/*
 * Holds one process-wide slot per service, which the register functions overwrite and the getters
 * expose by reference, so a later registration shows through a reference already taken.
 */
#include "royaltystatements/wizard/StatementServices.h"

namespace zelmo::royaltystatements
{

namespace
{
ProduceStatementFn &producer()
{
    // A local static is built on first use, so registering works even while other units' globals
    // are being initialised.
    static ProduceStatementFn f;
    return f;
}
StatementWorkbooks &workbooks()
{
    static StatementWorkbooks w;
    return w;
}
SynthesisWorkbookFn &synthesis()
{
    static SynthesisWorkbookFn f;
    return f;
}
} // namespace

void registerStatementProducer(ProduceStatementFn produce)
{
    producer() = std::move(produce);
}

const ProduceStatementFn &statementProducer()
{
    return producer();
}

void registerStatementWorkbooks(StatementWorkbooks w)
{
    workbooks() = std::move(w);
}

const StatementWorkbooks &statementWorkbooks()
{
    return workbooks();
}

void registerSynthesisWorkbook(SynthesisWorkbookFn s)
{
    synthesis() = std::move(s);
}

const SynthesisWorkbookFn &synthesisWorkbook()
{
    return synthesis();
}

} // namespace zelmo::royaltystatements
