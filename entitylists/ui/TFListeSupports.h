/*
 * Declares the releases list, whose merge and recalculation methods are public so that callers can
 * run them without the buttons or the menu.
 */
#pragma once

#include "entitylists/ui/EntityListWindow.h"

class QAction;

namespace zelmo::entitylists
{

// The releases list: merge, recalculate the castings; Enter and Insert on the grid.
class TFListeSupports : public EntityListWindow
{
    Q_OBJECT
public:
    explicit TFListeSupports(const CardContext &context, QWidget *parent = nullptr);

    void aAddExecute() override;
    void aDelExecute() override;
    void aFusionnerSupportsExecute();
    void aRecalculerCastingsExecute();
    QAction *aFusionner() const { return m_aMerge; }
    QAction *aModifier() const { return m_aMod; }
    QAction *aRecalculerCastings() const { return m_aRecalc; }

protected:
    void customButton(int position) override;
    void fillContextMenu(QMenu &menu) override;
    void updateActionStates(int selectedRows) override;

private:
    // Positions returned by addNavButton and compared in customButton; they are set in the
    // constructor.
    int NavBtn_Merge;
    int NavBtn_RecalcCastings;
    QAction *m_aMerge;
    // Created and enabled with the others, but not added by fillContextMenu here; callers reach it
    // through aModifier.
    QAction *m_aMod;
    QAction *m_aRecalc;
};

} // namespace zelmo::entitylists
