/*
 * Groups the lines that automatic matching leaves unlinked by their identifiers, so that one
 * decision serves all lines of a group. Both public loops run the automatic matching first, then
 * either createAll, which makes an entry for each group in set-based SQL, or manualLoop, which
 * asks the host group by group. A LoopKind supplies the columns, names and SQL fragments that
 * differ between releases and titles, so both kinds share the same code. The temporary table
 * tmp_matchlines, which maps each line to its group number, carries the grouping from one
 * statement to the next.
 */
#include "salesimports/SalesMatchingLoops.h"

#include "appcore/db/Connection.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/CodeCaches.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace zelmo::salesimports
{

namespace
{

// The columns that make a group, as (name in the group tables, expression
// over the sales line v). The first two keep a NULL title apart from an
// empty one while staying comparable by plain equality.
using GroupColumns = std::vector<std::pair<QString, QString>>;

// A NULL title gives (true, '') and an empty one (false, ''), so they form two groups. In the
// other columns NULL and the empty string fall together. The SQL that reads the group tables
// relies on these values never being NULL.
const GroupColumns &releaseColumns()
{
    static const GroupColumns columns = {
        {"tnull", "v.releasetitle IS NULL"},
        {"tkey", "COALESCE(v.releasetitle,'')"},
        {"artists", "COALESCE(v.releaseartists,'')"},
        {"label", "COALESCE(v.label,'')"},
        {"upc", "COALESCE(v.upc,'')"},
        {"rcode1", "COALESCE(v.rcode1,'')"},
        {"rcode1type", "COALESCE(v.rcode1type,'')"},
        {"rcode2", "COALESCE(v.rcode2,'')"},
        {"rcode2type", "COALESCE(v.rcode2type,'')"},
    };
    return columns;
}

const GroupColumns &titleColumns()
{
    static const GroupColumns columns = {
        {"tnull", "v.title IS NULL"},          {"tkey", "COALESCE(v.title,'')"},
        {"artists", "COALESCE(v.artists,'')"}, {"label", "COALESCE(v.label,'')"},
        {"upc", "COALESCE(v.upc,'')"},         {"isrc", "COALESCE(v.isrc,'')"},
        {"tcode1", "COALESCE(v.tcode1,'')"},   {"tcode1type", "COALESCE(v.tcode1type,'')"},
    };
    return columns;
}

// What differs between the release loop and the title loop.
struct LoopKind {
    // A reference is enough here because the column lists are function-local statics, which live
    // until the program ends.
    const GroupColumns &columns;
    QString key;      // idsupport / idtitre
    QString tors;     // 'S' / 'T'
    QString sequence; // key sequence of the entries' table
    QString insertEntries;
    // (type, code, used) of each entry of a new entry's code list, in order.
    QStringList codeEntries;
};

const LoopKind &releaseKind()
{
    // The ids come from tmp_matchgroups, where they are already drawn, so each group knows its
    // entry without reading anything back. The cuts to column width apply to the entry only: two
    // groups whose titles differ after character 200 still become two entries. The CASE without
    // ELSE leaves ref NULL unless the first code is of type REF.
    static const LoopKind kind{
        releaseColumns(),
        QStringLiteral("idsupport"),
        QStringLiteral("S"),
        QStringLiteral("supports_id_seq"),
        QStringLiteral(
            "INSERT INTO supports (idsupport, nom, interprete, label, idimport, codeean, ref) "
            "SELECT id, CASE WHEN tnull THEN NULL ELSE NULLIF(LEFT(tkey,200),'') END, "
            "NULLIF(LEFT(artists,40),''), NULLIF(LEFT(label,40),''), :idimport, NULLIF(LEFT(upc,20),''), "
            "CASE WHEN rcode1type='REF' AND rcode1<>'' THEN LEFT(rcode1,40) END FROM tmp_matchgroups"),
        {QStringLiteral("'UPC', upc, upc<>''"),
         QStringLiteral("rcode1type, rcode1, rcode1type<>'' AND rcode1<>''"),
         QStringLiteral("rcode2type, rcode2, rcode2type<>'' AND rcode2<>''")}};
    return kind;
}

const LoopKind &titleKind()
{
    // The combined code is used as soon as there is an ISRC, even without UPC: it is then
    // '+FRABC1234567', the form titleCodeList also gives a new title.
    static const LoopKind kind{
        titleColumns(),
        QStringLiteral("idtitre"),
        QStringLiteral("T"),
        QStringLiteral("titres_idtitre_seq"),
        QStringLiteral(
            "INSERT INTO titres (idtitre, nom, interprete, label, idimport, upc, isrc) "
            "SELECT id, NULLIF(LEFT(tkey,200),''), NULLIF(LEFT(artists,200),''), "
            "NULLIF(LEFT(label,100),''), :idimport, NULLIF(LEFT(upc,20),''), NULLIF(LEFT(isrc,15),'') "
            "FROM tmp_matchgroups"),
        {QStringLiteral("'UPC+ISRC', upc||'+'||isrc, isrc<>''"),
         QStringLiteral("tcode1type, tcode1, tcode1type<>'' AND tcode1<>''")}};
    return kind;
}

QString unmatched(const LoopKind &kind)
{
    return QStringLiteral("v.idimport=:idimport AND v.tors='%1' AND v.%2 IS NULL").arg(kind.tors, kind.key);
}

// Gives for example "v.title IS NULL AS tnull, COALESCE(v.title,'') AS tkey"; the names are what
// the group readers look up in the result.
QString selectList(const GroupColumns &columns)
{
    QStringList parts;
    for (const auto &[name, expression] : columns)
        parts << expression + QStringLiteral(" AS ") + name;
    return parts.join(QStringLiteral(", "));
}

// The bare expressions are for DENSE_RANK's ORDER BY, which cannot refer to the aliases of its own
// SELECT list.
QString expressions(const GroupColumns &columns)
{
    QStringList parts;
    for (const auto &column : columns)
        parts << column.second;
    return parts.join(QStringLiteral(", "));
}

QString names(const GroupColumns &columns)
{
    QStringList parts;
    for (const auto &column : columns)
        parts << column.first;
    return parts.join(QStringLiteral(", "));
}

// Comma and colon separate the parts of a code list, so those inside a part get a backslash: the
// code "a:b,c" becomes "a\:b\,c".
QString escapeCodeListPart(QString text)
{
    text.replace(QLatin1Char(','), QLatin1String("\\,"));
    text.replace(QLatin1Char(':'), QLatin1String("\\:"));
    return text;
}

void addEntry(QStringList &list, const QString &type, const QString &code)
{
    list << escapeCodeListPart(type) + QLatin1Char(':') + escapeCodeListPart(code);
}

Variant textOrNull(const QString &text, bool isNull)
{
    return isNull ? Variant::null() : Variant(text);
}

// Create mode: every group becomes an entry, its codes are registered and
// its lines linked, in three set-based statements within one transaction.
int createAll(db::Connection &connection, const LoopKind &kind, const MatchingImport &import)
{
    const db::Params idimport{{QStringLiteral("idimport"), import.idImport}};
    db::TransactionGuard guard(connection);
    // The lines are numbered by group in one pass, so that every later join
    // is on one key (a join on the group's eight columns is estimated to
    // match nearly nothing and planned as a nested loop over the lines).
    connection.exec(QStringLiteral("DROP TABLE IF EXISTS tmp_matchlines, tmp_matchgroups, tmp_matchcodes"));
    // DENSE_RANK gives equal rows the same number and leaves no gaps: sorted keys A, A, B get 1,
    // 1, 2. The sort expressions must be those of the column list, or one number would cover lines
    // with different identifiers.
    connection.exec(QStringLiteral("CREATE TEMP TABLE tmp_matchlines ON COMMIT DROP AS SELECT v.idvente, %1, "
                                   "DENSE_RANK() OVER (ORDER BY %2) AS k FROM ventes v WHERE %3")
                        .arg(selectList(kind.columns), expressions(kind.columns), unmatched(kind)),
                    idimport);
    // The inner query first reduces the lines to one row per group; nextval is outside it, so one
    // id is drawn per group and not per line. Sequence values are not given back on rollback, so
    // gaps in the ids are normal.
    connection.exec(
        QStringLiteral("CREATE TEMP TABLE tmp_matchgroups ON COMMIT DROP AS SELECT nextval('%1') AS id, "
                       "g.* FROM (SELECT DISTINCT ON (k) k, %2 FROM tmp_matchlines ORDER BY k) g")
            .arg(kind.sequence, names(kind.columns)));
    // Autovacuum does not analyze temporary tables, so without this the planner would work from
    // default estimates for the joins below.
    connection.exec(QStringLiteral("ANALYZE tmp_matchlines"));
    connection.exec(QStringLiteral("ANALYZE tmp_matchgroups"));
    const int created =
        connection.selectValue(QStringLiteral("SELECT COUNT(*) FROM tmp_matchgroups")).toInt();
    // Leaving without commit loses nothing, as only temporary tables have been written so far.
    if (created == 0)
        return 0;
    connection.exec(kind.insertEntries, idimport);

    // The code list of each group: its entries in order, a repeated type
    // and code once, "T+A" when it has none; the first entry's key is the
    // one the lines receive, so keys follow the entries' order.
    QStringList values;
    QStringList used;
    for (int i = 0; i < kind.codeEntries.size(); ++i) {
        // The position leads each row: the first release entry becomes "(1, 'UPC', upc, upc<>'')".
        values << QStringLiteral("(%1, %2)").arg(i + 1).arg(kind.codeEntries[i]);
        // Takes the entry's condition, which is everything after the second comma: "'UPC', upc,
        // upc<>''" gives "upc<>''". The type and code expressions must therefore contain no comma
        // themselves.
        used << QStringLiteral("(") + kind.codeEntries[i].section(QLatin1Char(','), 2).trimmed() +
                    QLatin1Char(')');
    }
    // Position 99 sorts after the real entries, and the condition is true only when none of them
    // is used. Each group thus has at least one code, which the inner join of the final UPDATE
    // needs in order not to drop its lines.
    values << QStringLiteral("(99, 'T+A', '', NOT (%1))").arg(used.join(QStringLiteral(" OR ")));
    // The cut to 10 and 40 characters comes before DISTINCT ON, so codes that differ only beyond
    // it count as repeated. With upc 123 and a first code of type UPC and value 123, the rows at
    // positions 1 and 2 are equal and the lower position is kept.
    connection.exec(
        QStringLiteral(
            "CREATE TEMP TABLE tmp_matchcodes ON COMMIT DROP AS SELECT nextval('codes_idcode_seq') AS "
            "idcode, e.* FROM (SELECT DISTINCT ON (g.id, x.codetype, x.code) g.id, x.pos, x.codetype, "
            "x.code FROM tmp_matchgroups g CROSS JOIN LATERAL (SELECT pos, LEFT(codetype,10) AS codetype, "
            "LEFT(code,40) AS code FROM (VALUES %1) y(pos, codetype, code, used) WHERE used) x "
            "ORDER BY g.id, x.codetype, x.code, x.pos) e ORDER BY e.id, e.pos")
            .arg(values.join(QStringLiteral(", "))));
    connection.exec(QStringLiteral("ANALYZE tmp_matchcodes"));
    // Title and artist go on each code row, whatever its type, because the last step of the
    // automatic matching compares those columns.
    connection.exec(
        QStringLiteral("INSERT INTO codes (idcode, %1, idimport, codetype, code, provider, title, artist) "
                       "SELECT c.idcode, c.id, :idimport, c.codetype, c.code, :sig, "
                       "CASE WHEN g.tnull THEN NULL ELSE LEFT(g.tkey,200) END, LEFT(g.artists,200) "
                       "FROM tmp_matchcodes c JOIN tmp_matchgroups g ON g.id=c.id ORDER BY c.idcode")
            .arg(kind.key),
        {{QStringLiteral("idimport"), import.idImport},
         {QStringLiteral("sig"), textOrNull(import.Signature.left(10), import.Signature.isNull())}});

    // The group number leads from the line to its entry, and MIN(idcode) picks the first code of
    // the list. Both joins give one row per line, so the UPDATE has no choice to make between
    // several.
    connection.exec(
        QStringLiteral("UPDATE ventes v SET %1=g.id, idcode=c.firstcode FROM tmp_matchlines l "
                       "JOIN tmp_matchgroups g ON g.k=l.k JOIN (SELECT id, MIN(idcode) AS firstcode "
                       "FROM tmp_matchcodes GROUP BY id) c ON c.id=g.id "
                       "WHERE v.idvente=l.idvente AND v.%1 IS NULL")
            .arg(kind.key));
    guard.commit();
    return created;
}

ReleaseGroup releaseGroupOf(const db::ResultSet &r, int row)
{
    auto text = [&](const char *name) { return r.value(row, QLatin1String(name)).toString(); };
    ReleaseGroup g;
    // The flag has to travel with the text, since tkey is the empty string for a NULL title too.
    g.releasetitleIsNull = r.value(row, QStringLiteral("tnull")).toBool();
    g.releasetitle = text("tkey");
    g.releaseartists = text("artists");
    g.label = text("label");
    g.upc = text("upc");
    g.rcode1 = text("rcode1");
    g.rcode1type = text("rcode1type");
    g.rcode2 = text("rcode2");
    g.rcode2type = text("rcode2type");
    return g;
}

// Besides the grouping columns this reads releasetitle, which is in the result only because the
// title loop asks for it as an extra column.
TitleGroup titleGroupOf(const db::ResultSet &r, int row)
{
    auto text = [&](const char *name) { return r.value(row, QLatin1String(name)).toString(); };
    TitleGroup g;
    g.releasetitle = text("releasetitle");
    g.titleIsNull = r.value(row, QStringLiteral("tnull")).toBool();
    g.title = text("tkey");
    g.artists = text("artists");
    g.label = text("label");
    g.upc = text("upc");
    g.isrc = text("isrc");
    g.tcode1 = text("tcode1");
    g.tcode1type = text("tcode1type");
    return g;
}

int insertRelease(db::Connection &connection, const ReleaseGroup &g, int idImport)
{
    // Writes one entry with the same cuts and empty-to-NULL rules as the set-based INSERT of
    // releaseKind(); a change to one belongs in the other, or the two modes would store different
    // entries. The id comes from the table here, through RETURNING.
    return connection
        .selectValue(
            QStringLiteral("INSERT INTO supports (nom, interprete, label, idimport, codeean, ref) VALUES "
                           "(NULLIF(LEFT(:nom,200),''), NULLIF(LEFT(:interprete,40),''), "
                           "NULLIF(LEFT(:label,40),''), :idimport, NULLIF(LEFT(:upc,20),''), "
                           "NULLIF(LEFT(:ref,40),'')) RETURNING idsupport"),
            {{QStringLiteral("nom"), textOrNull(g.releasetitle, g.releasetitleIsNull)},
             {QStringLiteral("interprete"), g.releaseartists},
             {QStringLiteral("label"), g.label},
             {QStringLiteral("idimport"), idImport},
             {QStringLiteral("upc"), g.upc},
             {QStringLiteral("ref"), g.rcode1type == QLatin1String("REF") ? g.rcode1 : QString()}})
        .toInt();
}

int insertTitle(db::Connection &connection, const TitleGroup &g, int idImport)
{
    return connection
        .selectValue(QStringLiteral("INSERT INTO titres (nom, interprete, label, idimport, upc, isrc) VALUES "
                                    "(NULLIF(LEFT(:nom,200),''), NULLIF(LEFT(:interprete,200),''), "
                                    "NULLIF(LEFT(:label,100),''), :idimport, NULLIF(LEFT(:upc,20),''), "
                                    "NULLIF(LEFT(:isrc,15),'')) RETURNING idtitre"),
                     {{QStringLiteral("nom"), textOrNull(g.title, g.titleIsNull)},
                      {QStringLiteral("interprete"), g.artists},
                      {QStringLiteral("label"), g.label},
                      {QStringLiteral("idimport"), idImport},
                      {QStringLiteral("upc"), g.upc},
                      {QStringLiteral("isrc"), g.isrc}})
        .toInt();
}

// Manual mode: the lines are numbered by group once, so that linking a
// group touches its own lines only. Each decision is written as it comes.
template <class Group, class ReadGroup, class Decide, class Register, class Insert>
MatchLoopResult manualLoop(db::Connection &connection, const LoopKind &kind, const MatchingImport &import,
                           MatchLoopHost &host, const QString &extraColumns, ReadGroup readGroup,
                           Decide decide, Register registerCodes, Insert insert)
{
    const db::Params idimport{{QStringLiteral("idimport"), import.idImport}};
    // A manual loop left by an exception does not reach its final DROP, and the table would still
    // be there for the next run on this connection.
    connection.exec(QStringLiteral("DROP TABLE IF EXISTS tmp_matchlines"));
    // Unlike in createAll there is no ON COMMIT DROP: no transaction is opened here, so outside a
    // caller's transaction the table would vanish as soon as this statement ended.
    connection.exec(QStringLiteral("CREATE TEMP TABLE tmp_matchlines AS SELECT v.idvente, DENSE_RANK() OVER "
                                   "(ORDER BY %1) AS k FROM ventes v WHERE %2")
                        .arg(expressions(kind.columns), unmatched(kind)),
                    idimport);
    connection.exec(QStringLiteral("CREATE INDEX ON tmp_matchlines (k)"));
    connection.exec(QStringLiteral("ANALYZE tmp_matchlines"));
    // The extra column is not part of the group, so a title group whose lines have two release
    // titles gives two rows with the same k. Each row counts in result.groups and is presented in
    // turn as long as the group has open lines.
    const db::ResultSet groups =
        connection.exec(QStringLiteral("SELECT DISTINCT l.k, %1%2 FROM tmp_matchlines l JOIN ventes v ON "
                                       "v.idvente=l.idvente ORDER BY 1, 2")
                            .arg(extraColumns, selectList(kind.columns)));

    MatchLoopResult result;
    result.groups = groups.rowCount();
    host.progress(0, result.groups);
    for (int row = 0; row < result.groups && !result.aborted; ++row) {
        ++result.handled;
        const int k = groups.value(row, QStringLiteral("k")).toInt();
        // The list of groups was read before the loop, so the lines are checked again now. When
        // two rows share a k and the first was linked, the second finds no open line and passes
        // without a question.
        const bool open =
            connection
                .selectValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tmp_matchlines l JOIN ventes v ON "
                                            "v.idvente=l.idvente WHERE l.k=:k AND v.%1 IS NULL)")
                                 .arg(kind.key),
                             {{QStringLiteral("k"), k}})
                .toBool();
        if (open) {
            const Group group = readGroup(groups, row);
            const IdentifyAnswer answer = decide(group, result.handled, result.groups);
            int id = -1;
            int idcode = -1;
            // A Link answer with a negative id writes nothing and leaves the group open, like any
            // answer not handled below.
            if (answer.result == IdentifyResult::Link && answer.id >= 0) {
                id = answer.id;
                idcode = registerCodes(group, id, false);
            } else if (answer.result == IdentifyResult::Create) {
                id = insert(group);
                ++result.created;
                // Codes are registered before the lines are updated because the lines store the
                // idcode this returns. The last argument tells a new entry from an existing one,
                // which changes a title's code list.
                idcode = registerCodes(group, id, true);
            } else if (answer.result == IdentifyResult::Abort) {
                result.aborted = true;
            }
            // After a skip or an abort id is still -1 and no line is touched; groups decided
            // earlier keep what was written. A negative idcode is stored as NULL, so the lines are
            // linked but carry no code, and UndoCodeMatch, which searches by idcode, does not
            // reach them.
            if (id >= 0)
                connection.exec(
                    QStringLiteral("UPDATE ventes v SET %1=:id, idcode=:idcode FROM tmp_matchlines l "
                                   "WHERE l.k=:k AND v.idvente=l.idvente AND v.%1 IS NULL")
                        .arg(kind.key),
                    {{QStringLiteral("id"), id},
                     {QStringLiteral("idcode"), idcode < 0 ? Variant::null() : Variant(idcode)},
                     {QStringLiteral("k"), k}});
        }
        host.progress(result.handled, result.groups);
    }
    connection.exec(QStringLiteral("DROP TABLE IF EXISTS tmp_matchlines"));
    return result;
}

MatchLoopResult createLoop(db::Connection &connection, const LoopKind &kind, const MatchingImport &import,
                           MatchLoopHost &host)
{
    MatchLoopResult result;
    // The number of groups is known only once createAll has finished, so progress starts at 0 of 0
    // and then goes straight to the end.
    host.progress(0, 0);
    result.created = createAll(connection, kind, import);
    result.groups = result.handled = result.created;
    host.progress(result.handled, result.groups);
    return result;
}

} // namespace

// A code counts only when both its type and its value are present. UPC 123 with a first code AB of
// type REF gives "UPC:123,REF:AB"; a group without codes gives an empty string.
QString releaseCodeList(const ReleaseGroup &group)
{
    QStringList list;
    if (!group.upc.isEmpty())
        addEntry(list, QStringLiteral("UPC"), group.upc);
    if (!group.rcode1type.isEmpty() && !group.rcode1.isEmpty())
        addEntry(list, group.rcode1type, group.rcode1);
    if (!group.rcode2type.isEmpty() && !group.rcode2.isEmpty())
        addEntry(list, group.rcode2type, group.rcode2);
    return list.join(QLatin1Char(','));
}

// The ISRC part depends on whether the title is new. For FRABC1234567 without UPC, a new title
// gets "UPC+ISRC:+FRABC1234567", an existing one gets "ISRC:FRABC1234567" if ISRCs are unique, and
// otherwise nothing for the ISRC. With a UPC, the combined code is listed in all cases.
QString titleCodeList(const TitleGroup &group, bool newTitle, bool isrcIsUnique)
{
    QStringList list;
    if (!group.isrc.isEmpty()) {
        if (!group.upc.isEmpty() || newTitle)
            addEntry(list, QStringLiteral("UPC+ISRC"), group.upc + QLatin1Char('+') + group.isrc);
        if (!newTitle && isrcIsUnique)
            addEntry(list, QStringLiteral("ISRC"), group.isrc);
    }
    if (!group.tcode1type.isEmpty() && !group.tcode1.isEmpty())
        addEntry(list, group.tcode1type, group.tcode1);
    return list.join(QLatin1Char(','));
}

MatchLoopResult ReleasesMatchAndCreate(db::Connection &connection, CodeCaches &caches,
                                       const MatchingImport &import, bool manual, MatchLoopHost &host)
{
    // Has to come first: the loops take the lines whose key is still NULL, and without this step
    // create mode would make new entries for releases that existing codes already identify.
    MatchReleasesAuto(connection, import);
    if (!manual) {
        const MatchLoopResult result = createLoop(connection, releaseKind(), import, host);
        // createAll inserts its codes by SQL without going through the caches, so they are told
        // here. Manual mode registers its codes through the caches object and has no such call.
        caches.UnsyncCodesForReleases();
        return result;
    }
    return manualLoop<ReleaseGroup>(
        connection, releaseKind(), import, host, QString(), releaseGroupOf,
        [&host](const ReleaseGroup &g, int number, int count) {
            return host.identifyRelease(g, number, count);
        },
        [&](const ReleaseGroup &g, int id, bool) {
            return caches.AddCodesForSupport(id, import.idImport, import.Signature, g.releasetitle,
                                             g.releaseartists, releaseCodeList(g));
        },
        [&](const ReleaseGroup &g) { return insertRelease(connection, g, import.idImport); });
}

MatchLoopResult TitlesMatchAndCreate(db::Connection &connection, CodeCaches &caches,
                                     const MatchingImport &import, bool manual, MatchLoopHost &host)
{
    MatchTitlesAuto(connection, import);
    if (!manual) {
        const MatchLoopResult result = createLoop(connection, titleKind(), import, host);
        caches.UnsyncCodesForTitles();
        return result;
    }
    // The extra column text is placed directly before the column list in the SELECT, so it must
    // end with its own comma.
    return manualLoop<TitleGroup>(
        connection, titleKind(), import, host, QStringLiteral("v.releasetitle, "), titleGroupOf,
        [&host](const TitleGroup &g, int number, int count) { return host.identifyTitle(g, number, count); },
        [&](const TitleGroup &g, int id, bool isNew) {
            return caches.AddCodesForTitre(id, import.idImport, import.Signature, g.title, g.artists,
                                           titleCodeList(g, isNew, import.ISRCIsUnique));
        },
        [&](const TitleGroup &g) { return insertTitle(connection, g, import.idImport); });
}

} // namespace zelmo::salesimports
