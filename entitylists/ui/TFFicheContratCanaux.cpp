// The contract card's sales channels (tab "Canaux de vente") and tier
// tables (group "Paliers" of the general tab).
#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/DisplayFormat.h"
#include "appcore/data/LookupList.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ContractCardData.h"
#include "entitylists/ContractLinks.h"
#include "entitylists/ui/CardPages.h"
#include "entitylists/ui/TFFicheContrat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

using ui::GridColumnSetup;
using ui::GridNavigator;
using ui::GridView;
using Col = GridColumnSetup::Column;

namespace
{

// Decodes the literal as UTF-8, which the accented captions and the infinity signs in this file
// need; read as Latin-1, each of these characters would come out as several.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Shared by the tier rates, the minimum rate and the channels' coefficients, so that they read
// alike on the whole card.
const QString kRate3 = QStringLiteral("##0.00# %");

} // namespace

// Needs m_data and m_editors to exist already, since fields are bound to both here. The grid and
// navigator made here stay empty until buildChannelGrids() gives them their dataset, so this has
// to run before it.
QWidget *TFFicheContrat::buildTiersGroup(QWidget *parent)
{
    auto *group = new QGroupBox(s("Paliers"), parent);
    group->setObjectName(QStringLiteral("GBPaliers"));
    auto *layout = new QHBoxLayout(group);
    auto *list = new QVBoxLayout;
    vPaliers = new GridView(group);
    vPaliers->setObjectName(QStringLiteral("vPaliers"));
    navPaliers = new GridNavigator(group);
    navPaliers->setObjectName(QStringLiteral("navPaliers"));
    list->addWidget(vPaliers, 1);
    list->addWidget(navPaliers);
    layout->addLayout(list, 1);

    // The tier fields get editors of their own on qPaliers, so the table shows the tier focused in
    // the list beside it.
    m_tierEditors = new ui::DataEditors(m_data->qPaliers, this);
    auto *table = new QGridLayout;
    table->addWidget(new QLabel(s("Taux"), group), 0, 1);
    table->addWidget(new QLabel(s("Limites"), group), 0, 2);
    for (int n = 1; n <= 10; ++n) {
        table->addWidget(new QLabel(QString::number(n), group), n, 0);
        auto *rate = new QLineEdit(group);
        rate->setObjectName(QStringLiteral("EQpp%1").arg(n));
        m_tierEditors->bindNumber(rate, QStringLiteral("qpp%1").arg(n), kRate3);
        table->addWidget(rate, n, 1);
        ETauxPaliers << rate;
        if (n == 10)
            break;
        auto *limit = new QSpinBox(group);
        limit->setObjectName(QStringLiteral("SEQtep%1").arg(n));
        // A spin box clamps what lies outside its range, and Qt's default is 0 to 99, so without
        // this a larger limit or a stored -1 would be shown as another value.
        limit->setRange(-1, 999999999);
        m_tierEditors->bindSpin(limit, QStringLiteral("qtep%1").arg(n));
        table->addWidget(limit, n, 2);
        SELimitesPaliers << limit;
    }
    // Sits among the tier fields but is bound through m_editors, not through the tier editors.
    ETauxMini = namedLineEdit("ETauxMini", group);
    m_editors->bindNumber(ETauxMini, QStringLiteral("tauxmini"), kRate3);
    auto *lMini = new QLabel(s("Taux mini."), group);
    lMini->setObjectName(QStringLiteral("LETauxMini"));
    // Row 11 comes right after the ten tier lines. The label spans columns 0 and 1, which puts the
    // field under the limits.
    table->addWidget(lMini, 11, 0, 1, 2);
    table->addWidget(ETauxMini, 11, 2);
    layout->addLayout(table);
    return group;
}

// Connects the tier and channel grids to their datasets. It uses the widgets, the lookup sources
// and m_data, so all of them must have been made before it is called.
void TFFicheContrat::buildChannelGrids()
{
    vPaliers->setSource(m_data->qPaliers);
    vPaliers->setMultiSelect(true);
    vPaliers->view()->setHeaderHidden(true);
    (new GridColumnSetup(vPaliers))->setColumns({Col{QStringLiteral("name"), s("Paliers")}});
    navPaliers->setDataset(m_data->qPaliers);
    navPaliers->setGrid(vPaliers);
    navPaliers->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                   GridNavigator::Cancel, GridNavigator::Refresh});
    // The default tier stays: its delete is refused without a word.
    navPaliers->setHandler([this](int index, bool &done) {
        // Setting done keeps the navigator from carrying out its own delete. For the other buttons
        // done is left as it came, and they keep their standard action.
        if (index == GridNavigator::Delete && !m_data->mayDeleteFocusedTier())
            done = true;
    });

    vCanaux->setEditorWheelNeedsCtrl(true);
    vCanaux->setSource(m_data->fCAN);
    vCanaux->setMultiSelect(true);
    ui::GridModel *m = vCanaux->gridModel();
    // The key columns keep the stored key in the dataset and take the text they show from a lookup
    // list on that key.
    m->setLookup(
        QStringLiteral("iddistributeur"),
        new LookupList(m_distributors, QStringLiteral("iddistributeur"), {QStringLiteral("nom")}, this));
    m->setLookup(QStringLiteral("idpays"),
                 new LookupList(m_data->qPays, QStringLiteral("idpays"), {QStringLiteral("pays")}, this));
    m->setLookup(QStringLiteral("idtypedistributeur"),
                 new LookupList(m_distributorTypes, QStringLiteral("idtypedistributeur"),
                                {QStringLiteral("libelle")}, this));
    m->setLookup(QStringLiteral("idbaseprix"), new LookupList(m_data->qBasePrix, QStringLiteral("idbaseprix"),
                                                              {QStringLiteral("libelle")}, this));
    // Reads the same dataset as the tiers grid, so the tiers offered here are the ones listed on
    // the general tab.
    m->setLookup(QStringLiteral("idpalier"), new LookupList(m_data->qPaliers, QStringLiteral("idpalier"),
                                                            {QStringLiteral("name")}, this));
    m->setLookup(QStringLiteral("signedesquantites"),
                 new LookupList(m_data->quantitySigns, QStringLiteral("signedesquantites"),
                                {QStringLiteral("libelle")}, this));
    m->setDisplayFormat(QStringLiteral("coeffdenominateur"), kRate3);
    m->setDisplayFormat(QStringLiteral("baseredevance"), QStringLiteral("0.00 %"));
    // On the price base of plain amounts the coefficient is an amount.
    const DisplayFormat rate(kRate3);
    const DisplayFormat amount(QStringLiteral("##0.00#"));
    m->setCellTextRule(
        QStringLiteral("coeff"),
        [this, rate, amount](int row, const Variant &v) -> std::optional<ui::GridModel::CellText> {
            // The text depends on a second column of the same row, so the price base is read each
            // time the cell's text is asked for. Base 4 gives the amount format; any other base,
            // or none, gives the percentage. The null test comes first so that an empty base isn't
            // converted to a number.
            const Variant base = m_data->fCAN->value(row, QStringLiteral("idbaseprix"));
            const bool plain = !base.isEmptyOrNull() && base.toInt() == kPriceBaseAmount;
            return ui::GridModel::CellText{(plain ? amount : rate).format(v), QColor()};
        });
    m->setCellTextRule(QStringLiteral("idpalier"),
                       [](int, const Variant &v) -> std::optional<ui::GridModel::CellText> {
                           // With a tier chosen, nullopt leaves the cell to the lookup set above;
                           // the grey text stands for an empty key.
                           if (!v.isEmptyOrNull())
                               return std::nullopt;
                           return ui::GridModel::CellText{s("Par défaut"), QColor(0x70, 0x70, 0x70)};
                       });
    const DisplayFormat ppd(QStringLiteral("0.00 %"));
    // Makes one rule for each end of the range; they differ just in the text for an empty bound.
    // Format and text are captured by copy, because the rules run long after this function has
    // returned.
    auto bound = [ppd](const QString &infinite) {
        return [ppd, infinite](int, const Variant &v) -> std::optional<ui::GridModel::CellText> {
            return ui::GridModel::CellText{v.isEmptyOrNull() ? infinite : ppd.format(v), QColor()};
        };
    };
    m->setCellTextRule(QStringLiteral("tauxppdmini"), bound(s("-∞")));
    m->setCellTextRule(QStringLiteral("tauxppdmaxi"), bound(s("+∞")));
    m->setHint(QStringLiteral("gererstream"), s("Gérer les ventes streaming"));
    auto *columns = new GridColumnSetup(vCanaux);
    columns->setColumns(
        {Col{QStringLiteral("iddistributeur"), s("Distributeur"), 140},
         Col{QStringLiteral("idpays"), s("Pays"), 140},
         Col{QStringLiteral("idtypedistributeur"), s("Type de distributeur")},
         Col{QStringLiteral("idbaseprix"), s("Base prix")}, Col{QStringLiteral("coeff"), s("Coefficient")},
         Col{QStringLiteral("coeffdenominateur"), s("Coeff. Dén")},
         Col{QStringLiteral("idpalier"), s("Palier")},
         Col{QStringLiteral("beneficierpaliers"), s("Bénéf. paliers")},
         Col{QStringLiteral("franchirpaliers"), s("Franchir paliers")},
         Col{QStringLiteral("gererreserves"), s("Réserves")}, Col{QStringLiteral("gerercpubs"), s("C.Pubs")},
         Col{QStringLiteral("gerersupports"), s("Supports")}, Col{QStringLiteral("gerertitres"), s("Titres")},
         Col{QStringLiteral("gererstream"), s("Stream")},
         Col{QStringLiteral("signedesquantites"), s("Signe qtés")},
         Col{QStringLiteral("baseredevance"), s("BaseRedevance")},
         Col{QStringLiteral("tauxppdmini"), s("Taux PPD Min")},
         Col{QStringLiteral("tauxppdmaxi"), s("Taux PPD Max")},
         Col{QStringLiteral("libelle"), s("Libellé")}});
    columns->setSort(QStringLiteral("idpays"));
    navCanaux->setDataset(m_data->fCAN);
    navCanaux->setGrid(vCanaux);
    navCanaux->setVisibleButtons(
        {GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel});
    // The handler below reads bDupliquer through the card at click time, so it compares with the
    // index returned here and not with the initial -1.
    bDupliquer = navCanaux->addCustomButton(s("Dupliquer le canal sélectionné"));
    navCanaux->setHandler([this](int index, bool &done) {
        if (index == GridNavigator::Delete) {
            // Set before the question, so that a refusal or a missing row also ends the click
            // without the navigator's own delete. With no current row the test stops early and
            // nothing is asked.
            done = true;
            if (m_data->fCAN->currentRow() < 0 ||
                userInteraction().ask(
                    resourceString(QStringLiteral("FicheContrat"), QStringLiteral("Ask_DeleteThisChannel")),
                    Buttons::YesNo) != Answer::Yes)
                return;
            runCardCommand([this] { m_data->fCAN->remove(); });
        } else if (index == bDupliquer) {
            done = true;
            aDupliquerCanalExecute();
        }
    });
    installCardDrops(vCanaux);
    installCardDrops(vPaliers);
}

// Copies the focused channel alone, even when several are selected in the grid.
void TFFicheContrat::aDupliquerCanalExecute()
{
    if (!m_data->fCAN->isOpen() || m_data->fCAN->currentRow() < 0)
        return;
    runCardCommand([this] {
        // The copy is made from the key over the connection and can't see values still being
        // edited, so these are posted first. The key is read after the post for the same reason.
        if (m_data->fCAN->isEditing())
            m_data->fCAN->post();
        duplicateChannel(*m_context.connection, m_data->fCAN->currentKey());
        // The copy was not inserted through fCAN, so the dataset has to read it back.
        m_data->fCAN->refresh();
    });
}

void TFFicheContrat::dropChannels(const ui::DraggedRows &rows, Qt::KeyboardModifiers modifiers)
{
    const QVector<qint64> channels = rows.keys(QStringLiteral("idcanalvente"));
    if (channels.isEmpty())
        return;
    // The first row's contract decides for the whole drop. Rows without that column count as
    // coming from elsewhere and are copied without Ctrl.
    const Variant from = rows.hasColumn(QStringLiteral("idcontrat"))
                             ? rows.value(0, QStringLiteral("idcontrat"))
                             : Variant::null();
    // On contract 12, channels dragged from contract 12 need Ctrl, while those of contract 15 are
    // copied either way.
    if (!from.isEmptyOrNull() && from.toInt64() == contractKey() && !(modifiers & Qt::ControlModifier)) {
        userInteraction().showMessage(
            s("Vous devez appuyer sur Ctrl avant de relacher le bouton de la souris "
              "pour dupliquer des canaux de vente ainsi"));
        return;
    }
    // Declared outside the command so that the count survives a failure: if the third of five
    // copies fails, the two already made still lead to a refresh.
    int copied = 0;
    vCanaux->setUpdatesEnabled(false);
    // A failing copy ends the drop; the copies made before it stay.
    runCardCommand([&] { copyChannelsToContract(*m_context.connection, contractKey(), channels, copied); });
    // A closed fCAN is left closed; it will read the copies when it is opened.
    if (copied > 0 && m_data->fCAN->isOpen())
        runCardCommand([this] { m_data->fCAN->refresh(); });
    // Nothing returns between switching painting off and this line, so the grid isn't left frozen.
    vCanaux->setUpdatesEnabled(true);
}

} // namespace zelmo::entitylists
