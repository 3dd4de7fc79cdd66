/*
 * Shows the records to be merged and runs the merge function given by the derived class on them.
 * The caller sets `idlist` before showing the dialog, because the first show puts those keys into
 * the statement. After exec(), `idKept` is meaningful only with Accepted.
 */
#include "entitylists/ui/MergeDialog.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/RecordMerge.h"
#include "entitylists/ui/CardPages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::entitylists
{

MergeDialog::MergeDialog(db::Connection &connection, const QString &caption, const QString &explanation,
                         const QString &sql, const QString &keyField, MergeFunction merge, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_sql(sql), m_keyField(keyField),
      m_mergeFunction(std::move(merge))
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(explanation, this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    layout->addWidget(label);
    m_rows = new ResultRowSource(this);
    m_grid = new ui::GridView(this);
    m_grid->setObjectName(QStringLiteral("vList"));
    m_grid->setReadOnly(true);
    m_grid->setSource(m_rows);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    m_merge = new QPushButton(QStringLiteral("Fusionner"), this);
    m_merge->setObjectName(QStringLiteral("BMerge"));
    buttons->addStretch(1);
    buttons->addWidget(m_merge);
    layout->addLayout(buttons);
    connect(m_merge, &QPushButton::clicked, this, &MergeDialog::BMergeClick);
    resize(700, 400);
}

void MergeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loaded)
        FormShow();
}

void MergeDialog::FormShow()
{
    // Set before the query, so a load that fails is not tried again at the next show.
    m_loaded = true;
    runCardCommand([this] {
        db::Query q(m_connection);
        q.setSql(m_sql);
        q.setMacro(QStringLiteral("idlist"), db::SqlFragment::integerList(parseKeyList(idlist)));
        q.execute();
        m_rows->setResult(q.result());
        // Called after setResult, since the columns depend on the fields just read.
        setupColumns();
    });
}

void MergeDialog::BMergeClick()
{
    // Without rows there is no record to keep: the click does nothing and the dialog stays open.
    if (m_rows->rowCount() == 0)
        return;
    const int focused = m_grid->focusedSourceRow();
    // With no focused row (a negative index), row 0 is kept.
    const qint64 keep = m_rows->value(focused < 0 ? 0 : focused, m_keyField).toInt64();
    try {
        // The whole list is passed, without taking the kept key out: with "12,5,40" and 5 kept,
        // the function receives all three keys plus 5.
        m_mergeFunction(m_connection, parseKeyList(idlist), keep);
    } catch (const std::exception &e) {
        userInteraction().showMessage(
            QStringLiteral("Erreur pendant la fusion : %1").arg(QString::fromUtf8(e.what())),
            MessageKind::Error);
        reject();
        return;
    }
    // Assigned only after the merge returned without an exception, so a failure leaves the initial
    // -1.
    idKept = keep;
    userInteraction().showMessage(QStringLiteral("Fusion effectuée."));
    accept();
}

} // namespace zelmo::entitylists
