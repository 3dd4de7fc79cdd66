/*
 * Builds the card of one rights holder: a single tab of editors, a foot with the command buttons,
 * and the bindings between the editors and the columns of `qAd`. The constructor does all the
 * work, and its order matters: the data object first, then the widgets, their bindings, the
 * registration of the dataset with the RecordCard base, and the opening of the record at the end.
 */
#include "entitylists/ui/TFFicheAD.h"

#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "entitylists/ArtistCardData.h"
#include "entitylists/ui/CardPages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

// The same id goes to the base class and to the open() at the end, so the card and the record it
// reads agree.
TFFicheAD::TFFicheAD(const CardContext &context, qint64 AIdAd, QWidget *parent)
    : RecordCard(QStringLiteral("FFicheAD"), AIdAd, parent)
{
    setWindowTitle(QStringLiteral("Fiche artiste"));
    m_data = new ArtistCardData(*context.connection, this);

    auto *main = new QVBoxLayout(this);
    lgOnglets = new QTabWidget(this);
    lgOnglets->setObjectName(QStringLiteral("lgOnglets"));
    main->addWidget(lgOnglets, 1);
    auto *general = new QWidget(lgOnglets);
    auto *form = new QFormLayout(general);
    // Each editor gets its member's name as object name, so it can be found at run time under the
    // name used here.
    auto line = [general](const char *name) { return namedLineEdit(name, general); };
    ENom = line("ENom");
    EPrenom = line("EPrenom");
    CBEnSommeil = new QCheckBox(QStringLiteral("En sommeil"), general);
    CBEnSommeil->setObjectName(QStringLiteral("CBEnSommeil"));
    EAdr1 = line("EAdr1");
    EAdr2 = line("EAdr2");
    EAdr3 = line("EAdr3");
    ETel = line("ETel");
    EFax = line("EFax");
    EEmail = line("EEmail");
    MNotes = new QPlainTextEdit(general);
    MNotes->setObjectName(QStringLiteral("MNotes"));
    MNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EDerniereCloture = line("EDerniereCloture");
    form->addRow(QStringLiteral("Nom"), ENom);
    form->addRow(QStringLiteral("Prénom"), EPrenom);
    form->addRow(QString(), CBEnSommeil);
    // A label with a line frame serves as the divider. The fields below it, down to the closing
    // date, are still bound to their columns further on, whatever its text says.
    auto *separator = new QLabel(QStringLiteral("Les champs ci-dessous ne sont pas utilisés"), general);
    separator->setObjectName(QStringLiteral("LSeparateur"));
    separator->setFrameShape(QFrame::HLine);
    form->addRow(separator);
    // Three editors are stacked under one form label, each bound to its own column, `adr1` to
    // `adr3`.
    auto *address = new QVBoxLayout;
    for (QLineEdit *e : {EAdr1, EAdr2, EAdr3})
        address->addWidget(e);
    form->addRow(QStringLiteral("Adresse"), address);
    form->addRow(QStringLiteral("Tel"), ETel);
    form->addRow(QStringLiteral("Fax"), EFax);
    form->addRow(QStringLiteral("Email"), EEmail);
    form->addRow(QStringLiteral("Notes"), MNotes);
    form->addRow(QStringLiteral("Dernière clôture"), EDerniereCloture);
    lgOnglets->addTab(general, QStringLiteral("Généralités"));

    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    main->addLayout(foot);
    m_commands = addCardCommands(this, foot, {m_data->qAd});

    // The editor pointers have no initial value in the class, so every widget must be created
    // before it is bound here.
    auto *editors = new ui::DataEditors(m_data->qAd, this);
    editors->bindText(ENom, QStringLiteral("nom"));
    editors->bindText(EPrenom, QStringLiteral("prenom"));
    editors->bindCheck(CBEnSommeil, QStringLiteral("ensommeil"));
    editors->bindText(EAdr1, QStringLiteral("adr1"));
    editors->bindText(EAdr2, QStringLiteral("adr2"));
    editors->bindText(EAdr3, QStringLiteral("adr3"));
    editors->bindText(ETel, QStringLiteral("tel"));
    editors->bindText(EFax, QStringLiteral("fax"));
    editors->bindText(EEmail, QStringLiteral("email"));
    editors->bindMemo(MNotes, QStringLiteral("notes"));
    editors->bindDate(EDerniereCloture, QStringLiteral("datedernierecloture"));

    // The callback shows the tab by position: 0 is "Généralités", the only one added. A tab
    // inserted before it would call for another index.
    setMainDataset(m_data->qAd, ENom);
    addDataset(
        m_data->qAd,
        QStringLiteral("Voulez-vous enregistrer les modifications apportées à cette fiche ayant droit ?"),
        [this] { lgOnglets->setCurrentIndex(0); });
    // Opened last, when the editors and the base class are already attached to the dataset that
    // receives the record.
    runCardCommand([this, AIdAd] { m_data->open(AIdAd); });
}

} // namespace zelmo::entitylists
