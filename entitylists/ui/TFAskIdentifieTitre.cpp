/*
 * Dialog that matches a sales line to an existing title. The constructor hands the title query and
 * its key column to IdentifyDialog and adds the fields for the line's facts, which showLine fills.
 * The ISRC button filters the grid on the code shown in LISRC, so showLine has to run before it is
 * of use. Unlike the release dialog, Ok writes nothing here and only ends the dialog with its
 * result code.
 */
#include "entitylists/ui/TFAskIdentifieTitre.h"

#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/CardPages.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace zelmo::entitylists
{

// The query names idtitre as key column, so that column has to stay in the SELECT. A title without
// an ISRC gets an empty text there in place of NULL.
TFAskIdentifieTitre::TFAskIdentifieTitre(db::Connection &connection, QWidget *parent)
    : IdentifyDialog(
          connection, QStringLiteral("FAskIdentifieTitre"), QStringLiteral("Identification du titre"),
          QStringLiteral("Ce titre doit être identifié"), QStringLiteral("Créer le titre"),
          QStringLiteral("SELECT idtitre, nom, interprete, projet, coalesce(isrc,'') AS isrc, version, "
                         "label, upc FROM titres ORDER BY upper(nom)"),
          QStringLiteral("idtitre"), parent)
{
    auto label = [this](const char *name) {
        auto *l = new QLabel(m_group);
        l->setObjectName(QString::fromLatin1(name));
        // A QLabel's text cannot be selected by default; this lets the user copy a title or a
        // code.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    LTitre = label("LTitre");
    LArtistes = label("LArtistes");
    LRelease = label("LRelease");
    lLabel = label("lLabel");
    LISRC = label("LISRC");
    LUpc = label("LUpc");
    LCodeType = label("LCodeType");
    // A line edit and not a label like the other facts, because showLine places an icon inside it
    // with QLineEdit's trailing position.
    Ecode = namedLineEdit("Ecode", m_group);
    Ecode->setReadOnly(true);
    LNumLigne = label("LNumLigne");
    BISRC = new QPushButton(QStringLiteral("ISRC"), m_group);
    BISRC->setObjectName(QStringLiteral("BISRC"));
    // Keeps Enter from pressing this button in place of the dialog's default one.
    BISRC->setAutoDefault(false);
    auto *isrcRow = new QHBoxLayout;
    isrcRow->addWidget(BISRC);
    isrcRow->addWidget(LISRC, 1);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(LCodeType);
    codeRow->addWidget(Ecode, 2);
    m_facts->addRow(QStringLiteral("Titre"), LTitre);
    m_facts->addRow(QStringLiteral("Artiste(s)"), LArtistes);
    m_facts->addRow(QStringLiteral("Album"), LRelease);
    m_facts->addRow(QStringLiteral("Label"), lLabel);
    m_facts->addRow(QString(), isrcRow);
    m_facts->addRow(QStringLiteral("UPC"), LUpc);
    m_facts->addRow(QStringLiteral("Code"), codeRow);
    m_facts->addRow(QStringLiteral("Ligne"), LNumLigne);
    grid()->setObjectName(QStringLiteral("vTitres"));
    // Ok closes at once, with no look at the focused row in this handler.
    connect(BOk, &QPushButton::clicked, this, [this] { done(Ok); });
    connect(BISRC, &QPushButton::clicked, this, &TFAskIdentifieTitre::BISRCClick);
}

// The column names must match those of the SELECT given in the constructor. Here the key is shown
// too, as the first column, which the release dialog does not do.
void TFAskIdentifieTitre::setupColumns()
{
    using Col = ui::GridColumnSetup::Column;
    auto *columns = new ui::GridColumnSetup(grid());
    columns->setColumns({Col{QStringLiteral("idtitre"), QStringLiteral("N°")},
                         Col{QStringLiteral("nom"), QStringLiteral("Nom")},
                         Col{QStringLiteral("interprete"), QStringLiteral("Interprète")},
                         Col{QStringLiteral("projet"), QStringLiteral("Projet")},
                         Col{QStringLiteral("isrc"), QStringLiteral("ISRC")},
                         Col{QStringLiteral("version"), QStringLiteral("Version")},
                         Col{QStringLiteral("label"), QStringLiteral("Label")},
                         Col{QStringLiteral("upc"), QStringLiteral("UPC")}});
    // Sorts by the same column as the query's ORDER BY, which compares names in upper case.
    columns->setSort(QStringLiteral("nom"));
}

void TFAskIdentifieTitre::BISRCClick()
{
    // The filter value is the label's text, exactly as showLine set it.
    filterOn(QStringLiteral("isrc"), LISRC->text());
}

// Copies each fact into its field and keeps no reference to the line, so the caller may drop it
// afterwards. The soundcloud flag affects only the icon in the code field.
void TFAskIdentifieTitre::showLine(const QString &number, const LineFacts &line, bool soundcloud)
{
    LNumLigne->setText(number);
    LTitre->setText(line.title);
    LArtistes->setText(line.artists);
    LRelease->setText(line.releaseTitle);
    lLabel->setText(line.label);
    LISRC->setText(line.isrc);
    LUpc->setText(line.upc);
    LCodeType->setText(line.codeType);
    Ecode->setText(line.code);
    QAction *mark = Ecode->addAction(QApplication::style()->standardIcon(QStyle::SP_ArrowRight),
                                     QLineEdit::TrailingPosition);
    mark->setToolTip(QStringLiteral("Voir sur Soundcloud"));
    mark->setVisible(soundcloud);
}

} // namespace zelmo::entitylists
