#pragma once

#include <QByteArray>

#include <cstdlib>
#include <string>

namespace zelmo::test
{

// A home folder of the test process's own, with its settings, data, cache
// and state folders, so that what the code under test saves (settings,
// window placements, logs) never reaches the user who runs the tests. Made
// before the QApplication; removed, with all it holds, when the process ends.
class TestUserFolders
{
public:
    TestUserFolders()
    {
        std::string pattern =
            (std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        pattern += "/zelmo-test-home.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_home = QByteArray::fromStdString(pattern);
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_home + "/.config");
        qputenv("XDG_DATA_HOME", m_home + "/.local/share");
        qputenv("XDG_CACHE_HOME", m_home + "/.cache");
        qputenv("XDG_STATE_HOME", m_home + "/.local/state");
    }
    ~TestUserFolders();
    TestUserFolders(const TestUserFolders &) = delete;
    TestUserFolders &operator=(const TestUserFolders &) = delete;

private:
    QByteArray m_home;
};

} // namespace zelmo::test
