/*
 * Carries out one import from start to finish: it opens the session, picks the reader from the
 * format and, for Believe, the file extension, and turns exceptions into messages. The readers do
 * the committing through their closing summary, so a normal return from one means success.
 */
#include "salesimports/catalogue/CatalogueRun.h"

#include "salesimports/catalogue/CatalogueFeedback.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/translation/ResourceStrings.h"
#include "salesimports/catalogue/CatalogueImport.h"
#include "salesimports/catalogue/CatalogueReaders.h"
#include "salesimports/catalogue/ColumnSlots.h"
#include "salesimports/catalogue/ImportSession.h"

#include <QFileInfo>

namespace zelmo::salesimports
{

QString nothingWrittenNote()
{
    return QStringLiteral("L'import est annulé : rien n'a été enregistré.");
}

bool runCatalogueImport(db::Connection &main, CatalogueFormat format, const QString &path, bool update,
                        CatalogueFeedback &feedback)
{
    // Tested before the session is built, so a missing choice costs only a warning.
    if (format == CatalogueFormat::None) {
        feedback.interaction().showMessage(resourceString(QStringLiteral("ImportTitresBelieve"),
                                                          QStringLiteral("Err_YouMustChooseAnImportFormat")),
                                           MessageKind::Warning);
        return false;
    }
    try {
        // Both objects live inside the try block, so an exception destroys them, the import before
        // the session it refers to, before a handler shows its message.
        ImportSession session(main, feedback.interaction());
        CatalogueImport import(session, feedback);
        import.setUpdateMode(update);
        import.setFileName(path);
        switch (format) {
        case CatalogueFormat::Believe: {
            // suffix() takes what follows the last dot, and lower-casing lets "Export.XLSX" count
            // as a workbook.
            const QString extension = QFileInfo(path).suffix().toLower();
            if (extension == QLatin1String("xls") || extension == QLatin1String("xlsx"))
                ImportBelieveSpreadsheet(import, path);
            else
                ImportBelieveText(import, path);
            break;
        }
        case CatalogueFormat::Idol:
            ImportIdolXml(import, path);
            break;
        case CatalogueFormat::Universal:
            ImportUniversalSpreadsheet(import, path);
            break;
        // Already answered by the early return; listed so that the switch names every format.
        case CatalogueFormat::None:
            break;
        }
        return true;
    } catch (const FileRefused &e) {
        // FileRefused derives from std::exception and must be caught first. It is shown as a
        // warning without the cancellation note, since a refusal comes before anything is written.
        feedback.interaction().showMessage(QString::fromUtf8(e.what()), MessageKind::Warning);
    } catch (const std::exception &e) {
        feedback.interaction().showMessage(
            QString::fromUtf8(e.what()) + QStringLiteral("\n") + nothingWrittenNote(), MessageKind::Error);
    }
    return false;
}

} // namespace zelmo::salesimports
