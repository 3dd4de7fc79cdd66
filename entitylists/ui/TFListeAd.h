#pragma once

#include "entitylists/ui/EntityListWindow.h"

class QAction;

namespace zelmo::entitylists
{

// The artists list: dormant artists hidden until "Voir en sommeil" is checked.
class TFListeAd : public EntityListWindow
{
    Q_OBJECT
public:
    explicit TFListeAd(const CardContext &context, QWidget *parent = nullptr);

    void aAddExecute() override;
    void aDelExecute() override;
    QAction *aVoirEnSommeil() const { return m_aVoirEnSommeil; }

protected:
    void AddFilterCallback(TSLStatementBuilder &Sender) override;
    void fillContextMenu(QMenu &menu) override;

private:
    QAction *m_aVoirEnSommeil;
};

} // namespace zelmo::entitylists
