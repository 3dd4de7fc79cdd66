#pragma once

#include <QWidget>

#include <functional>

namespace zelmo::salesimports
{

// How the list of imports opens the matching window (`TFMatchSales`) on
// one import; the matching window registers it. Each call opens a new window.
using MatchSalesOpener = std::function<void(QWidget *owner, int idImport)>;

void setMatchSalesOpener(MatchSalesOpener opener);
// False when no matching window is registered.
bool openMatchSales(QWidget *owner, int idImport);

} // namespace zelmo::salesimports
