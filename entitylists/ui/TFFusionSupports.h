#pragma once

#include "entitylists/ui/MergeDialog.h"

namespace zelmo::entitylists
{

// Merges the releases of `idlist` into the one the user picks (MergeDialog).
class TFFusionSupports : public MergeDialog
{
    Q_OBJECT
public:
    explicit TFFusionSupports(db::Connection &connection, QWidget *parent = nullptr);

protected:
    void setupColumns() override;
};

} // namespace zelmo::entitylists
