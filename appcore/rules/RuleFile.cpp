/*
 * Turns an XML rule file into a list of tests, each with its search statement and its actions.
 * loadRuleFile reads the whole file, parses it with pugixml and walks the query elements, while
 * the small helpers pick the language, gather statement text and check attributes. Unreadable
 * files, malformed XML and missing required attributes all go through reject(), which throws
 * RuleFileError, so the caller never gets a partial list.
 */
#include "appcore/rules/RuleFile.h"

#include "appcore/core/XmlEncoding.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

namespace zelmo
{

namespace
{

// A missing attribute reads as an empty string, which localised() relies on for its fallback.
QString text(const pugi::xml_attribute &attribute)
{
    return QString::fromUtf8(attribute.value());
}

// The "_en" form of an attribute in English when it has a value, the plain one otherwise.
QString localised(const pugi::xml_node &node, const char *name, bool english)
{
    if (english) {
        const QString en = text(node.attribute((std::string(name) + "_en").c_str()));
        if (!en.isEmpty())
            return en;
    }
    return text(node.attribute(name));
}

// Every text and CDATA piece of the element, so a comment inside a statement
// does not cut it short.
QString elementText(const pugi::xml_node &node)
{
    // The bytes are joined first and decoded once at the end. Only direct children count; text
    // inside nested elements is not included.
    std::string all;
    for (const pugi::xml_node piece : node.children())
        if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
            all += piece.value();
    return QString::fromUtf8(all.data(), qsizetype(all.size()));
}

// Names the file without its folder. It never returns, so callers need no code after it.
[[noreturn]] void reject(const QString &path, const QString &what)
{
    throw RuleFileError(QStringLiteral("Fichier de règles %1 : %2").arg(QFileInfo(path).fileName(), what));
}

// Checks that the attribute is there, not that it has a value: caption="" passes. The plain form
// is required even when the "_en" one is given.
void requireAttribute(const QString &path, const pugi::xml_node &node, const char *name, int testId)
{
    if (!node.attribute(name))
        reject(path, QStringLiteral("l'élément <%1> de la requête n° %2 n'a pas d'attribut \"%3\"")
                         .arg(QString::fromUtf8(node.name()))
                         .arg(testId)
                         .arg(QString::fromUtf8(name)));
}

} // namespace

QVector<RuleTest> loadRuleFile(const QString &path, const QString &language)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        reject(path, QStringLiteral("lecture impossible (%1)").arg(file.errorString()));
    const QByteArray content = file.readAll();

    pugi::xml_document doc;
    // pugixml works out the encoding of the buffer and hands out its strings as UTF-8, whatever
    // the file used.
    const pugi::xml_parse_result parsed = doc.load_buffer(content.constData(), size_t(content.size()));
    if (!parsed)
        reject(path, QStringLiteral("XML mal formé à l'octet %1 (%2)")
                         .arg(qint64(parsed.offset))
                         .arg(xmlReaderText(parsed.description())));

    // Any language other than "en" gives the plain attributes.
    const bool english = language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
    QVector<RuleTest> tests;
    int testId = 0;
    int actionId = 0;
    // Without a "queries" root the loop has nothing to walk, and the result is an empty list, not
    // an error.
    for (const pugi::xml_node query : doc.child("queries").children("query")) {
        RuleTest test;
        // Counted for every query, also those dropped below, so the number in an error message is
        // the position in the file.
        test.testId = ++testId;
        for (const pugi::xml_node child : query.children()) {
            const std::string_view name = child.name();
            // If a query has several search elements, the last one wins. Elements with other names
            // are ignored.
            if (name == "search") {
                requireAttribute(path, child, "name", testId);
                test.name = localised(child, "name", english);
                test.hint = localised(child, "hint", english);
                test.sql = elementText(child);
            } else if (name == "action") {
                requireAttribute(path, child, "caption", testId);
                requireAttribute(path, child, "type", testId);
                RuleAction action;
                // Runs on across queries: after a first query with two actions, the next one
                // starts at 3. RuleChecker needs this to find an action by its id alone.
                action.id = ++actionId;
                action.testId = testId;
                action.caption = localised(child, "caption", english);
                action.hint = localised(child, "hint", english);
                action.sql = elementText(child);
                // Not checked against known types here; RuleChecker reports an unknown one when
                // the action is run.
                action.type = text(child.attribute("type"));
                action.param = text(child.attribute("param"));
                test.actions.append(action);
            }
        }
        // A query without a usable name is left out along with its actions, whose ids stay used
        // up, so the numbering can have gaps.
        if (!test.name.trimmed().isEmpty())
            tests.append(test);
    }
    return tests;
}

} // namespace zelmo
