#pragma once

#include <QString>

namespace zelmo
{

class QueryHelpers;

struct ConstraintValidationReport {
    int toValidate = 0;
    int validated = 0;
    int failed = 0;
};

// The constraints of `schema` that are not yet validated (NOT VALID), as the
// start-up offer counts them. Errors are shown; -1 then.
int CountUnvalidatedConstraints(QueryHelpers &helpers, const QString &schema);

// Validates each constraint of `schema` not yet validated, one statement per
// constraint built with quoted identifiers; a constraint that existing rows
// violate stays unvalidated and is only counted.
ConstraintValidationReport ValidateConstraints(QueryHelpers &helpers, const QString &schema);

// The report text: counts, then the pointer to the verification tool when
// one failed.
QString constraintValidationReportText(const ConstraintValidationReport &report);

// The offer made when the main window is shown: nothing when every
// constraint of `schema` is validated; otherwise asks (Yes/No) and, on Yes,
// validates and shows the report. `unattended` (a command-line backup run)
// puts no question and changes nothing.
void CheckUnvalidatedConstraints(QueryHelpers &helpers, const QString &schema, bool unattended);

} // namespace zelmo
