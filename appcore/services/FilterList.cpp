/*
 * Builds an in-memory list of import definitions by scanning two folders for XML files and reading
 * the attributes of their filter elements. A refresh empties the rows, loads the program's folder
 * and then the user folder; the order matters, because a later file overwrites the row with the
 * same canonicalname. Readers get a sorted copy, and the change handler runs as the refresh ends.
 */
#include "appcore/services/FilterList.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/core/XmlEncoding.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/startup/StartupValues.h"

#include <QDir>
#include <QFile>

#include <pugixml.hpp>

#include <algorithm>

namespace zelmo
{

namespace
{

// Column sizes of the list.
constexpr int kNameSize = 200;
constexpr int kTypeSize = 3;
constexpr int kCommentSize = 500;

// Integer reading of istemplate: anything that is not an integer is 0.
int integerOrZero(const char *text)
{
    bool ok = false;
    const int n = QString::fromUtf8(text).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

FilterList::FilterList(QueryHelpers &helpers, const StartupValues &values)
    : m_helpers(helpers), m_values(values)
{
}

QList<FilterEntry> FilterList::vtFiltres() const
{
    // Sorting a copy leaves m_rows in load order, and the stable sort keeps that order among rows
    // with equal names.
    QList<FilterEntry> rows = m_rows;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FilterEntry &a, const FilterEntry &b) { return a.Name < b.Name; });
    return rows;
}

void FilterList::RefreshFilterList()
{
    // The destructor runs on every way out, exceptions included. The handler itself must not
    // throw, since a destructor is noexcept.
    struct NotifyAtEnd {
        const std::function<void()> &changed;
        ~NotifyAtEnd()
        {
            if (changed)
                changed();
        }
    } notify{m_changed};

    m_rows.clear();
    // ProgramDir must already end with a separator, because the folder name is simply appended.
    loadFolder(m_values.ProgramDir + QStringLiteral("Filters/"), false);

    const QString token = m_values.WorkstationKey + QStringLiteral(".userdir");
    if (m_helpers.SettingExists(token)) {
        const QString folder = AddTrailingBackslash(m_helpers.GetSetting(token)) + QStringLiteral("Filters");
        if (QDir(folder).exists())
            loadFolder(folder + QLatin1Char('/'), true);
    }
}

void FilterList::loadFolder(const QString &folder, bool overloaded)
{
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.zelmosalesfilter*")});
    // Files only, hidden ones included. A folder that does not exist gives an empty list, so
    // nothing is loaded or reported.
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name);
    for (const QString &name : dir.entryList())
        LoadFilterFile(folder, name, overloaded);
}

void FilterList::LoadFilterFile(const QString &folder, const QString &name, bool overloaded)
{
    const QString path = folder + name;
    // Definitions written in Windows-1252 list their accented names right.
    QFile file(path);
    const QByteArray raw = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    bool converted = false;
    const QByteArray bytes = DefinitionBytesForParsing(raw, &converted);
    pugi::xml_document doc;
    // If opening failed, pugixml tries the path itself so that its error text can be shown.
    // Converted bytes are parsed as UTF-8 instead of having their encoding detected.
    const pugi::xml_parse_result parsed =
        file.isOpen()
            ? doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default,
                              converted ? pugi::encoding_utf8 : pugi::encoding_auto)
            : doc.load_file(QFile::encodeName(path).constData());
    if (!parsed) {
        m_helpers.interaction().showMessage(folder + name + QStringLiteral(": ") +
                                                invalidXmlMessage(parsed.description(), parsed.offset),
                                            MessageKind::Error);
        // No row has been touched yet, so a broken user file leaves the program's row of that name
        // in place.
        return;
    }
    for (const pugi::xml_node node : doc.document_element().children()) {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "filter")
            continue;
        const pugi::xml_attribute istemplate = node.attribute("istemplate");
        // Only a positive integer marks a template: "1" is left out, while "0", "abc" or no
        // attribute is listed.
        if (istemplate && integerOrZero(istemplate.value()) > 0)
            continue;
        const pugi::xml_attribute filterName = node.attribute("name");
        if (!filterName)
            continue;

        // The file name is the key, so several filter elements in one file share a row and the
        // last one wins.
        auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                [&](const FilterEntry &e) { return e.canonicalname == name; });
        if (row == m_rows.end()) {
            m_rows.append(FilterEntry{});
            row = m_rows.end() - 1;
            row->canonicalname = name;
        }
        row->Filename = path;
        row->Name = QString::fromUtf8(filterName.value()).left(kNameSize);
        row->overloaded = overloaded;
        // An absent type or comment leaves what the row already holds, for instance from the
        // program's file.
        if (const pugi::xml_attribute type = node.attribute("type"))
            row->Type = QString::fromUtf8(type.value()).left(kTypeSize);
        if (const pugi::xml_attribute comment = node.attribute("comment"))
            row->comment = QString::fromUtf8(comment.value()).left(kCommentSize);
    }
}

} // namespace zelmo
