#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/Connection.h"
#include "sqladmin/QueryModel.h"
#endif

#include <QDialog>

#include <functional>
#include <optional>

namespace zelmo::sqladmin
{

// What differs between the tools that ask for parameters: how a lookup type
// ("lu_...") finds its statement (id, name). The catalogue answers from its
// registered lookups, the console from the main window's routine; an empty
// answer means no lookup is registered for that type.
struct QueryParamsProfile {
    std::function<QString(const QString &typ)> lookupSql;
    // The column a lookup statement shows beside its `id`.
    QString lookupNameColumn = QStringLiteral("name");
    // Whether text and lookup inputs open on their defaults (the console
    // opens them empty).
    bool presetTextAndLookup = true;
    // Whether a lookup type without a statement stops the dialog (console)
    // instead of leaving its input out with a warning (catalogue).
    bool missingLookupFails = false;
};

// "Renseigner les paramètres...": one input per parameter, chosen by its
// type and prefilled with its default; on "Ok" the values are bound and
// become the new defaults.
class TFQueryParams : public QDialog
{
    Q_OBJECT
public:
    // Builds the inputs; lookup statements run on `main` now. Throws what a
    // lookup statement or an unreadable "dbl"/"boo" default throws.
    TFQueryParams(TSqlParamList &params, db::Connection &main, const QueryParamsProfile &profile,
                  QWidget *parent = nullptr);
    ~TFQueryParams() override;

    // The values to bind for `sql`, in list order, each parameter's default
    // becoming the value entered. Throws db::DbError for a parameter the
    // statement does not name (defaults set before it keep their new value)
    // and for a statement parameter that is not declared.
    db::Params boundValues(const QString &sql);

    // Shows the dialog modally: the values to bind after "Ok", nothing after
    // "Annuler" (no default changes).
    static std::optional<db::Params> ask(TSqlParamList &params, db::Connection &main,
                                         const QueryParamsProfile &profile, const QString &sql,
                                         QWidget *parent = nullptr);

    // "Ok": refused while a date input holds a text that is no date.
    void accept() override;

private:
    TSqlParamList &m_params;
};

} // namespace zelmo::sqladmin
