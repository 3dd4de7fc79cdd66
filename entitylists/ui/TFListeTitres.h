#pragma once

#include "entitylists/ui/EntityListWindow.h"

class QAction;

namespace zelmo::entitylists
{

// The titles list: merge, duplicate; Insert creates and Delete deletes.
class TFListeTitres : public EntityListWindow
{
    Q_OBJECT
public:
    explicit TFListeTitres(const CardContext &context, QWidget *parent = nullptr);

    void aAddExecute() override;
    void aDelExecute() override;
    void aMergeExecute();
    // The title under a new key, " (copie)" after its name, with its
    // contracts and ratios; both inserts stand or fall together.
    void aCloneExecute();
    QAction *aMerge() const { return m_aMerge; }
    QAction *aMod() const { return m_aMod; }
    QAction *aClone() const { return m_aClone; }

protected:
    void customButton(int position) override;
    void fillContextMenu(QMenu &menu) override;
    void updateActionStates(int selectedRows) override;

private:
    int NavBtn_Merge;
    int NavBtn_Clone;
    QAction *m_aMerge;
    QAction *m_aMod;
    QAction *m_aClone;
};

} // namespace zelmo::entitylists
