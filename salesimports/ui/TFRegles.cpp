/*
 * Shows the rows of the rules table in a grid with a navigator under it and writes edits back
 * through one Dataset. The constructor builds the widgets, the drop-down lists and the wiring but
 * reads no rule; the first showEvent opens the Dataset, then puts the combo editor on the sales
 * field column. Placement is restored after that and stored again in closeEvent, both under one
 * settings group. The grid, the navigator and callers of qRules() share the Dataset, so they work
 * on the same rows.
 */
#include "salesimports/ui/TFRegles.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/LookupList.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/UserSettings.h"

#include <QComboBox>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::salesimports
{

namespace
{

// Serves both as the settings group and as the window's object name: changing it also loses the
// placements users have stored.
const QString kSettingsGroup = QStringLiteral("FRegles");

// The sales field: a drop-down of the fields rules know, any other text accepted.
class SalesFieldDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The combo has to be editable: on a fixed list setCurrentText ignores a text that is not an
    // item, and a rule on another field would open on the wrong entry.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems({QStringLiteral("CodeClient"), QStringLiteral("idTypeDistributeur")});
        return combo;
    }
    // The cast relies on createEditor returning a QComboBox; another editor type there means
    // changing both casts.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }
};

// Reuses the result held by the global tables when they are open and know `name`; otherwise, null
// `lookups` included, it runs `sql`. The null test has to stay first in the condition. The source
// belongs to `parent`, and `lookups` is not kept.
ResultRowSource *lookupSource(db::Connection &connection, const GlobalTables *lookups, const QString &name,
                              const QString &sql, QObject *parent)
{
    auto *source = new ResultRowSource(parent);
    if (lookups && lookups->isOpen() && lookups->lookup(name).isValid())
        source->setResult(lookups->lookup(name));
    else
        source->setResult(connection.exec(sql));
    return source;
}

} // namespace

TFRegles::TFRegles(db::Connection &connection, const GlobalTables *lookups, QWidget *parent) : QWidget(parent)
{
    setObjectName(kSettingsGroup);
    setWindowTitle(QStringLiteral("Règles spéciales"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_qRules = new Dataset(connection, this);
    m_qRules->setSql(QStringLiteral("SELECT * FROM rules ORDER BY idrule"));
    m_qRules->setUpdateTable(QStringLiteral("rules"), QStringLiteral("idrule"));
    m_qRules->setKeySequence(QStringLiteral("rules_idrule_seq"));
    // What another workstation changed since the list was read is what gets edited.
    m_qRules->beforeEdit = [](Dataset &ds) { ds.reloadCurrentRow(); };

    m_distributors =
        lookupSource(connection, lookups, QStringLiteral("qDistributeurs"),
                     QStringLiteral("SELECT iddistributeur, nom FROM distributeurs ORDER BY nom"), this);
    m_types = lookupSource(connection, lookups, QStringLiteral("qTypeDistributeur"),
                           QStringLiteral("SELECT * FROM typesdistributeurs ORDER BY libelle"), this);
    // Two fixed rows take the place of a table: the rule stores G or C and the grid shows Global
    // or Contrat.
    m_targetTypes =
        new MemoryRowSource({FieldDef{QStringLiteral("code")}, FieldDef{QStringLiteral("libelle")}}, this);
    m_targetTypes->setRows({{Variant(QStringLiteral("G")), Variant(QStringLiteral("Global"))},
                            {Variant(QStringLiteral("C")), Variant(QStringLiteral("Contrat"))}});

    vRegles = new ui::GridView(this);
    vRegles->setObjectName(QStringLiteral("vRegles"));
    vRegles->setEditorWheelNeedsCtrl(true);
    navigator = new ui::GridNavigator(this);
    navigator->setObjectName(QStringLiteral("navigator"));
    navigator->setDataset(m_qRules);
    navigator->setGrid(vRegles);
    navigator->setVisibleButtons({ui::GridNavigator::Insert, ui::GridNavigator::Delete,
                                  ui::GridNavigator::Post, ui::GridNavigator::Cancel,
                                  ui::GridNavigator::Refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vRegles, 1);
    layout->addWidget(navigator);

    ui::GridModel *model = vRegles->gridModel();
    const struct {
        const char *field;
        const char *caption;
    } captions[] = {{"idrule", "N°"},
                    {"libelle", "Libellé"},
                    {"iddistributeur", "Distributeur"},
                    {"targettype", "Type de cible"},
                    {"targetid", "Cible"},
                    {"salesfield", "Champ de vente"},
                    {"valuestr", "Valeur chaîne"},
                    {"valueint", "Valeur ent."},
                    {"idtypedistributeur", "Type de distributeur"}};
    for (const auto &c : captions)
        model->setCaption(QString::fromUtf8(c.field), QString::fromUtf8(c.caption));
    // In each lookup the first name is the rule's field and the second the key in the list: a rule
    // with iddistributeur 12 shows the nom of the distributor whose iddistributeur is 12.
    model->setLookup(
        QStringLiteral("iddistributeur"),
        new LookupList(m_distributors, QStringLiteral("iddistributeur"), {QStringLiteral("nom")}, this));
    model->setLookup(
        QStringLiteral("idtypedistributeur"),
        new LookupList(m_types, QStringLiteral("idtypedistributeur"), {QStringLiteral("libelle")}, this));
    model->setLookup(QStringLiteral("targettype"), new LookupList(m_targetTypes, QStringLiteral("code"),
                                                                  {QStringLiteral("libelle")}, this));
    vRegles->setSource(m_qRules);
    resize(900, 400);
}

TFRegles::~TFRegles() = default;

void TFRegles::closeEvent(QCloseEvent *event)
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ui::storeSubWindowPlacement(*this, *settings);
    settings->endGroup();
    QWidget::closeEvent(event);
}

void TFRegles::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // As long as the Dataset is closed, each show tries to open it, so a read that failed is tried
    // again the next time.
    if (!m_qRules->isOpen()) {
        try {
            m_qRules->open();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
        // The position is negative when the model has no such field. The view does not take
        // ownership of a delegate, so the grid is made its parent.
        const int column = vRegles->gridModel()->columnOf(QStringLiteral("salesfield"));
        if (column >= 0)
            vRegles->view()->setItemDelegateForColumn(column, new SalesFieldDelegate(vRegles));
    }
    restorePlacement();
}

// A window gets a show event each time it is shown after being hidden; m_placed keeps a later one
// from undoing a move by the user.
void TFRegles::restorePlacement()
{
    if (m_placed)
        return;
    m_placed = true;
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ui::restoreSubWindowPlacement(*this, *settings);
}

} // namespace zelmo::salesimports
