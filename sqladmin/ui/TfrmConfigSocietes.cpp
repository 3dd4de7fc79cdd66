/*
 * Shows the companies in a grid beside a scrolling sheet that edits the current one: address,
 * payment thresholds, mail settings and pictures. The grid and the bound editors share one
 * dataset, m_companies, so moving in the grid changes what the sheet shows. The two pictures are
 * not bound; showPictures() redraws them when the row changes, when the frame opens and after a
 * new image is stored. The constructor only builds the widgets, and OpenFrame() must be called to
 * open the data.
 */
#include "sqladmin/ui/TfrmConfigSocietes.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/ui/services/EditButtons.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "sqladmin/CompaniesData.h"
#include "sqladmin/ConfigurationStore.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

namespace
{

// Captions and patterns alternate, separated by bars; qtFilter() relies on that pairing.
const QString kPictureFilter = QStringLiteral(
    "Tous (*.jpg;*.jpeg;*.png)|*.jpg;*.jpeg;*.png|Portable Network Graphics (*.png)|*.png|Fichier image JPEG "
    "(*.jpg)|*.jpg|Fichier image JPEG (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");

// The dialog filter above in Qt's form ("Tous (*.jpg *.jpeg *.png);;...").
QString qtFilter(const QString &filter)
{
    // The filter above splits into 10 parts, giving 5 caption and pattern pairs. The loop test i +
    // 1 < size drops a last caption that has no patterns.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString caption = parts[i];
        // The caption's own bracket is cut because Qt reads the patterns from it and needs spaces
        // there, not semicolons. "Tous (*.jpg;*.jpeg;*.png)" becomes "Tous", then "Tous (*.jpg
        // *.jpeg *.png)". Without a bracket indexOf() gives -1 and left(-1) keeps the whole
        // caption.
        caption = caption.left(caption.indexOf(QLatin1Char('('))).trimmed();
        out << caption + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

// m_companies is read from m_data, so the class must declare m_data first: members are initialised
// in declaration order, whatever the order written here.
TfrmConfigSocietes::TfrmConfigSocietes(db::Connection &connection, QWidget *parent)
    : QWidget(parent), m_data(new CompaniesData(connection, this)), m_companies(m_data->companies())
{
    setObjectName(QStringLiteral("frmConfigSocietes"));

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    m_grid = addConfigGrid(this, left, m_companies,
                           {{QStringLiteral("idsociete"), QStringLiteral("Id"), true},
                            {QStringLiteral("nom"), QStringLiteral("Nom")}},
                           editButtons());
    confirmDelete(m_grid.navigator, m_companies, QStringLiteral("Supprimer cette société ?"));
    layout->addLayout(left, 1);

    auto *sheetHost = new QScrollArea(this);
    sheetHost->setWidgetResizable(true);
    auto *sheet = new QWidget(sheetHost);
    auto *form = new QFormLayout(sheet);
    auto *editors = new ui::DataEditors(m_companies, this);
    // Adds one text row bound to a dataset field, with the field name as object name. It returns
    // the edit so that a caller can adjust it further, as the password row does with its echo
    // mode. It captures by reference, so it must not be kept beyond this constructor.
    auto text = [&](const QString &caption, const QString &field, int maxLength) {
        auto *e = new QLineEdit(sheet);
        e->setObjectName(field);
        e->setMaxLength(maxLength);
        editors->bindText(e, field);
        form->addRow(caption, e);
        return e;
    };
    auto *id = new QLabel(sheet);
    editors->bindLabel(id, QStringLiteral("idsociete"));
    form->addRow(QStringLiteral("N°"), id);
    text(QStringLiteral("Nom"), QStringLiteral("nom"), 40);
    // Adds a preview and a button that loads a new image into `column`. The click handler copies
    // the column name because it runs long after this call. It also catches what
    // LoadCompanyPicture() throws, such as an unreadable image, and shows it as a message.
    auto pictureRow = [&](const QString &caption, const QString &column) {
        auto *row = new QHBoxLayout;
        auto *picture = new QLabel(sheet);
        picture->setMinimumHeight(40);
        auto *button = new QPushButton(column, sheet);
        button->setObjectName(column);
        connect(button, &QPushButton::clicked, this, [this, column] {
            try {
                LoadCompanyPicture(column);
            } catch (const std::exception &e) {
                userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
            }
        });
        row->addWidget(picture, 1);
        row->addWidget(button);
        form->addRow(caption, row);
        return picture;
    };
    // A text row with a button that opens the file dialog; the path can still be typed by hand.
    auto fileRow = [&](const QString &caption, const QString &field, int maxLength) {
        QLineEdit *e = text(caption, field, maxLength);
        ui::AddEditButton(e, style()->standardIcon(QStyle::SP_DirOpenIcon), field,
                          [this, field](QLineEdit *, int) { chooseFile(field); });
    };
    m_imgTop = pictureRow(QStringLiteral("Image en-tête"), QStringLiteral("imgtop"));
    fileRow(QStringLiteral("Image en-tête (ancienne)"), QStringLiteral("logoh"), 127);
    m_imgBottom = pictureRow(QStringLiteral("Image bas de page"), QStringLiteral("imgbottom"));
    fileRow(QStringLiteral("Image bas de page (ancienne)"), QStringLiteral("logob"), 127);
    text(QStringLiteral("Adr1"), QStringLiteral("adr1"), 50);
    text(QStringLiteral("Adr2"), QStringLiteral("adr2"), 50);
    text(QStringLiteral("CP"), QStringLiteral("cp"), 10);
    text(QStringLiteral("Ville"), QStringLiteral("ville"), 50);
    auto *local = new QLineEdit(sheet);
    editors->bindNumber(local, QStringLiteral("seuildereglementlocal"), QStringLiteral("### ##0.00 €"));
    form->addRow(QStringLiteral("Bénéficiaires locaux"), local);
    auto *foreign = new QLineEdit(sheet);
    editors->bindNumber(foreign, QStringLiteral("seuildereglementetranger"), QStringLiteral("### ##0.00 €"));
    form->addRow(QStringLiteral("Bénéficiaires étrangers"), foreign);
    auto *gross = new QCheckBox(QStringLiteral("Apprécier les seuils sur les montants bruts"), sheet);
    editors->bindCheck(gross, QStringLiteral("seuilsurbrut"));
    form->addRow(QString(), gross);
    text(QStringLiteral("Hôte"), QStringLiteral("smtphost"), 100);
    auto *port = new QLineEdit(sheet);
    editors->bindNumber(port, QStringLiteral("smtpport"), QStringLiteral("0"));
    form->addRow(QStringLiteral("Port"), port);
    text(QStringLiteral("Identifiant"), QStringLiteral("smtpusername"), 100);
    text(QStringLiteral("Mot de passe"), QStringLiteral("smtppassword"), 100)
        ->setEchoMode(QLineEdit::Password);
    text(QStringLiteral("Destinataire de test"), QStringLiteral("smtpdebugemailaddress"), 100);
    text(QStringLiteral("Destinataire CCI"), QStringLiteral("smtpbccemailaddress"), 100);
    text(QStringLiteral("Envoyer en tant que... nom <adresse>"), QStringLiteral("smtpfromemailaddress"), 100);
    fileRow(QStringLiteral("Fichier à joindre (FR)"), QStringLiteral("smtpattachmentfile"), 200);
    auto *fr = new QPlainTextEdit(sheet);
    editors->bindMemo(fr, QStringLiteral("smtptemplatefr"));
    form->addRow(QStringLiteral("Modèle FR"), fr);
    fileRow(QStringLiteral("Fichier à joindre (EN)"), QStringLiteral("smtpattachmentfileen"), 200);
    auto *en = new QPlainTextEdit(sheet);
    editors->bindMemo(en, QStringLiteral("smtptemplateen"));
    form->addRow(QStringLiteral("Modèle EN"), en);
    form->addRow(new QLabel(QStringLiteral("Dimensions des images : 1292 x 281 pixels"), sheet));
    sheetHost->setWidget(sheet);
    layout->addWidget(sheetHost, 2);
    // The preview labels are not known to the editors object, so without this they would keep the
    // pictures of the company shown before.
    connect(m_companies, &Dataset::currentRowChanged, this, [this] { showPictures(); });
}

// Can be called again: an open dataset is left as it is and the pictures are redrawn. The explicit
// call does not rely on open() sending a row change.
void TfrmConfigSocietes::OpenFrame()
{
    if (!m_companies->isOpen())
        m_companies->open();
    showPictures();
}

void TfrmConfigSocietes::showPictures()
{
    for (auto [label, column] : {std::pair{m_imgTop, QStringLiteral("imgtop")},
                                 std::pair{m_imgBottom, QStringLiteral("imgbottom")}}) {
        // Cleared first, so that a company with no picture, or with bytes that cannot be decoded,
        // shows an empty label and not the last image.
        label->clear();
        QPixmap picture;
        const QByteArray bytes = m_data->picture(column);
        // The height is fixed at 40 and the width follows: a 1292 x 281 image is shown about 184
        // pixels wide.
        if (!bytes.isEmpty() && picture.loadFromData(bytes))
            label->setPixmap(picture.scaledToHeight(40));
    }
}

// Stores a chosen image file in `column` of the company data. Cancelling the dialog changes
// nothing; a file that cannot be decoded or read throws, and the button's handler reports it.
void TfrmConfigSocietes::LoadCompanyPicture(const QString &column)
{
    const QString file = openFile(QString(), QString(), qtFilter(kPictureFilter));
    if (file.isEmpty())
        return;
    // Decoding serves as a test only: the image is dropped afterwards, and a file that is not a
    // picture is refused before anything is stored.
    QImage image;
    if (!image.load(file))
        throw std::runtime_error(QStringLiteral("Image illisible : %1").arg(file).toUtf8().toStdString());
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(in.errorString().toUtf8().toStdString());
    // The file's own bytes: the picture keeps its format.
    const QByteArray bytes = in.readAll();
    // When nothing was stored the previews are still right, so they are not redrawn.
    if (!m_data->storePicture(column, bytes))
        return;
    showPictures();
}

// Puts the path of a chosen file in `column`; unlike LoadCompanyPicture() it does not read the
// file. The dialog starts in the folder of the current value.
void TfrmConfigSocietes::chooseFile(const QString &column)
{
    QString title = QStringLiteral("Fichier à joindre");
    QString folder = folderOfPath(m_companies->fieldValue(column).toString());
    if (column == QLatin1String("logoh")) {
        title = QStringLiteral("Image pour l'en-tête");
    } else if (column == QLatin1String("logob")) {
        title = QStringLiteral("Image pour le pied de page");
        // With no footer image yet, the dialog starts where the header image lies. If logob
        // already has a path, that path's folder is kept.
        if (m_companies->fieldValue(QStringLiteral("logob")).toString().isEmpty())
            folder = folderOfPath(m_companies->fieldValue(QStringLiteral("logoh")).toString());
    }
    const QString file = openFile(title, folder, QString());
    if (file.isEmpty())
        return;
    // The path is written to the dataset and not to the line edit, so the field itself holds the
    // new value.
    m_companies->setFieldValue(column, Variant(file));
}

} // namespace zelmo::sqladmin
