#pragma once

#include "entitylists/SLField.h"

#include <QString>

class QObject;

namespace zelmo::entitylists
{

class TSLStatementBuilder;

namespace slh_ventes
{
// The fields a template of the ventes lists may name (key `idvente`),
// with their texts in the current language; a new catalogue at each call.
TSLTablePtr BuildSLTable();
} // namespace slh_ventes

// The computed fields of the sales lists (alias v). The joins of the
// matched title, release and projects are added once per build: three
// program-wide flags, cleared by Reset before every build of a sales list;
// the filter callback, which runs first, adds them with `AddToWith` when a
// condition needs them, and the fields' later calls then add nothing.
class TSmartListHelper_Ventes
{
public:
    static void AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname);
    static void Reset();
    static void AddTitres(TSLStatementBuilder &Sender, bool AddToWith);
    static void AddSupports(TSLStatementBuilder &Sender, bool AddToWith);
    static void AddProjets(TSLStatementBuilder &Sender, bool AddToWith);
    static void SetupColumnCallback(QObject *Sender, const QString &AItem);

private:
    static bool s_titres;
    static bool s_supports;
    static bool s_projets;
};

} // namespace zelmo::entitylists
