#include "sqladmin/ui/TFqelQueryEditor.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/data/PivotModel.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "sqladmin/ui/QueryParamsDialog.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/SqlEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

const QString kPlacement = QStringLiteral("FRequeteSQL");
const QStringList kInfoRows = {QStringLiteral("Nom du fichier"), QStringLiteral("Nom"),
                               QStringLiteral("Nom EN"),         QStringLiteral("Description"),
                               QStringLiteral("Description EN"), QStringLiteral("Category"),
                               QStringLiteral("Category EN")};
enum Info { FileName, Name, NameEn, Desc, DescEn, Category, CategoryEn };
enum ParamColumn { PName, PType, PLabel, PDefault };
const QStringList kFieldTypes = {QStringLiteral("dat"), QStringLiteral("dbl"), QStringLiteral("int"),
                                 QStringLiteral("str")};
enum FieldColumn { FName, FType, FFormat, FLabel, FTotal, FCount, FGroup, FKey, FModif, FInvisible };
// Chooser columns.
enum ChooserColumn { CName, CDesc, CCategory, COfficial, CFile };

QString cellText(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString();
}

bool cellChecked(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

QTableWidgetItem *checkItem(bool checked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// The chooser ignores the wheel, so scrolling the window never changes the query.
class WheelBlocker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Wheel; }
};

} // namespace

TFqelQueryEditor::TFqelQueryEditor(QWidget *AOwner, bool MakeMDI, db::Connection &AConnection,
                                   DoubleClickFunc ADoubleClickFunc, const QString &AOfficialPrefix,
                                   const QString &ASingleQueryFileName, const QString &AQueriesPath,
                                   const QString &ADefaultExtension, bool AInEnglish,
                                   const QString &AUserQueriesPath)
    : QWidget(AOwner, MakeMDI ? Qt::WindowFlags() : Qt::Window), m_connection(AConnection),
      m_doubleClick(std::move(ADoubleClickFunc)), m_officialPrefix(AOfficialPrefix),
      m_singleQueryFile(ASingleQueryFileName), QueriesPath(AQueriesPath), m_userQueriesPath(AUserQueriesPath),
      DefaultExtension(ADefaultExtension), InEnglish(AInEnglish), f_blChild(MakeMDI)
{
    setObjectName(QStringLiteral("TFqelQueryEditor"));
    setWindowTitle(QStringLiteral("Éditeur de requêtes"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_singleQueryFile.isEmpty()) {
        if (!HasFileExtension(m_singleQueryFile))
            m_singleQueryFile += QStringLiteral(".sql");
        // A bare name is a file of the catalogue, the user's own first.
        if (!m_singleQueryFile.contains(QLatin1Char('/'))) {
            for (const QString &folder : {m_userQueriesPath, QueriesPath}) {
                const QString path = AddTrailingBackslash(folder) + m_singleQueryFile;
                if (!folder.isEmpty() && QFileInfo::exists(path)) {
                    m_singleQueryFile = path;
                    break;
                }
            }
        }
        if (!QFileInfo::exists(m_singleQueryFile))
            throw std::runtime_error(
                QStringLiteral("Erreur: la requête %1 n'existe pas").arg(m_singleQueryFile).toStdString());
    }
    m_runner = std::make_unique<QueryRunner>(m_connection, QStringLiteral("PgSQLQuery"));
    connect(m_runner.get(), &QueryRunner::tick, this, [this](const QString &t) { lTime->setText(t); });
    connect(m_runner.get(), &QueryRunner::ended, this, &TFqelQueryEditor::onRunEnded);

    buildLayout();
    m_tabs->setCurrentWidget(m_design);
    restorePlacement();
    qApp->installEventFilter(this);

    if (!m_singleQueryFile.isEmpty()) {
        m_editor->hide();
        m_tabs->setTabVisible(m_tabs->indexOf(m_design), false);
        m_chooser->hide();
        LoadQuery(m_singleQueryFile);
        QTimer::singleShot(0, this, &TFqelQueryEditor::Execute);
    } else {
        LoadQueryCatalogue();
    }
}

TFqelQueryEditor::~TFqelQueryEditor()
{
    qApp->removeEventFilter(this);
    if (isExecuting()) {
        m_runner->cancelAndWait();
        QApplication::restoreOverrideCursor();
    }
}

void TFqelQueryEditor::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Requêtes"), this));
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("lcbQueries"));
    auto *chooserModel = new QStandardItemModel(0, 5, m_chooser);
    chooserModel->setHorizontalHeaderLabels({QStringLiteral("Nom"), QString(), QStringLiteral("Catégorie"),
                                             QStringLiteral("Officielle"), QStringLiteral("filename")});
    auto *chooserView = new QTableView(m_chooser);
    m_chooser->setModel(chooserModel);
    m_chooser->setView(chooserView);
    chooserView->setColumnHidden(CFile, true);
    chooserView->verticalHeader()->hide();
    chooserView->setSelectionBehavior(QAbstractItemView::SelectRows);
    chooserView->setMinimumWidth(700);
    m_chooser->setMaxVisibleItems(30);
    m_chooser->setModelColumn(CName);
    m_chooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_chooser->installEventFilter(new WheelBlocker(m_chooser));
    connect(m_chooser, &QComboBox::activated, this, &TFqelQueryEditor::chooseQuery);
    top->addWidget(m_chooser, 1);
    layout->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_tabs->setTabPosition(QTabWidget::South);
    m_results = new QueryResultsView(m_tabs);
    m_results->setDoubleClickFunc(m_doubleClick);
    m_results->setStatusLine({[this] { return statusText(); }, [this](const QString &t) { setStatus(t); }});
    connect(m_results, &QueryResultsView::refreshRequested, this, &TFqelQueryEditor::Execute);
    m_pivot = new ui::PivotView(m_tabs);
    m_pivot->setSource(m_results->grid()->source());
    m_design = new QWidget(m_tabs);
    buildDesignPane(m_design);
    m_tabs->addTab(m_results, QStringLiteral("Résultats"));
    m_tabs->addTab(m_pivot, QStringLiteral("Pivot"));
    m_tabs->addTab(m_design, QStringLiteral("Conception"));
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabs->widget(index) == m_pivot)
            SyncPivotFields();
    });
    layout->addWidget(m_tabs, 1);

    auto *status = new QHBoxLayout;
    lStatus = new QLabel(this);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lTime = new QLabel(QStringLiteral("00:00.000"), this);
    lTime->setObjectName(QStringLiteral("lTime"));
    m_interrupt = new QPushButton(QStringLiteral("Interrompre"), this);
    m_interrupt->setVisible(false);
    m_execute = new QPushButton(QStringLiteral("Exécuter"), this);
    m_export = new QToolButton(this);
    m_export->setText(QStringLiteral("Exporter..."));
    m_export->setPopupMode(QToolButton::InstantPopup);
    auto *exportMenu = new QMenu(m_export);
    exportMenu->addAction(QStringLiteral("Exporter au format Excel"), this, [this] {
        const QString file =
            exportFileName(QStringLiteral("Exporter les données au format Excel"), QStringLiteral("xlsx"));
        if (!file.isEmpty())
            exportExcel(file);
    });
    exportMenu->addAction(QStringLiteral("Exporter au format CSV"), this, [this] {
        const QString file =
            exportFileName(QStringLiteral("Exporter les données au format CSV"), QStringLiteral("csv"));
        if (!file.isEmpty())
            exportCsv(file);
    });
    m_export->setMenu(exportMenu);
    m_export->setEnabled(false);
    connect(m_interrupt, &QPushButton::clicked, this, &TFqelQueryEditor::Interrupt);
    connect(m_execute, &QPushButton::clicked, this, &TFqelQueryEditor::Execute);
    status->addWidget(lStatus, 1);
    status->addWidget(lTime);
    status->addWidget(m_interrupt);
    status->addWidget(m_execute);
    status->addWidget(m_export);
    layout->addLayout(status);
}

void TFqelQueryEditor::buildDesignPane(QWidget *pane)
{
    auto *split = new QSplitter(Qt::Horizontal, pane);
    auto *left = new QSplitter(Qt::Vertical, split);
    m_editor = new SqlEditor(left);
    m_editor->setObjectName(QStringLiteral("EQuery"));
    connect(m_editor, &QPlainTextEdit::modificationChanged, this, [this] { updateSaveButton(); });

    m_editBottom = new QWidget(left);
    m_editBottom->setObjectName(QStringLiteral("lgEditBottom"));
    auto *bottom = new QHBoxLayout(m_editBottom);
    auto *infoBox = new QVBoxLayout;
    auto *form = new QFormLayout;
    for (int i = 0; i < kInfoRows.size(); ++i) {
        auto *edit = new QLineEdit(m_editBottom);
        edit->setObjectName(QStringLiteral("info_%1").arg(i));
        connect(edit, &QLineEdit::textEdited, this, [this] { setEditorsModified(); });
        m_info << edit;
        if (i == FileName) {
            auto *row = new QHBoxLayout;
            row->addWidget(edit, 1);
            auto *dots = new QPushButton(QStringLiteral("..."), m_editBottom);
            dots->setFixedWidth(30);
            connect(dots, &QPushButton::clicked, this, &TFqelQueryEditor::chooseFileName);
            row->addWidget(dots);
            form->addRow(kInfoRows[i], row);
        } else {
            form->addRow(kInfoRows[i], edit);
        }
    }
    infoBox->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(QStringLiteral("Effacer"), m_editBottom);
    m_save = new QPushButton(QStringLiteral("Enregistrer"), m_editBottom);
    m_save->setEnabled(false);
    m_structure = new QPushButton(QStringLiteral("Structure"), m_editBottom);
    m_structure->setCheckable(true);
    connect(clear, &QPushButton::clicked, this, &TFqelQueryEditor::NewQuery);
    connect(m_save, &QPushButton::clicked, this, [this] {
        try {
            SaveQuery();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
    });
    connect(m_structure, &QPushButton::toggled, this, [this](bool down) {
        if (down)
            LoadTableStructure();
        m_tables->setVisible(down);
    });
    buttons->addWidget(clear);
    buttons->addWidget(m_save);
    buttons->addWidget(m_structure);
    infoBox->addLayout(buttons);
    infoBox->addStretch();
    bottom->addLayout(infoBox);

    const auto gridBox = [this](const QString &title, QTableWidget *table, std::function<void()> add) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(title, m_editBottom));
        box->addWidget(table, 1);
        auto *row = new QHBoxLayout;
        auto *plus = new QPushButton(QStringLiteral("+"), m_editBottom);
        auto *minus = new QPushButton(QStringLiteral("-"), m_editBottom);
        plus->setFixedWidth(30);
        minus->setFixedWidth(30);
        connect(plus, &QPushButton::clicked, this, [this, add] {
            add();
            setEditorsModified();
        });
        connect(minus, &QPushButton::clicked, this, [this, table] {
            if (table->currentRow() >= 0) {
                table->removeRow(table->currentRow());
                setEditorsModified();
            }
        });
        row->addWidget(plus);
        row->addWidget(minus);
        row->addStretch();
        box->addLayout(row);
        return box;
    };
    m_params = new QTableWidget(0, 4, m_editBottom);
    m_params->setObjectName(QStringLiteral("vtParams"));
    m_params->setHorizontalHeaderLabels(
        {QStringLiteral("Nom"), QStringLiteral("Type"), QStringLiteral("Libellé"), QStringLiteral("Défaut")});
    m_fields = new QTableWidget(0, 10, m_editBottom);
    m_fields->setObjectName(QStringLiteral("vtFields"));
    m_fields->setHorizontalHeaderLabels(
        {QStringLiteral("Nom"), QStringLiteral("Type"), QStringLiteral("Format"), QStringLiteral("Libellé"),
         QStringLiteral("total"), QStringLiteral("Compter"), QStringLiteral("Grouper"),
         QStringLiteral("Key ?"), QStringLiteral("Modif ?"), QStringLiteral("Invisible ?")});
    for (QTableWidget *t : {m_params, m_fields})
        connect(t, &QTableWidget::itemChanged, this, [this] { setEditorsModified(); });
    bottom->addLayout(gridBox(QStringLiteral("Paramètres"), m_params, [this] { addParamRow(nullptr); }), 1);
    bottom->addLayout(gridBox(QStringLiteral("Champs"), m_fields, [this] { addFieldRow(nullptr); }), 2);

    m_tables = new QTreeWidget(split);
    m_tables->setObjectName(QStringLiteral("GTables"));
    m_tables->setHeaderLabels({QStringLiteral("Table / colonne"), QStringLiteral("Type")});
    m_tables->hide();
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

QLineEdit *TFqelQueryEditor::infoEdit(const QString &name) const
{
    const int i = kInfoRows.indexOf(name);
    return i >= 0 ? m_info.value(i) : nullptr;
}

QString TFqelQueryEditor::statusText() const
{
    return lStatus->text();
}

QString TFqelQueryEditor::timeText() const
{
    return lTime->text();
}

void TFqelQueryEditor::setStatus(const QString &text)
{
    lStatus->setText(text);
}

void TFqelQueryEditor::AddLookup(const QString &Atyp, const QString &Aname, const QString &Asql)
{
    if (FLookups.findByName(Atyp)) {
        userInteraction().showMessage(QStringLiteral("Lookup %1 redeclared, ignored").arg(Atyp),
                                      MessageKind::Warning);
        return;
    }
    FLookups.Add(std::make_unique<TLookup>(TLookup{Aname, Atyp.toLower(), Asql}));
}

void TFqelQueryEditor::PrepareTypesCombo()
{
    m_types = {{QStringLiteral("int"), QStringLiteral("Entier")},
               {QStringLiteral("str"), QStringLiteral("Chaîne")},
               {QStringLiteral("dat"), QStringLiteral("Date")},
               {QStringLiteral("dbl"), QStringLiteral("Flottant")},
               {QStringLiteral("boo"), QStringLiteral("Booléen")}};
    for (const auto &l : FLookups)
        m_types.append({l->typ, l->name});
    refreshTypeCombos();
}

void TFqelQueryEditor::refreshTypeCombos()
{
    const bool loading = m_loading;
    m_loading = true;
    for (int r = 0; r < m_params->rowCount(); ++r) {
        auto *combo = qobject_cast<QComboBox *>(m_params->cellWidget(r, PType));
        if (!combo)
            continue;
        const QString typ = combo->currentData().toString();
        combo->clear();
        for (const auto &[code, name] : std::as_const(m_types))
            combo->addItem(name, code);
        int at = combo->findData(typ);
        if (at < 0 && !typ.isEmpty()) {
            combo->addItem(typ, typ); // a type this window does not know stays as it is
            at = combo->count() - 1;
        }
        combo->setCurrentIndex(at);
    }
    m_loading = loading;
}

void TFqelQueryEditor::addParamRow(const TSQLParam *p)
{
    const int r = m_params->rowCount();
    const bool loading = m_loading;
    m_loading = true;
    m_params->insertRow(r);
    m_params->setItem(r, PName, new QTableWidgetItem(p ? p->name : QString()));
    m_params->setItem(r, PLabel, new QTableWidgetItem(p ? p->libelle : QString()));
    m_params->setItem(
        r, PDefault,
        new QTableWidgetItem(p && !p->default_.isEmptyOrNull() ? p->default_.toString() : QString()));
    auto *combo = new QComboBox(m_params);
    combo->setMaxVisibleItems(20);
    const QString typ = p ? p->typ : QStringLiteral("str");
    for (const auto &[code, name] : std::as_const(m_types))
        combo->addItem(name, code);
    if (combo->findData(typ) < 0)
        combo->addItem(typ, typ);
    combo->setCurrentIndex(combo->findData(typ));
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { setEditorsModified(); });
    m_params->setCellWidget(r, PType, combo);
    m_loading = loading;
}

void TFqelQueryEditor::addFieldRow(const TSQLColumn *c)
{
    const int r = m_fields->rowCount();
    const bool loading = m_loading;
    m_loading = true;
    m_fields->insertRow(r);
    const TSQLColumn empty;
    const TSQLColumn &d = c ? *c : empty;
    m_fields->setItem(r, FName, new QTableWidgetItem(d.name));
    m_fields->setItem(r, FFormat, new QTableWidgetItem(d.format));
    m_fields->setItem(r, FLabel, new QTableWidgetItem(d.libelle));
    m_fields->setItem(r, FTotal, checkItem(d.total));
    m_fields->setItem(r, FCount, checkItem(d.count));
    m_fields->setItem(r, FGroup, checkItem(d.group));
    m_fields->setItem(r, FKey, checkItem(d.iskey));
    m_fields->setItem(r, FModif, checkItem(d.allowModification));
    m_fields->setItem(r, FInvisible, checkItem(d.isInvisible));
    auto *combo = new QComboBox(m_fields);
    combo->addItems(kFieldTypes);
    if (!d.typ.isEmpty() && !kFieldTypes.contains(d.typ))
        combo->addItem(d.typ);
    combo->setCurrentIndex(d.typ.isEmpty() ? kFieldTypes.indexOf(QStringLiteral("str"))
                                           : combo->findText(d.typ));
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { setEditorsModified(); });
    m_fields->setCellWidget(r, FType, combo);
    m_loading = loading;
}

void TFqelQueryEditor::setEditorsModified()
{
    if (m_loading)
        return;
    EditorsModified = true;
    updateSaveButton();
}

void TFqelQueryEditor::LoadQuery(const QString &AFilename)
{
    m_requete.LoadFromFile(AFilename);
    RequeteToEditors();
}

void TFqelQueryEditor::RequeteToEditors()
{
    m_loading = true;
    const QString texts[] = {m_requete.FFileName,    m_requete.FName,           m_requete.FName_EN,
                             m_requete.FDescription, m_requete.FDescription_EN, m_requete.FCategory,
                             m_requete.FCategory_EN};
    for (int i = 0; i < m_info.size(); ++i)
        m_info[i]->setText(texts[i]);
    m_editor->setPlainText(trimmedSqlLines(m_requete.FQuery));
    m_params->setRowCount(0);
    for (const auto &p : m_requete.FParams)
        addParamRow(p.get());
    m_fields->setRowCount(0);
    for (const auto &c : m_requete.FColumns)
        addFieldRow(c.get());
    m_loading = false;
    ClearModified();
}

void TFqelQueryEditor::EditorsToRequete()
{
    // A cell still being typed into is committed first.
    for (QTableWidget *t : {m_params, m_fields}) {
        if (t->currentIndex().isValid())
            t->setCurrentIndex(QModelIndex());
    }
    QString *texts[] = {&m_requete.FFileName,    &m_requete.FName,           &m_requete.FName_EN,
                        &m_requete.FDescription, &m_requete.FDescription_EN, &m_requete.FCategory,
                        &m_requete.FCategory_EN};
    for (int i = 0; i < m_info.size(); ++i)
        *texts[i] = m_info[i]->text();
    m_editor->trimBlankLines();
    m_requete.FQuery = m_editor->toPlainText();

    // The values entered last survive as long as the parameter keeps its name.
    QHash<QString, Variant> remembered;
    for (const auto &p : m_requete.FParams) {
        if (!p->default_.isEmptyOrNull())
            remembered.insert(p->name, p->default_);
    }
    m_requete.FParams.Clear();
    for (int r = 0; r < m_params->rowCount(); ++r) {
        TSQLParam *p = m_requete.FParams.Add();
        p->name = cellText(m_params, r, PName);
        auto *combo = qobject_cast<QComboBox *>(m_params->cellWidget(r, PType));
        p->typ = combo ? combo->currentData().toString() : QString();
        p->libelle = cellText(m_params, r, PLabel);
        const QString def = cellText(m_params, r, PDefault);
        if (remembered.contains(p->name))
            p->default_ = remembered.value(p->name);
        else if (!def.isEmpty())
            p->default_ = def;
        else
            p->default_ = Variant::null();
    }
    m_requete.FColumns.Clear();
    for (int r = 0; r < m_fields->rowCount(); ++r) {
        TSQLColumn *c = m_requete.FColumns.Add();
        c->name = cellText(m_fields, r, FName);
        auto *combo = qobject_cast<QComboBox *>(m_fields->cellWidget(r, FType));
        c->typ = combo ? combo->currentText() : QString();
        c->format = cellText(m_fields, r, FFormat);
        c->libelle = cellText(m_fields, r, FLabel);
        c->total = cellChecked(m_fields, r, FTotal);
        c->count = cellChecked(m_fields, r, FCount);
        c->group = cellChecked(m_fields, r, FGroup);
        c->iskey = cellChecked(m_fields, r, FKey);
        c->allowModification = cellChecked(m_fields, r, FModif);
        c->isInvisible = cellChecked(m_fields, r, FInvisible);
    }
}

bool TFqelQueryEditor::IsQueryModified() const
{
    return m_editor->document()->isModified() || EditorsModified;
}

void TFqelQueryEditor::ClearModified()
{
    m_editor->document()->setModified(false);
    EditorsModified = false;
    updateSaveButton();
}

void TFqelQueryEditor::updateSaveButton()
{
    m_save->setEnabled(IsQueryModified());
}

bool TFqelQueryEditor::SaveQuery()
{
    QString name = m_info[FileName]->text().trimmed();
    if (name.isEmpty()) {
        name =
            askFileName
                ? askFileName(QStringLiteral("Enregistrer la requête"), m_userQueriesPath, DefaultExtension)
                : QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer la requête"),
                                               m_userQueriesPath, QStringLiteral("*.") + DefaultExtension);
        if (!name.isEmpty() && !name.contains(QLatin1Char('.')))
            name += QLatin1Char('.') + DefaultExtension;
        m_info[FileName]->setText(name);
    }
    if (name.isEmpty())
        return false;
    EditorsToRequete();
    if (ExtractExtensionNoDot(m_requete.FFileName).isEmpty())
        m_requete.FFileName += QLatin1Char('.') + DefaultExtension;
    RequeteToEditors();
    const QString target = queryFileTarget(m_requete.FFileName, m_userQueriesPath);
    QDir().mkpath(QFileInfo(target).path());
    try {
        m_requete.SaveToFile(target);
    } catch (...) {
        // Not written: the editors still hold unsaved changes.
        EditorsModified = true;
        updateSaveButton();
        throw;
    }
    LoadQueryCatalogue();
    ClearModified();
    return true;
}

void TFqelQueryEditor::chooseFileName()
{
    const QString current = m_info[FileName]->text().trimmed();
    const QString folder = current.contains(QLatin1Char('/')) ? QFileInfo(current).path() : m_userQueriesPath;
    QString name = askFileName ? askFileName(QStringLiteral("Nom du fichier"), folder, DefaultExtension)
                               : QFileDialog::getSaveFileName(this, QStringLiteral("Nom du fichier"),
                                                              current.isEmpty() ? folder : current,
                                                              QStringLiteral("*.") + DefaultExtension);
    if (name.isEmpty())
        return;
    if (!HasFileExtension(name))
        name += QLatin1Char('.') + DefaultExtension;
    m_info[FileName]->setText(name);
    setEditorsModified();
}

bool TFqelQueryEditor::askToSave(const QString &question)
{
    if (!IsQueryModified())
        return true;
    switch (userInteraction().ask(question, Buttons::YesNoCancel, QStringLiteral("Requête modifiée"))) {
    case Answer::Cancel:
        return false;
    case Answer::Yes:
        try {
            return SaveQuery();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
            return false;
        }
    default:
        return true;
    }
}

void TFqelQueryEditor::NewQuery()
{
    if (!askToSave(
            QStringLiteral("Attention, la requête a été modifiée. Voulez-vous l'enregistrer avant d'en créer "
                           "une nouvelle ?")))
        return;
    m_requete.Clear();
    RequeteToEditors();
    m_tabs->setCurrentWidget(m_design);
    m_editor->setFocus();
}

void TFqelQueryEditor::LoadQueryCatalogue()
{
    m_catalogue = sqladmin::LoadQueryCatalogue({QueriesPath, m_userQueriesPath}, DefaultExtension,
                                               m_officialPrefix, InEnglish);
    fillChooser();
}

void TFqelQueryEditor::fillChooser()
{
    auto *model = static_cast<QStandardItemModel *>(m_chooser->model());
    const QString current = m_requete.FFileName;
    m_chooser->blockSignals(true);
    model->removeRows(0, model->rowCount());
    // Sorted by name as people read it (case and accents aside).
    std::vector<QueryCatalogueRow> rows = m_catalogue;
    std::stable_sort(rows.begin(), rows.end(), [](const QueryCatalogueRow &a, const QueryCatalogueRow &b) {
        return QString::localeAwareCompare(a.name.toLower(), b.name.toLower()) < 0;
    });
    for (const QueryCatalogueRow &r : rows) {
        auto *official = new QStandardItem;
        official->setCheckable(true);
        official->setCheckState(r.IsOfficial ? Qt::Checked : Qt::Unchecked);
        official->setEditable(false);
        auto *desc = new QStandardItem(r.desc);
        desc->setToolTip(r.desc);
        model->appendRow({new QStandardItem(r.name), desc, new QStandardItem(r.category), official,
                          new QStandardItem(r.filename)});
    }
    m_chosenRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!current.isEmpty() &&
            model->item(row, CFile)->text() == queryFileTarget(current, m_userQueriesPath))
            m_chosenRow = row;
    }
    m_chooser->setCurrentIndex(m_chosenRow);
    m_chooser->blockSignals(false);
}

void TFqelQueryEditor::chooseQuery(int row)
{
    auto *model = static_cast<QStandardItemModel *>(m_chooser->model());
    if (row < 0 || row >= model->rowCount() || row == m_chosenRow)
        return;
    if (!askToSave(
            QStringLiteral("Attention, la requête a été modifiée. Voulez-vous l'enregistrer avant d'en "
                           "ouvrir une autre ?"))) {
        m_chooser->setCurrentIndex(m_chosenRow);
        return;
    }
    try {
        LoadQuery(model->item(row, CFile)->text());
        m_chosenRow = row;
        m_chooser->setCurrentIndex(row);
    } catch (const std::exception &e) {
        m_chooser->setCurrentIndex(m_chosenRow);
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFqelQueryEditor::LoadTableStructure()
{
    m_tables->clear();
    const db::ResultSet tables = m_connection.exec(QStringLiteral(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = ANY (current_schemas(false)) "
        "ORDER BY table_name"));
    for (int t = 0; t < tables.rowCount(); ++t) {
        const QString table = tables.text(t, 0);
        setStatus(table);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        auto *category = new QTreeWidgetItem(m_tables, {table});
        const db::ResultSet columns = m_connection.exec(
            QStringLiteral(
                "SELECT column_name,data_type,character_maximum_length FROM information_schema.columns "
                "WHERE table_name=:tablename"),
            {{QStringLiteral("tablename"), table}});
        for (int c = 0; c < columns.rowCount(); ++c) {
            QString type = columns.text(c, 1);
            if (type == QLatin1String("character varying"))
                type = columns.isNull(c, 2) ? QStringLiteral("TEXT")
                                            : QStringLiteral("varchar(%1)").arg(columns.text(c, 2));
            new QTreeWidgetItem(category, {columns.text(c, 0), type});
        }
    }
    m_tables->collapseAll();
}

void TFqelQueryEditor::Execute()
{
    if (isExecuting() || m_editor->toPlainText().trimmed().isEmpty())
        return;
    try {
        EditorsToRequete();
        const QString sql = m_editor->toPlainText();
        db::Params params;
        if (m_requete.FParams.Count() > 0) {
            std::optional<db::Params> values;
            if (askParams) {
                values = askParams(m_requete.FParams, sql);
            } else {
                QueryParamsProfile profile;
                profile.lookupSql = [this](const QString &typ) {
                    const TLookup *l = FLookups.findByName(typ);
                    return l ? l->sql : QString();
                };
                values = TFQueryParams::ask(m_requete.FParams, m_connection, profile, sql, this);
            }
            if (!values)
                return;
            params = *values;
        }
        StartQueryTask(sql, params);
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        setStatus(message);
        userInteraction().showMessage(message, MessageKind::Error);
    }
}

void TFqelQueryEditor::StartQueryTask(const QString &sql, const db::Params &params)
{
    m_results->ResetResultGrid();
    m_runSql = sql;
    m_runParams = params;
    if (!m_runner->start(sql, params, true))
        return;
    setStatus(QStringLiteral("Exécution..."));
    lTime->setText(elapsedText(0));
    m_execute->hide();
    m_interrupt->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TFqelQueryEditor::Interrupt()
{
    m_runner->interrupt();
}

void TFqelQueryEditor::onRunEnded()
{
    QApplication::restoreOverrideCursor();
    setStatus(m_runner->statusText());
    lTime->setText(elapsedText(m_runner->elapsedMs()));
    if (m_runner->outcome() == QueryRunner::NoError) {
        m_interrupt->hide();
        m_tabs->setCurrentWidget(m_results);
        const db::ResultSet result = m_runner->result();
        // The pivot computes once, with its fields already in step with the result.
        m_pivot->model()->beginUpdate();
        m_results->ShowResults(result, m_requete.FColumns, {&m_runner->connection(), m_runSql, m_runParams});
        SyncPivotFields();
        m_pivot->model()->endUpdate();
        m_export->setEnabled(result.rowCount() > 0);
    } else {
        setStatus(m_runner->error());
    }
    m_execute->show();
    m_interrupt->hide();
    emit runEnded();
}

void TFqelQueryEditor::SyncPivotFields()
{
    // During a run the grid holds no result yet: the arrangement waits for it.
    if (isExecuting())
        return;
    QHash<QString, bool> visible;
    for (const auto &c : m_requete.FColumns)
        visible.insert(c->name.toLower(), !c->isInvisible);
    m_pivot->syncFields(visible);
}

QString TFqelQueryEditor::exportFileName(const QString &title, const QString &extension)
{
    if (askFileName)
        return askFileName(title, QString(), extension);
    return QFileDialog::getSaveFileName(this, title, QString(), QStringLiteral("*.") + extension);
}

void TFqelQueryEditor::exportExcel(const QString &fileName)
{
    try {
        if (m_tabs->currentWidget() == m_pivot) {
            QString file = fileName;
            if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
                file += QStringLiteral(".xlsx");
            m_pivot->exportWorkbook(file);
        } else {
            m_results->exportWorkbook(fileName);
        }
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFqelQueryEditor::exportCsv(const QString &fileName)
{
    try {
        QString file = fileName;
        if (QFileInfo(file).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) != 0)
            file = QFileInfo(file).path() + QLatin1Char('/') + QFileInfo(file).completeBaseName() +
                   QStringLiteral(".csv");
        if (m_tabs->currentWidget() == m_pivot)
            m_pivot->exportText(file);
        else
            m_results->exportText(file);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

bool TFqelQueryEditor::handleKey(QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    switch (key->key()) {
    case Qt::Key_E:
        if (mods != Qt::ControlModifier)
            return false;
        Execute();
        return true;
    case Qt::Key_S:
        if (!ctrl)
            return false;
        try {
            SaveQuery();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
        return true;
    case Qt::Key_N:
        if (!ctrl)
            return false;
        NewQuery();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!ctrl)
            return false;
        if (m_tabs->currentWidget() == m_design) {
            m_tabs->setCurrentWidget(m_results);
        } else if (m_tabs->isTabVisible(m_tabs->indexOf(m_design))) {
            m_tabs->setCurrentWidget(m_design);
            m_editor->setFocus();
        }
        return true;
    case Qt::Key_F12:
        m_editBottom->setVisible(!m_editBottom->isVisible());
        return true;
    default:
        return false;
    }
}

bool TFqelQueryEditor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyRelease && type != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool consumedOnPress =
        (key->key() == Qt::Key_F12) ||
        ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         key->modifiers().testFlag(Qt::ControlModifier)) ||
        (key->modifiers().testFlag(Qt::ControlModifier) &&
         (key->key() == Qt::Key_E || key->key() == Qt::Key_S || key->key() == Qt::Key_N));
    if (type == QEvent::KeyPress)
        return consumedOnPress; // the command runs once, on release
    // A release travels up through the parents: the command runs once.
    if (key->timestamp() == m_lastKeyStamp && key->key() == m_lastKey && key->timestamp() != 0)
        return true;
    if (key->isAutoRepeat())
        return consumedOnPress;
    if (!handleKey(key))
        return false;
    m_lastKeyStamp = key->timestamp();
    m_lastKey = key->key();
    return true;
}

void TFqelQueryEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    PrepareTypesCombo();
    m_editBottom->hide();
    if (m_editor->isVisible())
        m_editor->setFocus();
}

void TFqelQueryEditor::closeEvent(QCloseEvent *event)
{
    if (isExecuting()) {
        // The run ends unseen; the window stays usable if closing is refused.
        m_runner->cancelAndWait();
        QApplication::restoreOverrideCursor();
        m_execute->show();
        m_interrupt->hide();
        setStatus(QString());
    }
    if (!askToSave(QStringLiteral("Attention, la requête a été modifiée. Voulez-vous l'enregistrer avant de "
                                  "fermer ?"))) {
        event->ignore();
        return;
    }
    savePlacement();
    event->accept();
}

void TFqelQueryEditor::restorePlacement()
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kPlacement);
    const QByteArray geometry = settings->value(QStringLiteral("Geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    else
        resize(1000, 700);
    const int pivotHeight = settings->value(QStringLiteral("PivotHeight"), 0).toInt();
    if (pivotHeight > 0)
        m_pivot->view()->resize(m_pivot->view()->width(), pivotHeight);
}

void TFqelQueryEditor::savePlacement()
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kPlacement);
    settings->setValue(QStringLiteral("Geometry"), saveGeometry());
    settings->setValue(QStringLiteral("PivotHeight"), m_pivot->view()->height());
}

} // namespace zelmo::sqladmin
