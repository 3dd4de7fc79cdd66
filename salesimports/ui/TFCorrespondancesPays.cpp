/*
 * Lists the learned country correspondences in a read-only grid and lets the user delete them one
 * at a time. FormCreate fills the grid, first from the constructor and again after each deletion,
 * so the rows shown come from the database rather than from a local edit. The navigator's Delete
 * is routed to qCorrespPaysBeforeDelete, which asks, deletes and reloads. Placement is restored on
 * the first show and saved on close.
 */
#include "salesimports/ui/TFCorrespondancesPays.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "salesimports/CorrespondenceTables.h"
#include "salesimports/ui/MatchingWindowPlacement.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::salesimports
{

namespace
{
// Serves both as the object name and as the settings key of the placement: changing it loses the
// positions users have saved.
const QString kFormName = QStringLiteral("FCorrespondancesPays");
}

TFCorrespondancesPays::TFCorrespondancesPays(db::Connection &connection, QWidget *parent)
    : QWidget(parent), m_connection(connection)
{
    setObjectName(kFormName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Correspondances de pays"));
    vCorrespPays = new ui::GridView(this);
    vCorrespPays->setObjectName(QStringLiteral("vCorrespPays"));
    vCorrespPays->setReadOnly(true);
    qCorrespPays = new ResultRowSource(this);
    vCorrespPays->setSource(qCorrespPays);
    navigator = new ui::GridNavigator(this);
    navigator->setObjectName(QStringLiteral("navigator"));
    navigator->setGrid(vCorrespPays);
    navigator->setVisibleButtons({ui::GridNavigator::Delete});
    navigator->setButtonHint(ui::GridNavigator::Delete,
                             QStringLiteral("Supprimer la correspondance sélectionnée"));
    // `done` is set for Delete alone, and before the question is asked, so it stays set when the
    // user cancels or the deletion fails.
    navigator->setHandler([this](int index, bool &done) {
        if (index == ui::GridNavigator::Delete) {
            done = true;
            qCorrespPaysBeforeDelete();
        }
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(vCorrespPays, 1);
    layout->addWidget(navigator);
    FormCreate();
}

void TFCorrespondancesPays::FormCreate()
{
    try {
        // The read comes before the assignment: if it throws, the rows already shown stay in
        // place.
        qCorrespPays->setResult(readCountryCorrespondences(m_connection));
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return;
    }
    vCorrespPays->gridModel()->setCaption(QStringLiteral("id_corresppays"), QStringLiteral("N°"));
    vCorrespPays->gridModel()->setCaption(QStringLiteral("cor_pays"), QStringLiteral("Fichier de ventes"));
    vCorrespPays->gridModel()->setCaption(QStringLiteral("pays"), QStringLiteral("Base de pays"));
}

void TFCorrespondancesPays::qCorrespPaysBeforeDelete()
{
    const int row = vCorrespPays->focusedSourceRow();
    if (row < 0)
        return;
    if (userInteraction().ask(QStringLiteral("Supprimer cette correspondance ?"), Buttons::YesCancel) !=
        Answer::Yes)
        return;
    try {
        deleteCountryCorrespondence(m_connection,
                                    qCorrespPays->value(row, QStringLiteral("id_corresppays")).toInt());
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return;
    }
    FormCreate();
    // Keeps the focus near the deleted row. With 5 rows and row 4 deleted, 4 rows remain and
    // min(4, 3) focuses row 3; when the list becomes empty the result is -1.
    vCorrespPays->focusSourceRow(std::min(row, qCorrespPays->rowCount() - 1));
}

void TFCorrespondancesPays::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown several times, for instance after being hidden; restoring just once
    // keeps the user's later moves. The constructor would be too early, as the window may not be
    // inside its sub-window yet.
    if (!m_placed) {
        m_placed = true;
        restoreMatchingWindowPlacement(this, kFormName);
    }
}

void TFCorrespondancesPays::closeEvent(QCloseEvent *event)
{
    saveMatchingWindowPlacement(this, kFormName);
    event->accept();
}

} // namespace zelmo::salesimports
