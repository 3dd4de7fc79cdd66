/*
 * Builds a dialog that shows facts above a filterable list of records and ends with a result code
 * telling the caller which button was chosen. The derived class supplies the statement, the key
 * field and the columns. openList must run before focusKey can find a row, since the constructor
 * reads nothing.
 */
#include "entitylists/ui/IdentifyDialog.h"

#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/WindowPlacement.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

IdentifyDialog::IdentifyDialog(db::Connection &connection, const QString &formName, const QString &caption,
                               const QString &groupCaption, const QString &createCaption, const QString &sql,
                               const QString &keyField, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_sql(sql), m_keyField(keyField)
{
    setObjectName(formName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    m_group = new QGroupBox(groupCaption, this);
    m_facts = new QFormLayout(m_group);
    layout->addWidget(m_group);

    m_rows = new ResultRowSource(this);
    m_grid = new ui::GridView(this);
    m_grid->setReadOnly(true);
    m_grid->setSource(m_rows);
    m_grid->setFilterRowVisible(true);
    m_grid->setFilterDelay(0);
    m_grid->setFilterRowHint(QStringLiteral("Définissez un filtre ici, utilisez l'* comme joker"));
    layout->addWidget(m_grid, 1);

    m_buttons = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    // A negative `result` leaves the button unconnected; the test is >= 0 because Abort is 0. BOk
    // gets -1, so its click has to be handled elsewhere, for instance to check the focused row
    // first.
    auto button = [this, buttons](const QString &text, const char *name, int result) {
        auto *b = new QPushButton(text, m_buttons);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps a focused button from becoming the default one, so that Enter keeps going to BOk.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        if (result >= 0)
            connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    BCreate = button(createCaption, "BCreate", Yes);
    BSkip = button(QStringLiteral("Passer"), "BSkip", Ignore);
    buttons->addStretch(1);
    BOk = button(QStringLiteral("Ok"), "BOk", -1);
    BOk->setDefault(true);
    BCancel = button(QStringLiteral("Annuler"), "BCancel", Abort);
    layout->addWidget(m_buttons);
    resize(900, 600);
    keepWindowPlacement(this, formName);
}

void IdentifyDialog::openList()
{
    m_rows->setResult(m_connection.exec(m_sql));
    // Columns are set up after the first result only, since they need its fields; a later openList
    // replaces the rows and keeps the columns.
    if (!m_columnsDone) {
        m_columnsDone = true;
        setupColumns();
    }
}

// Scans the rows in order and stops at the first match, leaving the focus unchanged when there is
// none.
bool IdentifyDialog::focusKey(qint64 key)
{
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        if (m_rows->value(row, m_keyField).toInt64() == key) {
            m_grid->focusSourceRow(row);
            return true;
        }
    }
    return false;
}

qint64 IdentifyDialog::focusedKey() const
{
    const int row = m_grid->focusedSourceRow();
    return row < 0 ? -1 : m_rows->value(row, m_keyField).toInt64();
}

void IdentifyDialog::filterOn(const QString &field, const QString &value)
{
    // Earlier filters would narrow the result further, so they are dropped before the new one is
    // set.
    m_grid->clearFilters();
    m_grid->setFilterOperator(field, ui::GridFilterModel::FilterOperator::Equal);
    m_grid->setFilterText(field, value);
}

} // namespace zelmo::entitylists
