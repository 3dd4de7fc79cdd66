#pragma once

#include "entitylists/ui/EntityListWindow.h"

class QAction;
class QTabWidget;

namespace zelmo::entitylists
{

class SalesSearchPanel;
class TFMassSaleChanges;

// The sales list: a search panel whose filled controls become conditions of
// the list, the list of the matching lines, their mass modification,
// delete and duplicate.
class TFListeVentes : public EntityListWindow
{
    Q_OBJECT
public:
    explicit TFListeVentes(const CardContext &context, QWidget *parent = nullptr);

    // The search: builds the list and shows the "Ventes" tab, also after a
    // failure.
    void aRefreshExecute() override;
    void aAddExecute() override;
    void aDelExecute() override;
    void aDupliquerExecute();
    void aMassModifyExecute();
    void BToggleFilterClick();

    SalesSearchPanel *searchPanel() const { return m_panel; }
    QTabWidget *tabs() const { return m_tabs; }
    QAction *BToggleFilter() const { return m_bToggleFilter; }
    QAction *aMassModify() const { return m_aMassModify; }
    // When set, called with the dialog instead of showing it (tests fill
    // it and accept or reject it).
    std::function<void(TFMassSaleChanges &)> beforeMassModify;

protected:
    void AddFilterCallback(TSLStatementBuilder &Sender) override;
    void customButton(int position) override;
    void fillContextMenu(QMenu &menu) override;
    // The list waits for the first search.
    void firstShow() override;

private:
    int NavBtn_Clone;
    SalesSearchPanel *m_panel;
    QTabWidget *m_tabs;
    QAction *m_bToggleFilter;
    QAction *m_aMassModify;
};

} // namespace zelmo::entitylists
