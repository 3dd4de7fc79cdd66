#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

namespace zelmo::entitylists
{

class TSLStatementBuilder;

// Turns a template field into a select-list expression: leaves `fieldname`
// alone when it does not know it, otherwise replaces it (a qualified column,
// or an expression "AS <field>") and adds the joins and common table
// expressions it needs through `Sender`.
using TAddFieldCallback = std::function<void(TSLStatementBuilder &Sender, QString &fieldname)>;
// Once per build, before any field: WHERE conditions, joins and parameters.
using TAddFilterCallback = std::function<void(TSLStatementBuilder &Sender)>;
// Navigator buttons (6 add, 8 delete, 9 open, 12 refresh, 16+ custom), the
// empty list's create button and double clicks; set `ADone` to stop the
// grid's own action. `Sender` is the list frame.
using TNavButtonsCallback = std::function<void(QObject *Sender, int AButtonIndex, bool &ADone)>;
// Once per grid column after the list opened; `AItem` is the column's
// result name (the frame, `Sender`, offers the column's settings by name).
using TSetupColumnCallback = std::function<void(QObject *Sender, const QString &AItem)>;
// A click on a button of the per-row button column; `Sender` is its editor.
using TRowButtonsCallback = std::function<void(QObject *Sender, int AButtonIndex)>;

// One button of the per-row button column: a picture of the shared image
// list and its hint.
struct TButtonDescription {
    int ImageIndex = -1;
    QString Text;
    static TButtonDescription Create(int AImageIndex, const QString &AText) { return {AImageIndex, AText}; }
};
using TRowButtons = QVector<TButtonDescription>;

} // namespace zelmo::entitylists
