/*
 * Declares the contracts list, which overrides the refresh so that the duplicate action keeps
 * following the grid's current selection model.
 */
#pragma once

#include "entitylists/ui/EntityListWindow.h"

#include <QItemSelectionModel>
#include <QPointer>

class QAction;

namespace zelmo::entitylists
{

// The contracts list: duplicate the focused contract.
class TFListeContrats : public EntityListWindow
{
    Q_OBJECT
public:
    explicit TFListeContrats(const CardContext &context, QWidget *parent = nullptr);

    void aAddExecute() override;
    void aDelExecute() override;
    void aRefreshExecute() override;
    void aCloneContractExecute();
    QAction *aCloneContract() const { return m_aCloneContract; }

protected:
    void customButton(int position) override;
    void updateActionStates(int selectedRows) override;

private:
    int NavBtn_Clone;
    QAction *m_aCloneContract;
    // Not owned. QPointer turns null when the model is destroyed, so a new model at the same
    // address is not taken for the one already connected.
    QPointer<QItemSelectionModel> m_watchedSelection;
};

} // namespace zelmo::entitylists
