/*
 * Gives parts their object names in bulk, skipping null entries and reading the names as Latin-1.
 */
#include "appcore/ui/widgets/PartNames.h"

#include <QObject>
#include <QString>

namespace zelmo::ui
{

void nameParts(std::initializer_list<std::pair<QObject *, const char *>> parts)
{
    for (const auto &[part, name] : parts)
        if (part && part->objectName().isEmpty())
            part->setObjectName(QString::fromLatin1(name));
}

} // namespace zelmo::ui
