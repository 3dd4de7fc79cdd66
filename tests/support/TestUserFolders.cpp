/*
 * Deletes the temporary home folder and its contents when the object ends.
 */
#include "tests/support/TestUserFolders.h"

#include <QDir>
#include <QString>

namespace zelmo::test
{

TestUserFolders::~TestUserFolders()
{
    QDir(QString::fromLocal8Bit(m_home)).removeRecursively();
}

} // namespace zelmo::test
