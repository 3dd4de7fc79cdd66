/*
 * Declares the payees list, whose print command can be reached through a navigator button, handled
 * in customButton, or through the action offered in the context menu.
 */
#pragma once

#include "entitylists/ui/EntityListWindow.h"

class QAction;

namespace zelmo::entitylists
{

// The payees list: print the focused payee's card.
class TFListeBeneficiaires : public EntityListWindow
{
    Q_OBJECT
public:
    explicit TFListeBeneficiaires(const CardContext &context, QWidget *parent = nullptr);

    void aAddExecute() override;
    void aDelExecute() override;
    void aImprimeFicheBenefExecute();
    QAction *aImprimeFicheBenef() const { return m_aPrint; }

protected:
    void customButton(int position) override;
    void fillContextMenu(QMenu &menu) override;

private:
    // Position returned by addNavButton, set in the constructor.
    int NavBtn_Print;
    QAction *m_aPrint;
};

} // namespace zelmo::entitylists
