/*
 * Reads an IDOL XML catalogue into memory and walks it: each release element is found or created
 * first, then each of its tracks is found or created and linked to the release's key. The file is
 * parsed before the import is prepared, so an unreadable or malformed one is refused with nothing
 * written. Errors after that are not caught here, and an interruption still ends with the summary,
 * which commits what was done.
 */
#include "appcore/core/XmlEncoding.h"
#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueImport.h"
#include "salesimports/catalogue/CatalogueReaders.h"
#include "salesimports/catalogue/CatalogueText.h"
#include "salesimports/catalogue/ColumnSlots.h"

#include <QFile>

#include <pugixml.hpp>

#include <cstring>

namespace zelmo::salesimports
{

namespace
{

const QString kIdol = QStringLiteral("IDOL");

QString attribute(const pugi::xml_node &node, const char *name)
{
    // pugixml answers an absent attribute with an empty string, so a missing one needs no test.
    return QString::fromUtf8(node.attribute(name).value());
}

// The text of the last child of that name: a name given twice keeps the later one.
QString lastChildText(const pugi::xml_node &node, const char *name)
{
    // Stays empty when no child has that name.
    QString text;
    for (const pugi::xml_node &child : node.children(name))
        text = QString::fromUtf8(child.text().get());
    return text;
}

bool isElement(const pugi::xml_node &node, const char *name)
{
    // Names are compared with their case, so "Release" would be skipped.
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

} // namespace

void ImportIdolXml(CatalogueImport &import, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileRefused(
            QStringLiteral("Impossible de lire le fichier %1 : %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!parsed)
        throw FileRefused(invalidXmlMessage(parsed.description(), qint64(parsed.offset)));
    const pugi::xml_node root = document.document_element();

    import.PrepareCatalogueImport(kIdol);
    CatalogueFeedback &feedback = import.feedback();
    int children = 0;
    // Counts every kind of node, not just releases, because index below also advances over the
    // nodes that are skipped. Five nodes give indexes 0 to 4, hence the maximum of children - 1.
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling())
        ++children;
    feedback.setProgressMaximum(children - 1);

    int index = 0;
    int releases = 0;
    for (pugi::xml_node release = root.first_child(); release && !import.Interrupt();
         release = release.next_sibling(), ++index) {
        // The bar's position follows the node index while its text shows the number of releases
        // met, so the two can differ. The second report below updates the text once this node
        // proves to be a release.
        feedback.progress(index, QString::number(releases));
        if (!isElement(release, "release"))
            continue;
        ++releases;
        feedback.progress(index, QString::number(releases));
        feedback.pump();
        // The release's UPC and label are also passed with each of its tracks, which take neither
        // from their own element.
        const QString upc = lastChildText(release, "upc");
        const QString label = attribute(release, "label_id");
        // The release comes before its tracks so that its key is ready for the links. The last
        // argument, -1, says that no track count is given.
        const int idrelease = import.FindOrCreateRelease(
            kIdol, upc, QString(), attribute(release, "idol_id"), lastChildText(release, "title"),
            lastChildText(release, "artist"), label, QString(), -1);
        // The interruption is tested between the release's children, not between tracks, so a
        // release may end up with only some of its tracks elements imported.
        for (pugi::xml_node child = release.first_child(); child && !import.Interrupt();
             child = child.next_sibling()) {
            if (!isElement(child, "tracks"))
                continue;
            // A tracks element once begun is read to its end.
            for (const pugi::xml_node &track : child.children()) {
                // Called for every node so that the interface keeps responding during a long track
                // list.
                feedback.pump();
                if (!isElement(track, "track"))
                    continue;
                // The ISRC is normalised here, so a spelling with hyphens or lower-case letters
                // leads to the same code. A track without one passes an empty text and relies on
                // its idol_id and the other fields.
                const int idtitle = import.FindOrCreateTitle(
                    kIdol, CleanIsrc(lastChildText(track, "isrc_code")), QString(), upc, QString(),
                    attribute(track, "idol_id"), lastChildText(track, "title"),
                    lastChildText(track, "artist"), label, QString());
                import.LinkReleaseAndTitle(idrelease, idtitle);
            }
        }
    }
    import.ShowCatalogueSummary();
}

} // namespace zelmo::salesimports
