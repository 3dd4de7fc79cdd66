/*
 * Turns two constant tables, one of messages and one of list captions, into a single sorted list
 * of keyed French texts. The first call of registeredTexts runs buildTexts, which copies each
 * message row as one record, expands each caption row into a short and a long one, and sorts them
 * by key; later calls return the same list. The list does not change with the language:
 * ResourceStrings.cpp fills its holders from it and passes each key with its French text to
 * LanguageManager::lookup. Keys must differ by more than case, because the holders index them in
 * lower case.
 */
#include "appcore/translation/RegisteredTexts.h"

#include <algorithm>

namespace zelmo
{

namespace
{

// One message as the table stores it; {"Decomptes", "Msg_WePay_No", "Ne pas payer"} is reached as
// "@Decomptes.Msg_WePay_No". The members are plain pointers to string literals, so the table needs
// no code to run at start-up and is ready even if another static object asks for the texts early.
// Rows are filled by position and all three members have the same type: two swapped strings would
// still compile and give a wrong key.
struct MessageRow {
    // First part of the key. Renaming it changes the key of every row that carries it, so lines of
    // a language data file under the old key would no longer be found and the French text would
    // show instead.
    const char *unit;
    const char *name;
    // Must reach the program as UTF-8 bytes, since buildTexts decodes it that way. Placeholders
    // such as %d and %s are carried along untouched, as nothing here fills them in, so a
    // translation has to keep them. A \r\n written in a row is already a real line break once
    // compiled; LanguageManager::lookup replaces only the two-character sequences and leaves it as
    // it is.
    const char *french;
};

// Texts of messages, questions, menus and buttons.
const MessageRow kMessages[] = {
    {"qelUpgradeApp", "Err_ErrorDownloading", "Erreur : %d %s"},
    {"qelUpgradeApp", "Err_LatestVersionNumberUnavailable",
     "Information de nouvelle version indisponible : %slatest"},
    {"qelUpgradeApp", "Msg_AlreadyHaveLatestVersion", "Vous utilisez déjà la dernière version."},
    {"qelUpgradeApp", "Msg_BytesReceived", "%d octet(s) reçu(s)"},
    {"qelUpgradeApp", "Msg_DownloadingNewVersion", "Téléchargement de la nouvelle version..."},
    {"qelUpgradeApp", "Msg_UnknownLatestVersion", "Inconnue"},
    {"Decomptes", "Err_NoRightsForShareholder", "Pas de droits pour cet ayant droit : %s"},
    {"Decomptes", "Msg_CalculationComplete", "Calcul terminé"},
    {"Decomptes", "Msg_WePay_Auto", "Selon seuil"},
    {"Decomptes", "Msg_WePay_No", "Ne pas payer"},
    {"Decomptes", "Msg_WePay_Yes", "Payer"},
    {"FicheContrat", "Ask_DeleteThisChannel", "Supprimer ce canal ?"},
    {"FicheContrat", "Ask_DeleteThisEquivalence", "Supprimer cette équivalence ?"},
    {"FicheContrat", "Ask_DetachThisRelease", "Détacher ce support ?"},
    {"FicheContrat", "Ask_RemoveThisDiscountOnReleaseCategories",
     "Retirer cet abattement pour cette catégorie de ce support  ?"},
    {"FicheContrat", "Ask_SaveChangesToCastings",
     "Voulez-vous enregistrer les modifications apportées aux supports (castings) ?"},
    {"FicheContrat", "Ask_SaveChangesToComplements",
     "Voulez-vous enregistrer les modifications apportées aux compléments ?"},
    {"FicheContrat", "Ask_SaveChangesToEquivalences",
     "Voulez-vous enregistrer les modifications apportées aux équivalences ?"},
    {"FicheContrat", "Ask_SaveChangesToProvisions",
     "Voulez-vous enregistrer les modifications apportées aux provisions ?"},
    {"FicheContrat", "Ask_SaveChangesToSalesChannels",
     "Voulez-vous enregistrer les modifications apportées aux canaux de vente ?"},
    {"FicheContrat", "Ask_SaveChangesToThisContract",
     "Voulez-vous enregistrer les modifications apportées à ce contrat ?"},
    {"FicheContrat", "Ask_SaveChangesToTitles",
     "Voulez-vous enregistrer les modifications apportées aux titres ?"},
    {"FicheContrat", "Err_TitleIsAlreadyLinkedToThisContract",
     "Le titre %s est déjà présent sur ce contrat."},
    {"FicheContrat", "Err_YouMustDragAChannelHere", "Vous devez faire glisser un canal de vente ici"},
    {"FicheContrat", "Err_YouMustDragATitleHere", "Vous devez faire glisser un titre ici"},
    {"FicheContrat", "Err_YouMustFirstSaveTheContract", "Vous devez d'abord enregistrer le contrat"},
    {"FicheProjet", "Ask_UnlinkReleaseFromProject", "Voulez-vous vraiment détacher ce support du projet ?"},
    {"FicheProjet", "Ask_UnlinkTitleFromProject", "Voulez-vous vraiment détacher ce titre du projet ?"},
    {"FicheTitre", "Ask_DetachThisContractFromTitle", "Détacher ce contrat de ce titre ?"},
    {"FicheTitre", "Ask_SaveContractData", "Enregistrer les données des contrats ?"},
    {"FicheTitre", "Ask_SaveTitleData", "Enregistrer les données du titre ?"},
    {"FicheTitre", "Err_ContractIsAlreadyAttachedToThisTitle",
     "Le contrat %s est déjà présent sur ce titre."},
    {"FicheTitre", "Err_MustSaveFirst", "Vous devez d'abord enregistrer la fiche Titre."},
    {"FicheTitre", "Err_SaveTitleBeforeAttachingAContract",
     "Vous devez enregistrer le titre avant de rattacher un contrat"},
    {"FicheTitre", "Err_YouMustDragAContractHere", "Vous devez faire glisser un contrat ici"},
    {"FicheTitre", "Err_YouMustDragAReleaseHere", "Vous devez faire glisser un support ici"},
    {"frameSmartList", "Err_NoFieldsInTemplate", "Aucun champ associé à ce modèle de liste"},
    {"frameSmartList", "Err_SkippedTemplateFields", "Champs inconnus ignorés dans ce modèle de liste : %s"},
    {"frameSmartList", "Err_UnknownTemplate", "Modèle de liste inconnu : %d"},
    {"frameSmartList", "Menu_ExportToExcel", "Exporter la liste au format Excel"},
    {"frameSmartList", "Msg_ResizeAllColumns", "Optimiser la largeur de toutes les colonnes"},
    {"frameSmartList", "Msg_SaveCustomization", "Enregistrer la configuration des colonnes"},
    {"GlobalResourceStrings", "button_create", "Créer"},
    {"GlobalResourceStrings", "button_SaveWithoutClosing", "Enregistrer sans fermer"},
    {"GlobalResourceStrings", "idimport_long", "N° d'import"},
    {"GlobalResourceStrings", "idimport_short", "IdImport"},
    {"GlobalResourceStrings", "idtypesupport_long", "idTypeSupport"},
    {"GlobalResourceStrings", "idtypesupport_short", "idTypeSupport"},
    {"GlobalResourceStrings", "libellenaturecontrat_long", "Nature de contrat"},
    {"GlobalResourceStrings", "libellenaturecontrat_short", "Nature contrat"},
    {"GlobalResourceStrings", "nomad_long", "Nom de l'artiste"},
    {"GlobalResourceStrings", "nomad_short", "Nom artiste"},
    {"GlobalResourceStrings", "nomprojet_long", "Nom du projet"},
    {"GlobalResourceStrings", "nomprojet_short", "Nom projet"},
    {"GlobalResourceStrings", "nomsociete_long", "Nom de la société"},
    {"GlobalResourceStrings", "nomsociete_short", "Société"},
    {"ImportTitresBelieve", "Err_YouMustChooseAnImportFormat", "Vous devez choisir un format de fichier"},
    {"ImportVentes", "Err_DealerHasNoSignature", "Le distributeur choisi n'a pas de signature associée"},
    {"ImportVentes", "Err_MustChooseDealer", "Vous devez choisir un distributeur"},
    {"ImportVentes", "Err_MustChooseFilter", "Vous devez choisir un filtre"},
    {"ImportVentes", "Err_MustChooseSalesDate", "Vous devez choisir une date de vente"},
    {"ImportVentes", "Err_ValidationError", "Erreur: %s"},
    {"ImportVentes", "Msg_ApplyingDealerSpecifics", "Application des spécificités du distributeur"},
    {"ImportVentes", "Msg_CleaningImport", "Suppression des données invalides : %s"},
    {"ImportVentes", "Msg_ImportCompleted", "Import terminé"},
    {"ImportVentes", "Msg_LoadingData", "Chargement des données"},
    {"ImportVentes", "Msg_LoadingFile", "Chargement du fichier"},
    {"ImportVentes", "Msg_LoadingFilter", "Chargement du filtre"},
    {"ImportVentes", "Msg_PreImportCompleted",
     "Le pré-import est terminé, cliquez sur \"Suivant\" pour établir les correspondances avec les titres, "
     "les "
     "supports et les pays"},
    {"ImportVentes", "Msg_TransferingToServer", "Transfert au serveur"},
    {"ImportVentes", "Msg_ValidatingImport", "Validation de l'import"},
    {"ListeTitres", "Err_YouMustSelectAtLeast2Titles",
     "Vous devez sélectionner au moins 2 titres (avec Ctrl + clic)"},
    {"ListeTitres", "Msg_OperationCancelled", "Opération annulée"},
    {"ListTemplatesEditor", "Ask_DeleteThisListTemplate", "Delete this list template ?"},
    {"ListTemplatesEditor", "Msg_FormCaption", "List templates for %s"},
    {"Main", "Ask_DedoublonnerTitreSupport",
     "Cette procédure dédoublonne les titres présents dans les supports (qui apparaissent généralement lors "
     "des "
     "fusions de supports).\r\n\r\nVoulez-vous effectuer cette opération ?"},
    {"Main", "Ask_UnvalidatedConstraint",
     "%d contrainte(s) non validée(s).\r\nLes contraintes rendent votre base de données plus sûre, notamment "
     "en "
     "évitant les données fantôme. \r\nVoulez-vous tenter de valider ces contraintes maintenant (cela peut "
     "prendre "
     "quelques secondes à quelques minutes) ?"},
    {"Main", "Err_YouMustConfigureAMantisToken",
     "Vous devez configurer un jeton d'API pour Mantis. "
     "[URL=https://mantisbt.org/docs/master/en-US/Admin_Guide/html-desktop/]"
     "Cet article pourrait vous intéresser[/URL]"},
    {"Main", "Msg_ReportConstraintValidation",
     "%d contrainte(s) à valider\r\n%d validée(s)\r\n%d non validée(s)"},
    {"MatchSales", "Ask_DeleteThisMatch", "Supprimer cette correspondance ?"},
    {"MatchSales", "Msg_EmptyCountry", "Pays non renseigné"},
    {"MatchSales", "Msg_MatchesLeft", "Reste : %d territoire(s), %d support(s), %d titre(s)"},
    {"MatchSales", "Msg_ReleasesLeft", "%d support(s) sans correspondance"},
    {"MatchSales", "Msg_TerritoriesLeft", "%d pays(s) sans correspondance"},
    {"MatchSales", "Msg_TitlesLeft", "%d titre(s) sans correspondance"},
    {"Restore", "Ask_SureYouWantToRestoreDB",
     "ATTENTION\r\nVous vous apprêtez à vider votre base actuelle pour la remplacer par le contenu de la "
     "sauvegarde.\r\nCette action est irréversible !"},
    {"Restore", "Err_BadBackupFormat",
     "La sauvegarde ne peut pas être restaurée avec les outils disponibles (pg_restore absent)"},
    {"Restore", "Msg_AlertTitle", "Restauration"},
    {"Restore", "Msg_ExtractingData", "Extraction de la sauvegarde..."},
    {"Restore", "Msg_RestoringBackup", "Restauration des données"},
    {"Restore", "Msg_RestoringDone", "Restauration effectuée"},
};

// One list field as the table stores it, expanded by buildTexts into two records. The null
// pointers form a chain, from long text to short text to field name, so a row states only what
// differs from its fallback. A null pointer and an empty string are not the same here: "" would
// count as a given text and register an empty caption.
struct CaptionRow {
    const char *unit;
    // Written without a suffix, because buildTexts adds it; "nom_short" would end up under
    // "@slh_ad.nom_short_short". The name is also the caption of last resort and is then shown
    // spelled exactly as in the row, although lookups ignore case.
    const char *field;
    const char *shortText; // nullptr: the field's name
    const char *longText;  // nullptr: the short text
};

// List captions of the field catalogues. The fields whose captions are the
// shared "@GlobalResourceStrings." ones (nomprojet, idimport, idtypesupport,
// nomad, nomsociete, libellenaturecontrat) have no row here.
const CaptionRow kCaptions[] = {
    {"slh_ad", "idad", nullptr, nullptr},
    {"slh_ad", "nom", "Nom artiste", "Nom de l'artiste"},
    {"slh_ad", "prenom", "Prénom", nullptr},
    {"slh_ad", "date_saisie", nullptr, nullptr},
    {"slh_ad", "datedernierecloture", nullptr, nullptr},
    {"slh_ad", "ensommeil", "EnSommeil", "En sommeil"},
    {"slh_ad", "nbcontrats", "NbContrats", "Nombre de contrats"},
    {"slh_ad", "nbbeneficiaires", "NbBenef", "Nombre de bénéficiaires"},

    {"slh_beneficiaires", "idbeneficiaire", nullptr, nullptr},
    {"slh_beneficiaires", "idad", nullptr, nullptr},
    {"slh_beneficiaires", "nom", "nom", "Nom"},
    {"slh_beneficiaires", "pseudo", "Pseudo", "Pseudonyme"},
    {"slh_beneficiaires", "adr1", nullptr, nullptr},
    {"slh_beneficiaires", "adr2", nullptr, nullptr},
    {"slh_beneficiaires", "adr3", nullptr, nullptr},
    {"slh_beneficiaires", "calcchargessociales", nullptr, nullptr},
    {"slh_beneficiaires", "prelevementsource", nullptr, nullptr},
    {"slh_beneficiaires", "isetranger", nullptr, nullptr},
    {"slh_beneficiaires", "issociete", nullptr, nullptr},
    {"slh_beneficiaires", "calctva", nullptr, nullptr},
    {"slh_beneficiaires", "proratan", nullptr, nullptr},
    {"slh_beneficiaires", "proratad", nullptr, nullptr},
    {"slh_beneficiaires", "numsecu", nullptr, nullptr},
    {"slh_beneficiaires", "enanglais", nullptr, nullptr},
    {"slh_beneficiaires", "objetdecompte", nullptr, nullptr},
    {"slh_beneficiaires", "adr4", nullptr, nullptr},
    {"slh_beneficiaires", "adr5", nullptr, nullptr},
    {"slh_beneficiaires", "email", nullptr, nullptr},
    {"slh_beneficiaires", "numerocomptable", nullptr, nullptr},
    {"slh_beneficiaires", "numtvaintracomm", nullptr, nullptr},
    {"slh_beneficiaires", "nbcontrats", "Nb contrats", "Nombre de contrats"},

    {"slh_contrats", "idcontrat", nullptr, nullptr},
    {"slh_contrats", "idsociete", nullptr, nullptr},
    {"slh_contrats", "idad", nullptr, nullptr},
    {"slh_contrats", "territoire", nullptr, nullptr},
    {"slh_contrats", "datedebut", nullptr, nullptr},
    {"slh_contrats", "datefin", nullptr, nullptr},
    {"slh_contrats", "pctretours", nullptr, nullptr},
    {"slh_contrats", "pctretourssupcourts", nullptr, nullptr},
    {"slh_contrats", "abatsupcourts", nullptr, nullptr},
    {"slh_contrats", "baseredevance", nullptr, nullptr},
    {"slh_contrats", "qtereserve", nullptr, nullptr},
    {"slh_contrats", "qpsynchro", nullptr, nullptr},
    {"slh_contrats", "soldeanterieur", nullptr, nullptr},
    {"slh_contrats", "lettrage", nullptr, nullptr},
    {"slh_contrats", "numero", nullptr, nullptr},
    {"slh_contrats", "abatcompil", nullptr, nullptr},
    {"slh_contrats", "idnaturecontrat", nullptr, nullptr},
    {"slh_contrats", "categoriesupport", nullptr, nullptr},
    {"slh_contrats", "abattementcategorie", nullptr, nullptr},
    {"slh_contrats", "tauxmini", nullptr, nullptr},
    {"slh_contrats", "memocontrat", nullptr, nullptr},
    {"slh_contrats", "date_saisie", nullptr, nullptr},
    {"slh_contrats", "equivtitre", nullptr, nullptr},
    {"slh_contrats", "isactive", nullptr, nullptr},
    {"slh_contrats", "datefinreversements", nullptr, nullptr},
    {"slh_contrats", "notes", nullptr, nullptr},
    {"slh_contrats", "equivstream", nullptr, nullptr},
    {"slh_contrats", "nbmoisreintegrationreserves", nullptr, nullptr},
    {"slh_contrats", "datedebutreversements", nullptr, nullptr},
    {"slh_contrats", "nbtitres", "Nb titres", "Nombre de titres auxquels le contrat est lié"},
    {"slh_contrats", "nbbenefs", "Nb Bénéf.", "Nombre de bénéficiaires"},
    {"slh_contrats", "nomsbenefs", "Bénéfs.", "Noms des bénéficiaires"},

    {"slh_projets", "idprojet", nullptr, nullptr},
    {"slh_projets", "ref", nullptr, nullptr},
    {"slh_projets", "nom", nullptr, nullptr},
    {"slh_projets", "interprete", nullptr, nullptr},
    {"slh_projets", "duree", nullptr, nullptr},
    {"slh_projets", "anneeorigine", nullptr, nullptr},
    {"slh_projets", "datesortie", nullptr, nullptr},
    {"slh_projets", "label", nullptr, nullptr},
    {"slh_projets", "territoires", nullptr, nullptr},
    {"slh_projets", "notes", nullptr, nullptr},
    {"slh_projets", "idgenremusical", nullptr, nullptr},
    {"slh_projets", "gererpaliers", nullptr, nullptr},
    {"slh_projets", "created", nullptr, nullptr},

    {"slh_supports", "idsupport", nullptr, nullptr},
    {"slh_supports", "ref", nullptr, nullptr},
    {"slh_supports", "iscoffret", nullptr, nullptr},
    {"slh_supports", "iscompil", nullptr, nullptr},
    {"slh_supports", "nbtitres", nullptr, nullptr},
    {"slh_supports", "idprojet", nullptr, nullptr},
    {"slh_supports", "codeean", nullptr, nullptr},
    {"slh_supports", "editeurcompil", nullptr, nullptr},
    {"slh_supports", "nom", nullptr, nullptr},
    {"slh_supports", "forcenbtitrescontrolled", nullptr, nullptr},
    {"slh_supports", "label", nullptr, nullptr},
    {"slh_supports", "interprete", nullptr, nullptr},
    {"slh_supports", "declarsppf", nullptr, nullptr},
    {"slh_supports", "idcatprix", nullptr, nullptr},
    {"slh_supports", "uniquesppfid", nullptr, nullptr},
    {"slh_supports", "created", nullptr, nullptr},
    {"slh_supports", "releasedate", nullptr, nullptr},
    {"slh_supports", "declarsdrm", nullptr, nullptr},
    {"slh_supports", "forcer_listetitres_decomptes", nullptr, nullptr},
    {"slh_supports", "typesupport", nullptr, nullptr},
    {"slh_supports", "nbtitresrattaches", "NbTitresRattachés", "Nb titres rattachés"},
    {"slh_supports", "hasventes", "Ventes?", "Ventes ?"},
    {"slh_supports", "catprix", "Cat. prix", "Catégorie de prix"},
    {"slh_supports", "nbcontratsrattaches", "Nb ctr", "Nombre de contrats rattachés"},
    {"slh_supports", "catsup", "Cat. Supp.", "Catégories de supports"},

    {"slh_titres", "idtitre", nullptr, nullptr},
    {"slh_titres", "nom", nullptr, nullptr},
    {"slh_titres", "notes", nullptr, nullptr},
    {"slh_titres", "isrc", nullptr, nullptr},
    {"slh_titres", "interprete", nullptr, nullptr},
    {"slh_titres", "minutage", nullptr, nullptr},
    {"slh_titres", "projet", nullptr, nullptr},
    {"slh_titres", "date_saisie", nullptr, nullptr},
    {"slh_titres", "idprojet", nullptr, nullptr},
    {"slh_titres", "version", nullptr, nullptr},
    {"slh_titres", "label", nullptr, nullptr},
    {"slh_titres", "upc", nullptr, nullptr},
    {"slh_titres", "uniquesppfid", nullptr, nullptr},
    {"slh_titres", "declarsppf", nullptr, nullptr},
    {"slh_titres", "hasventes", "Ventes?", "Ventes ?"},
    {"slh_titres", "nbcontrats", "nbcontrats", "Nb de contrats"},
    {"slh_titres", "nbcontratsactifs", "nbcontrats actifs", "Nb de contrats actifs"},
    // Known to the titles' field callback though the catalogue does not offer it.
    {"slh_titres", "nbsupports", nullptr, nullptr},

    {"slh_ventes", "idvente", "idvente", "idVente"},
    {"slh_ventes", "datevente", "Date vente", nullptr},
    {"slh_ventes", "date_saisie", "Date saisie", nullptr},
    {"slh_ventes", "nomdistributeur", "Distributeur", "Nom du distributeur"},
    {"slh_ventes", "nompays", "Pays", nullptr},
    {"slh_ventes", "nomtitre", "Nom titre", nullptr},
    {"slh_ventes", "source", "Provenance", nullptr},
    {"slh_ventes", "nomsupport", "Nom support", nullptr},
    {"slh_ventes", "refsupport", "Réf support", nullptr},
    {"slh_ventes", "qte", "Qté", "Quantité"},
    {"slh_ventes", "ppd", "PGHT", "PG HT"},
    {"slh_ventes", "montant", "Montant net", "Montant net reçu"},
    {"slh_ventes", "isstream", nullptr, nullptr},
    {"slh_ventes", "issync", nullptr, nullptr},
    {"slh_ventes", "ispub", nullptr, nullptr},
    {"slh_ventes", "libelletd", "Libellé TD", nullptr},
    {"slh_ventes", "interprete", "Interprète", nullptr},
    {"slh_ventes", "tors", nullptr, nullptr},
    {"slh_ventes", "matchedcode", "Code matché", nullptr},
    {"slh_ventes", "drm", nullptr, nullptr},
    {"slh_ventes", "codeclient", nullptr, nullptr},
    {"slh_ventes", "country_text", nullptr, nullptr},
    {"slh_ventes", "upc", nullptr, nullptr},
    {"slh_ventes", "isrc", nullptr, nullptr},
    {"slh_ventes", "ref", nullptr, nullptr},
    {"slh_ventes", "originalamount", nullptr, nullptr},
    {"slh_ventes", "rcode1", nullptr, nullptr},
    {"slh_ventes", "rcode1type", nullptr, nullptr},
    {"slh_ventes", "tcode1", nullptr, nullptr},
    {"slh_ventes", "tcode1type", nullptr, nullptr},
    {"slh_ventes", "title", nullptr, nullptr},
    {"slh_ventes", "artists", nullptr, nullptr},
    {"slh_ventes", "releasetitle", nullptr, nullptr},
    {"slh_ventes", "releaseartists", nullptr, nullptr},
    {"slh_ventes", "label", nullptr, nullptr},
    {"slh_ventes", "tmpzoneid", nullptr, nullptr},
    {"slh_ventes", "currency", nullptr, nullptr},
    {"slh_ventes", "originalppd", nullptr, nullptr},
    {"slh_ventes", "originalsource", nullptr, nullptr},
    {"slh_ventes", "idcode", nullptr, nullptr},
    {"slh_ventes", "rcode2", nullptr, nullptr},
    {"slh_ventes", "rcode2type", nullptr, nullptr},
    {"slh_ventes", "rcode3", nullptr, nullptr},
    {"slh_ventes", "rcode3type", nullptr, nullptr},
    {"slh_ventes", "dateorigin", nullptr, nullptr},
    {"slh_ventes", "ratepaid", nullptr, nullptr},
    {"slh_ventes", "titleisrc", "ISRC (t)", "ISRC (du titre matché)"},
    {"slh_ventes", "titleversion", "Version (t)", "Version (du titre matché)"},
};

// Builds the list in three steps: messages, captions, sort. The order in which the rows are read
// has no effect on the result, since the final sort puts all records in key order and no two keys
// are equal. A new row can therefore go anywhere in its table. The strings are copied into
// QStrings, so the records no longer refer to the tables.
QVector<RegisteredText> buildTexts()
{
    QVector<RegisteredText> texts;
    // The braces below fill RegisteredText in its member order: unit, name, french. All three are
    // QStrings, so a changed order in that struct would still compile here and mix up keys and
    // texts.
    for (const MessageRow &row : kMessages)
        texts.append(
            {QString::fromUtf8(row.unit), QString::fromUtf8(row.name), QString::fromUtf8(row.french)});
    // The row "slh_ad", "ensommeil", "EnSommeil", "En sommeil" adds "@slh_ad.ensommeil_short" with
    // "EnSommeil" and "@slh_ad.ensommeil_long" with "En sommeil". A field with shared captions has
    // no row, so findResourceString returns nothing for its unit key, which tells the caller to
    // turn to the shared one; a row added for such a field would end that.
    for (const CaptionRow &row : kCaptions) {
        const QString unit = QString::fromUtf8(row.unit);
        const QString field = QString::fromUtf8(row.field);
        // Null is tested on the pointer before decoding, because afterwards a missing text would
        // be an empty QString and could pass for a given one. For "slh_ad", "idad" the pointer is
        // null, so the short text is the field name "idad".
        const QString shortText = row.shortText ? QString::fromUtf8(row.shortText) : field;
        // Has to follow shortText, because it falls back on that result and not on row.shortText,
        // which may itself be null. "slh_ad", "prenom" has a short text only, so both captions
        // read "Prénom"; "idad" passes its field name on to the long text as well. "slh_ventes",
        // "qte" gives both, and they stay apart as "Qté" and "Quantité".
        const QString longText = row.longText ? QString::fromUtf8(row.longText) : shortText;
        // Both records are added for every field, even when the two texts are equal, so language
        // data can translate header and description separately and a lookup of either key finds an
        // entry. The suffixes are part of the key: changing one here would leave language data
        // under the old key without a match.
        texts.append({unit, field + QStringLiteral("_short"), shortText});
        texts.append({unit, field + QStringLiteral("_long"), longText});
    }
    // Compares whole keys, not unit and name one after the other. Ignoring case matters for the
    // units: "@FicheTitre", "@frameSmartList" and "@GlobalResourceStrings" come in that order,
    // while a plain comparison would put the lower-case "f" after every unit with a capital.
    // Within a field the long caption ends up before the short one, "l" before "s", although they
    // were appended the other way round. std::sort does not keep the order of equal elements,
    // which has no effect as long as the keys are unique.
    std::sort(texts.begin(), texts.end(), [](const RegisteredText &a, const RegisteredText &b) {
        // key() builds a new string on each call, so every comparison makes two. The test must
        // stay a strict "less than": with <= an element would count as less than itself, which
        // breaks the ordering std::sort requires and makes its behaviour undefined.
        return a.key().compare(b.key(), Qt::CaseInsensitive) < 0;
    });
    return texts;
}

} // namespace

// Hands out the one shared list by reference. The reference stays valid until the static is
// destroyed at program exit, and the const keeps callers from changing or reordering records.
// Holders and UpdateResourceStrings both walk this list, so every key the second looks up in the
// index was put there by the first. The french member is the built-in text, not the current one,
// which resourceString gives.
const QVector<RegisteredText> &registeredTexts()
{
    // Built on the first call, not at program start; C++ runs the initialisation of a local static
    // once even if several threads arrive together. Later calls skip buildTexts, so the decoding
    // and sorting are paid for once.
    static const QVector<RegisteredText> texts = buildTexts();
    return texts;
}

} // namespace zelmo
