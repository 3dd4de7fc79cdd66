#pragma once

#include "entitylists/ui/EntityListWindow.h"

class QAction;

namespace zelmo::entitylists
{

// The projects list; Enter and Insert on the grid.
class TFListeProjets : public EntityListWindow
{
    Q_OBJECT
public:
    explicit TFListeProjets(const CardContext &context, QWidget *parent = nullptr);

    void aAddExecute() override;
    void aDelExecute() override;

protected:
private:
};

} // namespace zelmo::entitylists
