/*
 * Feeds faulty definitions to the loader and fixes the exact text each one raises, then checks how
 * unreadable XML is reported and that Windows-1252 files are decoded. The first test is one table:
 * definition() puts a row's filter and body into a document, loadError() loads it into a new
 * SalesImporter, and the returned text is compared with the row's. The small helpers above the
 * table supply the valid surroundings of a zone or a field, so that a row shows little more than
 * its fault. The other two tests use LoadFilter where a real path or real bytes matter.
 */
#include "appcore/core/Cp1252Codec.h"
#include "tests/importengine/loader/LoaderTestSupport.h"
#include "tests/support/RecordingInteraction.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

using namespace zelmo;
using namespace zelmo::importengine;
using namespace zelmo::importengine::test;

namespace
{

// One zone "V" of level sales with the given inner XML and an always-true
// new-record condition.
QString zoneV(const char *inner, const char *extraAttributes = "")
{
    // The condition is there because a zone without one is refused with "Il manque une newrec
    // condition", which would hide a fault placed in the inner XML. The attributes go into the
    // opening tag at %1 and the inner XML between the tags at %2. Both are filled by one arg call,
    // which makes a single pass, so a "%1" inside the inner XML would stay as it is.
    return QStringLiteral("<zones><zone name=\"V\" level=\"sales\" col=\"A\" %1>%2"
                          "<newrec><condition type=\"always\"/></newrec></zone></zones>")
        .arg(QString::fromUtf8(extraAttributes), QString::fromUtf8(inner));
}

// For rows whose fault lies in a field or in one of its helpers. The text may hold more than one
// field: the redeclared row passes title and Title, and the concat row passes title followed by
// artist. The zone is named V, which is why the expected texts speak of V.title or "zone V".
QString fieldV(const char *field)
{
    return zoneV(field);
}

// One faulty definition and the text it must raise. The two XML parts are QStrings because they
// are joined into a document, while the label and the expected text stay plain UTF-8 literals
// until they are needed.
struct ErrorCase {
    // Printed when the row fails. It is needed to tell rows apart, since the expected text is not
    // unique: both rows about an incomplete lookup entry expect the same one.
    const char *what;
    // Placed before the body in the document. The rows about file settings put their fault here
    // and leave the body empty; the other rows take the plain workbook filter below.
    QString filter;
    // Everything that follows the filter inside the root element. It may be empty.
    QString body;
    // The whole text, compared for equality, so spacing and quotes count. Texts that start with
    // "convert: " come from an EConvertError, where loadError adds that prefix; the others are the
    // message of an EImporterException as it stands. For example, the default date 2023-02-30 has
    // the right form but names no real day, and so ends as a conversion error.
    const char *error;
};

// A filter that loads without complaint, so the error of a row using it comes from the body. A
// workbook needs no further attribute, whereas a csv filter is refused without its delimiter.
const QString xls = QStringLiteral("<filter type=\"xls\"/>");

// For bodies written out in full. Rows about a missing name, level or condition need this, because
// zoneV would supply the very part that has to be absent. Decoding as UTF-8 matches the literals
// in this table.
QString raw(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Many rows lack more than the part they are named after, and the loader stops at the first check
// that fails. The zone without a level has no condition either, yet the level is reported; the
// option with neither name nor type reports the name. Moving a check in the loader can therefore
// change the text of a row even when every check is still there.
TEST(DefinitionLoaderErrors, EachFaultGivesItsText)
{
    // The rows also pin where case counts. Capitals are refused in a lookup's valuetype (String),
    // a helper's type (Lowercase), a condition's type (Always) and a zone's level (Sales). Field
    // and zone names clash regardless of case: Title with title, v with V. Order within a document
    // counts too: a clone must follow its source, and a concat helper can only name a field
    // declared before its own. Some texts quote the value in lower case, so PDF is reported as pdf
    // and SKIP as skip.
    const std::vector<ErrorCase> cases = {
        // File-level settings.
        {"filter without type", raw("<filter/>"), QString(),
         "Type de fichier non défini : <filter type=\"???\">"},
        {"unknown type", raw("<filter type=\"PDF\"/>"), QString(), "Type de fichier inconnu : pdf"},
        {"csv without delim", raw("<filter type=\"csv\"/>"), QString(),
         "Pas de délimiteur indiqué pour un import CSV"},
        {"csv with empty delim", raw("<filter type=\"csv\" delim=\"\"/>"), QString(),
         "Délimiteur vide pour un import CSV"},
        {"unknown encoding", raw("<filter type=\"csv\" delim=\";\" engine=\"fileread.latin1\"/>"), QString(),
         "Encodage inconnu : \"latin1\""},
        {"code page unknown to the system", raw("<filter type=\"fix\" engine=\"stream.cp99999\"/>"),
         QString(), "Encodage inconnu : \"cp99999\""},
        {"reconcile off on memorymap", raw("<filter type=\"fix\" reconcile=\"0\"/>"), QString(),
         "reconcile ne fonctionne qu'avec le moteur \"fileread\""},
        {"removenulls on a workbook", raw("<filter type=\"xls\" removenulls=\"1\"/>"), QString(),
         "removenulls ne fonctionne qu'avec le moteur \"fileread\""},
        // Lookups.
        {"lookup without name", xls, raw("<lookups><lookup valuetype=\"string\"/></lookups>"),
         "Chaque lookup doit avoir un \"name\""},
        {"lookup without valuetype", xls, raw("<lookups><lookup name=\"L\"/></lookups>"),
         "Le lookup \"L\" n'a pas de \"valuetype\""},
        {"lookup valuetype in capitals", xls,
         raw("<lookups><lookup name=\"L\" valuetype=\"String\"/></lookups>"),
         "valuetype \"String\" inconnue pour le lookup L"},
        {"entry without value", xls,
         raw("<lookups><lookup name=\"L\" valuetype=\"string\"><entry key=\"a\"/></lookup></lookups>"),
         "Lookup L : une entrée n'a pas de \"key\""},
        {"entry without key", xls,
         raw("<lookups><lookup name=\"L\" valuetype=\"string\"><entry value=\"a\"/></lookup></lookups>"),
         "Lookup L : une entrée n'a pas de \"key\""},
        {"integer entry not a number", xls,
         raw("<lookups><lookup name=\"L\" valuetype=\"integer\"><entry key=\"a\" "
             "value=\"abc\"/></lookup></lookups>"),
         "convert: 'abc' n'est pas une valeur entière correcte"},
        // Sub-zones.
        {"subzone without name", xls,
         raw("<subzones><subzone col=\"1\" regex=\"x\" skipline=\"1\"/></subzones>"),
         "Chaque subzone doit avoir un \"name\""},
        {"subzone without col", xls,
         raw("<subzones><subzone name=\"S\" regex=\"x\" skipline=\"1\"/></subzones>"),
         "La subzone S doit avoir un \"col\""},
        {"subzone without regex", xls,
         raw("<subzones><subzone name=\"S\" col=\"1\" skipline=\"1\"/></subzones>"),
         "La subzone S doit avoir une \"regex\""},
        {"subzone without skipline", xls,
         raw("<subzones><subzone name=\"S\" col=\"1\" regex=\"x\"/></subzones>"),
         "Vous devez préciser \"skipline=1 ou 0\" pou la subzone S"},
        // Options.
        {"option without name nor type", xls, raw("<option/>"), "Chaque option doit avoir un \"name\""},
        {"option without type", xls, raw("<option name=\"X\"/>"), "Chaque option doit avoir un \"type\""},
        {"option of unknown type", xls, raw("<option name=\"MyOpt\" type=\"Text\"/>"),
         "type \"text\" inconnue pour l'option myopt"},
        {"option default not an integer", xls,
         raw("<option name=\"n\" type=\"integer\" defaultvalue=\"1a\"/>"),
         "convert: '1a' n'est pas une valeur entière correcte"},
        // Transformers.
        {"transformer without section", xls, raw("<transformer find=\"x\" replace=\"y\"/>"),
         "Chaque transformer doit avoir une \"section\""},
        {"transformer of unknown section", xls,
         raw("<transformer section=\"middle\" find=\"x\" replace=\"y\"/>"),
         "La section d'un transformer doit être HEADER, BODY ou HEADER+BODY"},
        {"transformer without find", xls, raw("<transformer section=\"B\" replace=\"y\"/>"),
         "Le transformer doit avoir un \"find\""},
        {"transformer action skip", xls, raw("<transformer section=\"B\" find=\"x\" action=\"SKIP\"/>"),
         "Transformer : Action inconnue : skip"},
        {"transformer without effect", xls, raw("<transformer section=\"B\" find=\"x\"/>"),
         "Le transformer doit avoir un \"replace\" ou un \"replaceall\" ou une \"action\""},
        // Zones.
        {"zone without name", xls,
         raw("<zones><zone level=\"sales\" col=\"A\"><field name=\"title\" col=\"1\"/>"
             "<newrec><condition type=\"always\"/></newrec></zone></zones>"),
         "Zone sans attribut \"name\" (zone n° 1 de la définition)"},
        {"zone with empty name", xls, raw("<zones><zone name=\"\" level=\"sales\"/></zones>"),
         "Zone  redeclared"},
        {"zone redeclared", xls,
         zoneV("<field name=\"title\" col=\"1\"/>")
             .replace(QStringLiteral("</zones>"),
                      QStringLiteral("<zone name=\"v\" level=\"sales\"/></zones>")),
         "Zone v redeclared"},
        {"clone before its source", xls,
         raw("<zones><zone name=\"C\" clone=\"V\"/><zone name=\"V\" level=\"sales\"/></zones>"),
         "Zone C : clone=V : zone inconnue"},
        {"clonenohelper unknown", xls, raw("<zones><zone name=\"C\" clonenohelper=\"V\"/></zones>"),
         "Zone C : clonenohelper=V : zone inconnue"},
        {"zone without level", xls, raw("<zones><zone name=\"V\" col=\"A\"/></zones>"),
         "Zone sans attribut \"level\" : V"},
        {"zone of unknown level", xls, raw("<zones><zone name=\"V\" level=\"Sales\"/></zones>"),
         "Niveau incorrect pour la zone V : Sales"},
        {"level none without type", xls, raw("<zones><zone name=\"V\" level=\"none\"/></zones>"),
         "Manque le \"type\" pour la zone 0 V"},
        {"level none of unknown type", xls,
         raw("<zones><zone name=\"V\" level=\"none\" type=\"grid\"/></zones>"),
         "Type de zone \"grid\" inconnu, zone V"},
        {"zone col auto without header", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"auto\"/></zones>"),
         "\"ghregex\" obligatoire pour col=\"auto\", zone V"},
        {"zone col with leading dash", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"-3\"/></zones>"),
         "\"col\" ne peut pas commencer par un tiret \"-\", zone V"},
        {"zone col with leading plus", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"+1\"/></zones>"),
         "Une zone ne peut pas avoir un \"col\" commençant par \"+\" (zone V)"},
        {"zone of unknown subzone", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" subzone=\"S\"/></zones>"),
         "zone V : subzone S inconnue"},
        {"zone isactivecol auto", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" isactivecol=\"auto\"/></zones>"),
         "IsActiveCol ne peut pas être \"auto\", zone V"},
        {"zone isactivecol dash first", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" isactivecol=\"-2\"/></zones>"),
         "\"isactivecol\" ne peut pas commencer par un tiret \"-\", zone V"},
        {"zone isactivecol comma first", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" isactivecol=\",2\"/></zones>"),
         "\"col\" ne peut pas commencer par une virgule, zone V"},
        {"zone isactivecol plus first", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" isactivecol=\"+2\"/></zones>"),
         "IsActiveCol ne peut pas commencer par un \"+\", zone V"},
        {"zone isactivecol without regex", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" isactivecol=\"B\"/></zones>"),
         "Il manque isactiveregex=\"\" pour la zone V"},
        {"unknown parent", xls, raw("<zones><zone name=\"V\" level=\"sales\" parent=\"H\"/></zones>"),
         "parent non trouvée pour la zone V"},
        {"zone its own parent", xls, raw("<zones><zone name=\"V\" level=\"sales\" parent=\"V\"/></zones>"),
         "La zone V ne peut pas être sa propre parente"},
        {"zone without condition", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"title\" "
             "col=\"1\"/></zone></zones>"),
         "Il manque une newrec condition pour la zone V"},
        // Fields.
        {"field without name", xls, fieldV("<field col=\"1\"/>"), "Champ sans nom dans la zone V"},
        {"field redeclared", xls,
         fieldV("<field name=\"title\" col=\"1\"/><field name=\"Title\" col=\"2\"/>"),
         "Zone V : champ Title redéclaré"},
        {"unknown field", xls, fieldV("<field name=\"Nope\" col=\"1\"/>"), "Champ nope inconnu (zone V)"},
        {"field of another level", xls, fieldV("<field name=\"period\" col=\"1\"/>"),
         "Niveau incorrect pour le champ period dans la zone V"},
        {"field without col", xls, fieldV("<field name=\"title\"/>"),
         "Il manque \"col=...\" zone V, champ title"},
        {"field col auto without header", xls, fieldV("<field name=\"title\" col=\"auto\"/>"),
         "\"ghregex\" obligatoire pour col=\"auto\", zone V.title"},
        {"field col dash alone", xls, fieldV("<field name=\"title\" col=\"-\"/>"),
         "\"col\" commençant par \"-\" doit être suivi d'un nombre, champ V.title"},
        {"field col comma first", xls, fieldV("<field name=\"title\" col=\",3\"/>"),
         "\"col\" ne peut pas commencer par une virgule, champ V.title"},
        {"field col plus alone", xls, fieldV("<field name=\"title\" col=\"+\"/>"),
         "\"col\" commençant par \"+\" doit être suivi d'un nombre, champ V.title"},
        {"field of unknown subzone", xls, fieldV("<field name=\"title\" col=\"1\" subzone=\"S\"/>"),
         "zone V, champ title : subzone S inconnue"},
        {"field isactivecol auto without header", xls,
         fieldV("<field name=\"title\" col=\"1\" isactivecol=\"auto\"/>"),
         "\"ghregex\" obligatoire pour isactivecol=\"auto\", zone V, champ title"},
        {"field isactivecol dash first", xls, fieldV("<field name=\"title\" col=\"1\" isactivecol=\"-1\"/>"),
         "\"isactivecol\" ne peut pas commencer par un tiret \"-\", champ V.title"},
        {"field isactivecol comma first", xls, fieldV("<field name=\"title\" col=\"1\" isactivecol=\",1\"/>"),
         "\"isactivecol\" ne peut pas commencer par une virgule, champ V.title"},
        {"field isactivecol plus first", xls, fieldV("<field name=\"title\" col=\"1\" isactivecol=\"+1\"/>"),
         "IsActiveCol ne peut pas commencer par un \"+\", champ V.title"},
        {"field isactivecol without regex", xls,
         fieldV("<field name=\"title\" col=\"1\" isactivecol=\"2\"/>"),
         "Il manque isactiveregex=\"\", champ V.title"},
        {"keepcrlf without reconcile", xls, fieldV("<field name=\"title\" col=\"1\" keepcrlf=\"1\"/>"),
         "keepcrlf is only valid when reconcile=\"1\" : V.title"},
        {"unknown key type", xls, fieldV("<field name=\"isrc\" col=\"1\" keytype=\"main\"/>"),
         "Invalid KeyType \"main\" (valid are \"primary\", \"unique\" and \"fallback\") : V.isrc"},
        {"codetype without keytype", xls, fieldV("<field name=\"isrc\" col=\"1\" codetype=\"isrc\"/>"),
         "codetype \"isrc\" indicated without KeyType : V.isrc"},
        {"regex check without pattern", xls,
         fieldV("<field name=\"title\" col=\"1\" checktype=\"regex\" onfail=\"null\"/>"),
         "Il manque \"checkregex\" pour le champ V.title"},
        {"change check without onfail", xls, fieldV("<field name=\"title\" col=\"1\" checktype=\"change\"/>"),
         "Il manque l'action OnFail champ V.title"},
        {"unknown onfail", xls,
         fieldV("<field name=\"title\" col=\"1\" checktype=\"change\" onfail=\"skip\"/>"),
         "OnFail : action iconnue skip, champ V.title"},
        {"forced integer not a number", xls, fieldV("<field name=\"qty\" col=\"1\" forcedvalue=\"1a\"/>"),
         "convert: '1a' n'est pas une valeur entière correcte"},
        {"default date that does not exist", xls,
         fieldV("<field name=\"saledate\" col=\"1\" defaultvalue=\"2023-02-30\"/>"),
         "convert: '2023-02-30' n'est pas une date correcte"},
        // Table zones.
        {"table field without type", xls,
         raw("<zones><zone name=\"T\" level=\"none\" type=\"table\" col=\"A\"><field name=\"code\" "
             "col=\"1\"/>"
             "<newrec><condition type=\"always\"/></newrec></zone></zones>"),
         "Zone T : manque un type pour le champ code"},
        {"table field of unknown type", xls,
         raw("<zones><zone name=\"T\" level=\"none\" type=\"table\" col=\"A\"><field name=\"Code\" "
             "type=\"TXT\" col=\"1\"/>"
             "<newrec><condition type=\"always\"/></newrec></zone></zones>"),
         "Zone T : type inconnu \"txt\" pour le champ code"},
        {"table field twice", xls,
         raw("<zones><zone name=\"T\" level=\"none\" type=\"table\" col=\"A\"><field name=\"montant\" "
             "type=\"flt\" col=\"1\"/>"
             "<field name=\"MONTANT\" type=\"flt\" col=\"2\"/><newrec><condition "
             "type=\"always\"/></newrec></zone></zones>"),
         "Champ t.montant dupliqué"},
        // Helpers.
        {"helper without type", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper when=\"afterread\"/></field>"),
         "Helper sans \"type\" pour V.title"},
        {"helper type in capitals", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"Lowercase\" when=\"afterread\"/></field>"),
         "Type de helper inconnu \"Lowercase\" pour V.title"},
        {"helper without when", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"trim\"/></field>"),
         "Helper sans \"when\" pour V.title"},
        {"helper of unknown stage", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"trim\" when=\"before\"/></field>"),
         "Helper.when \"before\" inconnu pour V.title"},
        {"regex helper without find", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"regex\" when=\"afterread\" "
                "replace=\"x\"/></field>"),
         "Helper regex sans attribut \"find\" : V.title"},
        {"regexeval helper without replace", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"regexeval\" when=\"afterread\" "
                "find=\"x\"/></field>"),
         "Helper regexeval sans attribut \"replace\" : V.title"},
        {"regexelse helper without else", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"regexelse\" when=\"afterread\" find=\"x\" "
                "replace=\"y\"/></field>"),
         "Helper regexelse sans attribut \"else\" : V.title"},
        {"userdefined helper without udname", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"userdefined\" when=\"afterread\"/></field>"),
         "Helper userdefined sans attribut \"udname\" : V.title"},
        {"lookup helper without lookup", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"lookup\" when=\"afterread\"/></field>"),
         "Helper lookup sans attribut \"lookup\" : V.title"},
        {"lookup helper of unknown table", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"lookup\" when=\"afterread\" "
                "lookup=\"X\"/></field>"),
         "Helper lookup V.title : table de lookup X non trouvée"},
        {"split helper without splitchars", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"split\" when=\"afterread\" "
                "count=\"1\"/></field>"),
         "Manque l'attribut \"splitchars\" pour le helper \"split\" pour V.title"},
        {"split helper without count", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"split\" when=\"afterread\" "
                "splitchars=\";\"/></field>"),
         "Manque l'attribut \"count\" pour le helper \"split\" pour V.title"},
        {"lpad helper without fill", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"lpad\" when=\"afterread\" "
                "length=\"3\"/></field>"),
         "Manque l'attribut \"fill\" pour le helper \"lpad\" pour V.title"},
        {"rpad helper with empty fill", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"rpad\" when=\"afterread\" fill=\"\" "
                "length=\"3\"/></field>"),
         "L'attribut \"fill\" est vide pour le helper \"rpad\" pour V.title"},
        {"lpad helper without length", xls,
         fieldV(
             "<field name=\"title\" col=\"1\"><helper type=\"lpad\" when=\"afterread\" fill=\"0\"/></field>"),
         "Manque l'attribut \"length\" pour le helper \"lpad\" pour V.title"},
        {"concat helper without addfield", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"concat\" when=\"beforepost\"/></field>"),
         "Attribute \"addfield\" is missing for helper \"concat\" pour V.title"},
        {"concat helper naming a later field", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"concat\" when=\"beforepost\" "
                "addfield=\"Artist\"/></field>"
                "<field name=\"artist\" col=\"2\"/>"),
         "Unknown \"addfield\" field \"Artist\" for V.title"},
        {"tablelookup helper without table", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"tablelookup\" when=\"afterread\" key=\"k\" "
                "value=\"v\"/></field>"),
         "Helper TableLookup: manque l'attribut \"table\" : V.title"},
        {"tablelookup helper without key", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"tablelookup\" when=\"afterread\" table=\"t\" "
                "value=\"v\"/></field>"),
         "Helper TableLookup: manque l'attribut \"key\" : V.title"},
        {"tablelookup helper without value", xls,
         fieldV("<field name=\"title\" col=\"1\"><helper type=\"tablelookup\" when=\"afterread\" table=\"t\" "
                "key=\"k\"/></field>"),
         "Helper TableLookup: manque l'attribut \"value\" : V.title"},
        // New-record conditions.
        {"unknown operator", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"title\" col=\"1\"/>"
             "<newrec operator=\"xor\"><condition type=\"always\"/></newrec></zone></zones>"),
         "newrec operator doit être \"and\" ou \"or\", zone V"},
        {"condition without type", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"title\" col=\"1\"/>"
             "<newrec><condition/></newrec></zone></zones>"),
         "Il manque un attribut \"type\" à une newrec condition, zone V"},
        {"condition of unknown type", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"title\" col=\"1\"/>"
             "<newrec><condition type=\"Always\"/></newrec></zone></zones>"),
         "type inconnu pour la newrec condition, zone V"},
        {"regex condition without regex", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"title\" col=\"1\"/>"
             "<newrec><condition type=\"regex\" field=\"title\"/></newrec></zone></zones>"),
         "Il manque l'attribut \"regex\" pour la newrec condition, zone V"},
        {"notempty condition without field", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"title\" col=\"1\"/>"
             "<newrec><condition type=\"notempty\"/></newrec></zone></zones>"),
         "Il manque un attribut \"field\" à une newrec condition, zone V"},
        {"change condition on an unknown field", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"title\" col=\"1\"/>"
             "<newrec><condition type=\"change\" field=\"isrc\"/></newrec></zone></zones>"),
         "Champ inconnu pour Newrec condition, zone V"},
        {"everynthline without nthline", xls,
         raw("<zones><zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"title\" col=\"1\"/>"
             "<newrec><condition type=\"everynthline\"/></newrec></zone></zones>"),
         "La condition \"everynthline\" doit avoir un \"nthline\" positif, zone V"},
    };
    for (const ErrorCase &c : cases) {
        // A new importer for each row, so that nothing a failed load left behind, such as a zone
        // V, can bear on the next one. The rows rely on what SalesImporter declares: period is a
        // field of the level head, which makes it wrong in a sales zone, and nope is declared
        // nowhere.
        SalesImporter s;
        // definition() takes the body first and the filter second, the reverse of the order in
        // ErrorCase. A definition that loads gives an empty string, so a fault the loader no
        // longer notices fails the row as well. The check does not stop the loop, but an exception
        // other than the two types loadError catches would end the whole test.
        EXPECT_EQ(loadError(*s.importer, definition(c.body, c.filter)), QString::fromUtf8(c.error)) << c.what;
    }
}

TEST(DefinitionLoaderErrors, UnreadableDefinitionsAreShownAndRaised)
{
    // Shared by the blocks below, so its messages add up: one after the first block, two after the
    // last. It is declared outside them because the importers are given its address and must not
    // outlive it.
    zelmo::test::RecordingInteraction ui;
    {
        SalesImporter s;
        // Set before the load, since the message is shown while the load fails.
        s.importer->setNotifier(&ui);
        // The zones element is never closed, so the fault lies in the XML itself and is met before
        // any rule about definitions applies.
        const QString error = loadError(*s.importer, QStringLiteral("<importdef><zones></importdef>"));
        // Only the start is compared here; the reason after the colon comes from the XML reader
        // and is checked further down. A definition loaded from a string has no path, so a fixed
        // word stands in its place.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Erreur à la lecture de <texte> : ")))
            << error.toStdString();
        // An assertion, because first() must not be called on an empty list.
        ASSERT_EQ(ui.messages.size(), 1);
        // The user and the caller get the same text: the message shown is the one that was raised.
        EXPECT_EQ(ui.messages.first(), error);
    }
    // The XML reader's reasons read in French.
    for (const auto &[xml, reason] :
         {std::pair{"", "aucun élément racine"},
          std::pair{"<importdef><zones></importdef>", "balises ouvrante et fermante différentes"}}) {
        // This importer gets no notifier, so the loop also shows that the error is raised when
        // there is nobody to show it to. For the same reason it adds nothing to the count of
        // messages checked at the end.
        SalesImporter s;
        const QString error = loadError(*s.importer, QString::fromUtf8(xml));
        // The reason is looked for anywhere in the text, as the prefix tested above stands before
        // it. The first pair is an empty document, which fails for want of a root element; the
        // second fails on its tags.
        EXPECT_TRUE(error.contains(QString::fromUtf8(reason))) << error.toStdString();
    }
    {
        SalesImporter s;
        s.importer->setNotifier(&ui);
        const QString missing = QStringLiteral("/nonexistent/folder/def.xml");
        try {
            // Called directly, with its own try, because loadError only loads from a string and
            // this case needs a path that cannot be opened.
            s.importer->LoadFilter(missing);
            // Reached only when no exception came; it leaves the test at once.
            FAIL();
        } catch (const EImporterException &e) {
            // With a file, the path stands where the string load had its fixed word. What the
            // system gives as the reason is left out of the comparison, since it can differ
            // between platforms.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erreur à la lecture de %1 : ").arg(missing)));
        }
        // One message from the first block and one from this one: a file that cannot be opened is
        // shown to the user just like XML that cannot be parsed.
        EXPECT_EQ(ui.messages.size(), 2);
    }
}

TEST(DefinitionLoaderErrors, DefinitionsInWindows1252AreRead)
{
    // The folder and the file in it are removed when this object is destroyed at the end of the
    // test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The characters are chosen to tell encodings apart. In Windows-1252 the é is byte E9, the
    // same as in Latin-1, but the long dash is 97 and the euro sign 80, which Latin-1 keeps for
    // control characters. In UTF-8 each of the three takes two or three bytes.
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n<importdef>"
                       "<filter type=\"xls\"/><zones><zone name=\"Périodes\" level=\"sales\" "
                       "col=\"A\" ghregex=\"^Référence — €\"><field name=\"title\" col=\"1\"/>"
                       "<newrec><condition type=\"always\"/></newrec></zone></zones></importdef>");
    // The same text is written once in each encoding and must give the same zone. The UTF-8 pass
    // is the control: if it fails too, the fault is not in the handling of Windows-1252.
    for (const bool cp1252 : {true, false}) {
        QFile file(dir.filePath(QStringLiteral("def.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QString text = xml;
        // The encoding named in the XML declaration must match the bytes written below, so the two
        // change together. The name occurs once in the text, so nothing else is replaced.
        if (!cp1252)
            text.replace(QStringLiteral("Windows-1252"), QStringLiteral("UTF-8"));
        file.write(cp1252 ? Cp1252Codec::encode(text) : text.toUtf8());
        // Closing writes out what is still buffered; without it the loader could open a file that
        // is empty or cut short.
        file.close();
        SalesImporter s;
        // Loads from the file, because a string is already decoded and would never exercise the
        // declared encoding. A load that throws ends the test here with the exception.
        s.importer->LoadFilter(file.fileName());
        // Makes sure that there is a first zone before the checks below read it.
        ASSERT_EQ(s.importer->Zones.Count(), 1);
        EXPECT_EQ(s.importer->Zones.GetItem(0)->fname, QStringLiteral("Périodes"));
        // The more telling of the two checks. Bytes wrongly read as Latin-1 would still give the é
        // in the zone name, but not the long dash and the euro sign in this pattern.
        EXPECT_EQ(s.importer->Zones.GetItem(0)->fghregex, QStringLiteral("^Référence — €"));
    }
}
