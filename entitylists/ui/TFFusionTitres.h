#pragma once

#include "entitylists/ui/MergeDialog.h"

namespace zelmo::entitylists
{

// Merges the titles of `idlist` into the one the user picks (MergeDialog).
class TFFusionTitres : public MergeDialog
{
    Q_OBJECT
public:
    explicit TFFusionTitres(db::Connection &connection, QWidget *parent = nullptr);

protected:
    void setupColumns() override;
};

} // namespace zelmo::entitylists
