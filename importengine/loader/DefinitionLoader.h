#pragma once

#include <QString>

#include <pugixml.hpp>

namespace zelmo::importengine
{

class TImporter;
class TImpZone;
class TImpZoneField;

// Reads an import definition (XML) into an importer whose levels, field
// definitions and global fields are already declared. Every fault of the
// definition raises EImporterException at once, so that a faulty definition
// never starts a run; what was read before stays in the importer, which the
// host then discards.
class TImpDefinitionLoader
{
public:
    explicit TImpDefinitionLoader(TImporter &importer) : m_importer(importer) {}

    // Reads the file; one that cannot be read or parsed shows "Erreur à la
    // lecture de %s : %s" through the importer's notifier and raises the same.
    void LoadFile(const QString &fileName);
    // Reads a definition held in memory (same errors, named "<texte>").
    void LoadFromString(const QString &xml);
    void Load(const pugi::xml_document &document);

private:
    void LoadLookups(const pugi::xml_node &root);
    void LoadSubZones(const pugi::xml_node &root);
    void LoadOptions(const pugi::xml_node &root);
    void LoadTransformers(const pugi::xml_node &root);
    void LoadFilterSettings(const pugi::xml_node &filter);
    void LoadFileScripts(const pugi::xml_node &root);
    void MarkStorableZones();
    void CreateZoneTables();

    // Zones (ZoneLoader.cpp).
    void LoadZone(const pugi::xml_node &node, int position);
    void LoadZoneAttributes(TImpZone &zone, const pugi::xml_node &node, int position);
    void LoadField(TImpZone &zone, const pugi::xml_node &node);
    TImpZoneField &NewField(TImpZone &zone, const pugi::xml_node &node, const QString &name);
    void LoadFieldAttributes(TImpZone &zone, TImpZoneField &field, const pugi::xml_node &node);
    void LoadFieldChecks(TImpZone &zone, TImpZoneField &field, const pugi::xml_node &node);
    void LoadZoneScripts(TImpZone &zone, const pugi::xml_node &node);

    // Helpers and new-record conditions (HelperLoader.cpp).
    void LoadHelper(TImpZone &zone, TImpZoneField &field, const pugi::xml_node &node);
    void LoadNewrec(TImpZone &zone, const pugi::xml_node &node);

    void LoadParsed(const pugi::xml_document &document, const pugi::xml_parse_result &result,
                    const QString &source);

    TImporter &m_importer;
};

} // namespace zelmo::importengine
