-- Server code of the new royalty statement engine. Loaded after the
-- statements script named in config.statementsversion, under the owner role.
--
-- calculdecomptes() is the one calculation both engines call: it fills the
-- work tables (tmplistebenefs, tmpbenef, tmpctr, tmpven, tmpprojets,
-- tmperrors) and tmpcalcul in the caller's transaction, set-based, and
-- raises on failure so that the previous results stay.

SELECT pg_advisory_xact_lock(702350001);

-- Splits `total` (cents) over the exact amounts `exact`, in cents: each
-- amount floored to the cent, then the missing cents to the largest
-- remainders; on equal remainders the earlier position wins, so callers
-- order the array by their tie-break.
CREATE OR REPLACE FUNCTION largestremainder(exact numeric[], total numeric)
RETURNS numeric[]
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    WITH v AS (
        SELECT u.x, u.i, floor(u.x * 100) / 100 AS f
        FROM unnest(exact) WITH ORDINALITY AS u(x, i)
    ),
    m AS (SELECT round((total - coalesce(sum(f), 0)) * 100)::bigint AS missing FROM v),
    r AS (SELECT v.i, v.f, row_number() OVER (ORDER BY v.x - v.f DESC, v.i) AS rk FROM v)
    SELECT coalesce(array_agg(r.f + CASE WHEN r.rk <= m.missing THEN 0.01 ELSE 0 END ORDER BY r.i), '{}')
    FROM r, m
$body$;

-- Rounds to four decimals, ties to even, as one expression the planner
-- inlines (it runs once or twice per statement line).
CREATE OR REPLACE FUNCTION decomptesround4(x numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    -- Only a value of five decimals ending in 5 is a tie; it goes to the
    -- neighbour whose fourth decimal is even, and round() takes every other
    -- value (ties away from zero). The cheap test comes first: most values
    -- have more decimals.
    SELECT CASE WHEN trunc(x, 5) <> x OR x - trunc(x, 4) NOT IN (0.00005, -0.00005) THEN round(x, 4)
                WHEN mod(trunc(x, 4) * 10000, 2) = 0 THEN trunc(x, 4)
                ELSE round(x, 4) END
$body$;

-- The stored (double precision) form of a value of at most four (eight)
-- decimals, without the text round trip of a plain cast: the scaled integer
-- divided once gives the same nearest double. Constants only, so that the
-- planner folds them when it inlines the call.
CREATE OR REPLACE FUNCTION decomptesdouble4(x numeric)
RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    SELECT CASE WHEN abs(x) < 100000000 THEN round(x * 10000)::bigint / 10000::double precision
                ELSE x::double precision END
$body$;

CREATE OR REPLACE FUNCTION decomptesdouble8(x numeric)
RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    SELECT CASE WHEN abs(x) < 100000000 THEN round(x * 100000000)::bigint / 100000000::double precision
                ELSE x::double precision END
$body$;

-- Sends one progress notice unless the configuration silences it: the
-- "status: " texts go out unless everything is silent, the others only
-- when progress is wanted.
CREATE OR REPLACE FUNCTION decomptesnotice(msg text)
RETURNS void
LANGUAGE plpgsql
AS $body$
DECLARE
    verbosity text := coalesce(current_setting('myvars.decomptesverbosity', true), '');
BEGIN
    IF verbosity = 'silent' THEN
        RETURN;
    END IF;
    IF verbosity = 'status' AND msg NOT LIKE 'status: %' THEN
        RETURN;
    END IF;
    RAISE NOTICE '%', msg;
END
$body$;

-- One phase done: its debug row and its status notice.
CREATE OR REPLACE FUNCTION decomptesphase(phase text)
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    INSERT INTO debug (dt, t) VALUES (clock_timestamp(), 'decomptes: ' || phase);
    PERFORM decomptesnotice('status: ' || phase);
END
$body$;

-- Takes the run lock of the current schema for the transaction, or fails
-- naming who holds it: a second run would spoil the results under review.
CREATE OR REPLACE FUNCTION decompteslock()
RETURNS void
LANGUAGE plpgsql
AS $body$
DECLARE
    schemakey integer := (SELECT oid FROM pg_namespace WHERE nspname = current_schema())::integer;
    holder text;
BEGIN
    IF pg_try_advisory_xact_lock(702350002, schemakey) THEN
        RETURN;
    END IF;
    SELECT a.usename INTO holder
    FROM pg_locks l
    JOIN pg_stat_activity a ON a.pid = l.pid
    WHERE l.locktype = 'advisory' AND l.granted AND l.classid = 702350002::oid
      AND l.objid = schemakey::oid AND l.objsubid = 2 AND l.pid <> pg_backend_pid()
    LIMIT 1;
    RAISE EXCEPTION 'Un calcul de décomptes est déjà en cours (lancé par %).', coalesce(holder, '?');
END
$body$;

-- Empties the work tables and restarts their keys, in the caller's
-- transaction (DELETE: readers of the previous results are not locked out).
CREATE OR REPLACE FUNCTION decomptesreset()
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    DELETE FROM tmplistebenefs;
    DELETE FROM tmpbenef;
    DELETE FROM tmpctr;
    DELETE FROM tmpven;
    DELETE FROM tmpprojets;
    DELETE FROM tmperrors;
    DELETE FROM tmpcalcul;
    PERFORM setval(pg_get_serial_sequence('tmpbenef', 'idtmpbenef'), 1, false);
    PERFORM setval(pg_get_serial_sequence('tmpctr', 'idtmpctr'), 1, false);
    PERFORM setval(pg_get_serial_sequence('tmpven', 'idtmpven'), 1, false);
END
$body$;

-- The share as the statement lines print it, "33.3333/100": each figure
-- with at most four decimals, trailing zeros dropped. A text longer than
-- its column (20) is given as a percentage instead, and cut at worst.
CREATE OR REPLACE FUNCTION decomptesproratatext(n numeric, d numeric)
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    SELECT left(CASE WHEN length(trim_scale(round(n, 4))::text || '/' || trim_scale(round(d, 4))::text) <= 20
                          OR d = 0
                     THEN trim_scale(round(n, 4))::text || '/' || trim_scale(round(d, 4))::text
                     ELSE trim_scale(round(n * 100 / d, 4))::text || '/100' END, 20)
$body$;

-- The run's payees or contracts for the progress page, "Contrat C1" or
-- "Contrats C1, C2, C3": the names that fit in about a hundred characters,
-- then how many others there are.
CREATE OR REPLACE FUNCTION decomptesnamelist(singular text, plural text, names text[])
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    WITH n AS (
        SELECT u.x, u.i, sum(length(u.x) + 2) OVER (ORDER BY u.i) AS upto
        FROM unnest(coalesce(names, '{}')) WITH ORDINALITY AS u(x, i)
    ),
    shown AS (SELECT string_agg(n.x, ', ' ORDER BY n.i) AS txt, count(*) AS k FROM n WHERE n.upto <= 102 OR n.i = 1)
    SELECT CASE coalesce(cardinality(names), 0)
               WHEN 0 THEN ''
               WHEN 1 THEN singular || ' ' || names[1]
               ELSE plural || ' ' || s.txt
                    || CASE WHEN s.k = cardinality(names) - 1 THEN ' et 1 autre'
                            WHEN s.k < cardinality(names) THEN ' et ' || (cardinality(names) - s.k) || ' autres'
                            ELSE '' END END
    FROM shown s
$body$;

-- Phase "Préparation des tables".
-- Writes: empties the work tables and restarts their keys, one tmpcalcul
-- row naming the run; drops the scratch tables (_dc_*) a call before in the
-- same transaction left.
CREATE OR REPLACE FUNCTION decomptesprepare(p_payees integer[], p_force boolean, p_datemin date, p_datemax date)
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    PERFORM decomptesreset();
    INSERT INTO tmpcalcul (idcalculation, forcedatedebut, datemin, datemax, payees, computed)
    VALUES (nullif(current_setting('myvars.idcalculation', true), '')::integer, p_force, p_datemin, p_datemax,
            (SELECT coalesce(array_agg(DISTINCT x ORDER BY x), '{}') FROM unnest(p_payees) x), now());

    -- The scratch tables go at commit; a second call in the same
    -- transaction drops them first.
    IF to_regclass('pg_temp._dc_scope') IS NOT NULL THEN
        DROP TABLE IF EXISTS _dc_scope, _dc_ctr, _dc_links, _dc_r, _dc_keys, _dc_chan, _dc_tiers, _dc_catabat,
            _dc_start, _dc_t, _dc_w, _dc_ctrsum, _dc_share, _dc_rows, _dc_lettered;
    END IF;
END
$body$;

-- Phase "Contrats": the run's scope, the payees' active contracts and each
-- one's master when the payee is linked to it.
-- Reads: liencontratbenef, contrats, paliers (default tables), canauxvente
-- (rate bands), beneficiaires (names for the progress page).
-- Writes: _dc_scope (payee, contract in scope), _dc_ctr (each contract's
-- settings and period d0..d1), _dc_links (every link's share), tmperrors
-- ("CTR": a child alone, a share missing). Returns the run's first day.
CREATE OR REPLACE FUNCTION decomptescontracts(p_payees integer[], p_contracts integer[], p_force boolean,
                                              p_datemin date, p_datemax date, p_names boolean)
RETURNS date
LANGUAGE plpgsql
AS $body$
DECLARE
    firstday date;
BEGIN
    CREATE TEMP TABLE _dc_scope ON COMMIT DROP AS
    WITH direct AS (
        SELECT DISTINCT l.idbeneficiaire, c.idcontrat, c.idcontratparent
        FROM liencontratbenef l
        JOIN contrats c ON c.idcontrat = l.idcontrat
        WHERE l.idbeneficiaire = ANY (p_payees) AND coalesce(c.isactive, false)
          AND (cardinality(p_contracts) = 0 OR c.idcontrat = ANY (p_contracts))
    ),
    masters AS (
        SELECT DISTINCT d.idbeneficiaire, d.idcontratparent AS idcontrat
        FROM direct d
        WHERE d.idcontratparent IS NOT NULL
          AND EXISTS (SELECT 1 FROM liencontratbenef l
                      WHERE l.idbeneficiaire = d.idbeneficiaire AND l.idcontrat = d.idcontratparent)
          AND EXISTS (SELECT 1 FROM contrats m WHERE m.idcontrat = d.idcontratparent)
    )
    SELECT idbeneficiaire, idcontrat FROM direct
    UNION
    SELECT idbeneficiaire, idcontrat FROM masters;

    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT DISTINCT NULL::integer, c.idcontrat, 'CTR',
           left(format('Contrat %s : le contrat maître %s n''est pas lié au bénéficiaire %s, il est calculé seul',
                       coalesce(c.numero, c.idcontrat::text), c.idcontratparent, s.idbeneficiaire), 200)
    FROM _dc_scope s
    JOIN contrats c ON c.idcontrat = s.idcontrat
    WHERE c.idcontratparent IS NOT NULL
      AND NOT EXISTS (SELECT 1 FROM _dc_scope m
                      WHERE m.idbeneficiaire = s.idbeneficiaire AND m.idcontrat = c.idcontratparent);

    CREATE TEMP TABLE _dc_ctr ON COMMIT DROP AS
    SELECT c.idcontrat, c.idsociete, c.numero, c.lettrage, c.memocontrat, c.datedernierecloture,
           c.idcontratparent,
           -- A line entered after this is in no closed figures. A contract
           -- closed before closings recorded their moment falls back on the
           -- day after its closed period: a line it names may have been
           -- counted, but none that was not is left unsaid.
           CASE WHEN c.momentdernierecloture IS NOT NULL THEN c.momentdernierecloture
                ELSE (c.datedernierecloture + 1)::timestamp - interval '1 microsecond' END AS enteredafter,
           CASE WHEN p_force THEN p_datemin
                ELSE greatest(p_datemin, coalesce(c.datedernierecloture + 1, p_datemin)) END AS d0,
           p_datemax AS d1,
           coalesce(c.baseredevance, 100)::numeric AS baseredevance,
           coalesce(c.pctretours, 0)::numeric AS pctretours,
           coalesce(c.pctretourssupcourts, 0)::numeric AS pctretourssupcourts,
           coalesce(c.abatsupcourts, 0)::numeric AS abatsupcourts,
           coalesce(c.abatcompil, 0)::numeric AS abatcompil,
           coalesce(c.tauxmini, 0)::numeric AS tauxmini,
           c.qpsynchro::numeric AS qpsynchro,
           coalesce(c.equivtitre, 0)::numeric AS equivtitre,
           coalesce(c.equivstream, 0)::numeric AS equivstream,
           coalesce(c.equivtitre, 0) AS equivtitrestored,
           coalesce(c.equivstream, 0) AS equivstreamstored,
           coalesce(c.tauxcotisationsdrmfr, 0)::numeric AS tauxsdrmfr,
           coalesce(c.tauxcotisationsdrmetr, 0)::numeric AS tauxsdrmetr,
           coalesce(c.nbmoisreintegrationreserves, 6) AS nbmois,
           c.datedebutreversements::date AS revdebut, c.datefinreversements::date AS revfin,
           coalesce(c.soldeanterieur, 0)::numeric AS soldeanterieur,
           coalesce(dt.idpalier, -c.idcontrat) AS defaulttiers,
           coalesce(hb.hasbands, false) AS hasbands
    FROM contrats c
    LEFT JOIN (SELECT DISTINCT ON (p.idcontrat) p.idcontrat, p.idpalier FROM paliers p WHERE p.isdefault
               ORDER BY p.idcontrat, p.idpalier) dt ON dt.idcontrat = c.idcontrat
    LEFT JOIN (SELECT cv.idcontrat, true AS hasbands FROM canauxvente cv
               WHERE cv.tauxppdmini IS NOT NULL OR cv.tauxppdmaxi IS NOT NULL GROUP BY cv.idcontrat) hb
           ON hb.idcontrat = c.idcontrat
    WHERE c.idcontrat IN (SELECT idcontrat FROM _dc_scope);
    ALTER TABLE _dc_ctr ADD PRIMARY KEY (idcontrat);
    ANALYZE _dc_ctr;
    -- A known first day, rather than a subquery, lets the planner size the
    -- period's lines and join them by hash.
    firstday := (SELECT min(d0) FROM _dc_ctr);
    PERFORM decomptesnotice('maxctr: ' || (SELECT count(*) FROM _dc_ctr));
    PERFORM decomptesnotice('maxbenef: ' || (SELECT count(DISTINCT idbeneficiaire) FROM _dc_scope));
    -- Every phase works on all of them at once: the payee and contract
    -- labels name the whole run, once its scope is known.
    IF p_names THEN
        PERFORM decomptesnotice('benef: ' || decomptesnamelist('Bénéficiaire', 'Bénéficiaires',
            (SELECT array_agg(coalesce(b.nom, p.idbeneficiaire::text) ORDER BY p.idbeneficiaire)
             FROM (SELECT DISTINCT x AS idbeneficiaire FROM unnest(p_payees) x) p
             LEFT JOIN beneficiaires b ON b.idbeneficiaire = p.idbeneficiaire)));
        PERFORM decomptesnotice('ctr: ' || decomptesnamelist('Contrat', 'Contrats',
            (SELECT array_agg(coalesce(c.numero, c.idcontrat::text) ORDER BY c.idcontrat) FROM _dc_ctr c)));
    END IF;

    -- Every link of the contracts, ticked payee or not: the shares split
    -- each contract's royalties over all its payees.
    CREATE TEMP TABLE _dc_links ON COMMIT DROP AS
    SELECT l.idliencontratbenef, l.idcontrat, l.idbeneficiaire, l.proratan, l.proratad,
           CASE WHEN coalesce(l.proratad, 0) = 0 OR l.proratan IS NULL THEN 0
                ELSE l.proratan::numeric / l.proratad::numeric END AS share
    FROM liencontratbenef l
    WHERE l.idcontrat IN (SELECT idcontrat FROM _dc_ctr);
    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT NULL, l.idcontrat, 'CTR',
           left(format('Contrat %s : part du bénéficiaire %s non renseignée, comptée 0',
                       coalesce(c.numero, c.idcontrat::text), l.idbeneficiaire), 200)
    FROM _dc_links l JOIN _dc_ctr c USING (idcontrat)
    WHERE coalesce(l.proratad, 0) = 0 OR l.proratan IS NULL
    ORDER BY l.idcontrat, l.idliencontratbenef;
    RETURN firstday;
END
$body$;

-- Phase "Lecture des ventes": the period's lines, one row per line, box
-- set member and contract.
-- Reads: ventes, distributeurs, pays, currencyrates, supports, coffrets,
-- castings, titrecontrat, titres, typessupports, _dc_ctr.
-- Writes: _dc_r (the lines in statement order, with their casting or
-- title share), tmperrors ("CTR": lines entered late for a closed period).
CREATE OR REPLACE FUNCTION decomptessales(p_force boolean, p_firstday date, p_datemax date)
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    CREATE TEMP TABLE _dc_r ON COMMIT DROP AS
    WITH lines AS NOT MATERIALIZED (
        SELECT v.idvente, v.datevente, coalesce(v.qte, 0) AS qte, coalesce(v.montant, 0)::numeric AS montant,
               coalesce(v.ppd, 0)::numeric AS ppd, v.idsupport, v.idtitre, v.iddistributeur, v.idpays,
               coalesce(v.isstream, false) AS isstream,
               coalesce(v.issynchro, false) OR coalesce(v.idtypedistributeur, d.idtypedistributeur) = 29 AS issynchro,
               coalesce(v.tors, '') AS tors, v.ratepaid::numeric AS ratepaid,
               coalesce(v.idtypedistributeur, d.idtypedistributeur) AS idtype,
               coalesce(cr.rate, 1)::numeric AS fx, d.tauxagarder::numeric AS tauxagarder,
               v.drm, v.dateorigin, d.nom AS provenance, p.code2l, p.highlightweight
        FROM ventes v
        LEFT JOIN distributeurs d ON d.iddistributeur = v.iddistributeur
        LEFT JOIN pays p ON p.idpays = v.idpays
        LEFT JOIN (SELECT DISTINCT ON (currency) currency, rate FROM currencyrates
                   ORDER BY currency, idcurrencyrate) cr ON cr.currency = coalesce(v.currency, '')
        WHERE v.datevente BETWEEN p_firstday AND p_datemax
          AND (v.idsupport IS NOT NULL OR v.idtitre IS NOT NULL)
    ),
    releaselines AS (
        SELECT l.*, 0 AS member, l.idsupport AS idmember, 1::numeric AS part
        FROM lines l
        JOIN supports s ON s.idsupport = l.idsupport
        WHERE l.tors <> 'T' AND NOT coalesce(s.iscoffret, false)
        UNION ALL
        -- A box set: one row per member, its amounts shared by weight.
        SELECT l.*, m.idcoffretserial, m.idsupport,
               round(coalesce(m.coeffcoffret, 1)::numeric
                     / nullif(sum(coalesce(m.coeffcoffret, 1)::numeric) OVER (PARTITION BY l.idvente), 0), 12)
        FROM lines l
        JOIN supports s ON s.idsupport = l.idsupport AND coalesce(s.iscoffret, false)
        JOIN coffrets m ON m.idcoffret = l.idsupport
                       AND (m.idtypedistributeur IS NULL OR m.idtypedistributeur = l.idtype)
        WHERE l.tors <> 'T'
    ),
    -- One casting per release and contract: by hand first, then the lowest key.
    casting AS (
        SELECT DISTINCT ON (k.idcontrat, k.idsupport) k.idcontrat, k.idsupport,
               coalesce(nullif(k.proratan, 0), 100) AS proratan, coalesce(nullif(k.proratad, 0), 100) AS proratad,
               round(coalesce(nullif(k.proratan, 0), 100)::numeric / coalesce(nullif(k.proratad, 0), 100)::numeric, 12)
                   AS prorata,
               decomptesproratatext(coalesce(nullif(k.proratan, 0), 100)::numeric,
                                    coalesce(nullif(k.proratad, 0), 100)::numeric) AS proratatext
        FROM castings k
        WHERE k.idcontrat IN (SELECT idcontrat FROM _dc_ctr)
        ORDER BY k.idcontrat, k.idsupport, (coalesce(k.nbtitres, 0) > 0), k.idcasting
    ),
    titlelink AS (
        SELECT DISTINCT ON (t.idcontrat, t.idtitre) t.idcontrat, t.idtitre, coalesce(nullif(t.ratio, 0), 100) AS ratio,
               round(coalesce(nullif(t.ratio, 0), 100)::numeric / 100::numeric, 12) AS prorata,
               decomptesproratatext(coalesce(nullif(t.ratio, 0), 100)::numeric, 100) AS proratatext
        FROM titrecontrat t
        WHERE t.idcontrat IN (SELECT idcontrat FROM _dc_ctr)
        ORDER BY t.idcontrat, t.idtitre, t.idtitrecontrat
    )
    SELECT l.idvente, l.member, k.idcontrat, l.idmember AS idsupport, NULL::integer AS idtitre,
           CASE WHEN l.isstream THEN 'S' ELSE 'R' END AS kind, l.issynchro,
           l.datevente, l.qte, round(l.montant * l.part, 10) AS montant, round(l.ppd * l.part * l.fx, 10) AS u,
           l.ratepaid, l.tauxagarder, l.iddistributeur, l.idtype, l.idpays, s.idprojet,
           s.idtypesupport, coalesce(ts.supportcourt, false) AS supportcourt, coalesce(s.iscompil, false) AS iscompil,
           s.idcatprix, k.prorata,
           k.proratan AS proratanstored, k.proratad AS proratadstored,
           k.proratatext,
           CASE WHEN c.hasbands
                THEN coalesce(l.ratepaid, round(100 * l.montant / nullif(l.ppd * l.fx * l.qte, 0), 10)) END AS rp,
           l.drm, l.dateorigin, l.provenance, l.code2l, l.highlightweight, s.ref AS refsupport,
           ts.nom AS typesupport, s.nom AS nomsupport,
           coalesce(s.forcer_listetitres_decomptes, false) AS forcetitles
    FROM releaselines l
    JOIN casting k ON k.idsupport = l.idmember
    JOIN _dc_ctr c ON c.idcontrat = k.idcontrat
    JOIN supports s ON s.idsupport = l.idmember
    LEFT JOIN typessupports ts ON ts.idtypesupport = s.idtypesupport
    WHERE l.datevente BETWEEN c.d0 AND c.d1
      AND (c.revdebut IS NULL OR l.datevente >= c.revdebut) AND (c.revfin IS NULL OR l.datevente <= c.revfin)
    UNION ALL
    SELECT l.idvente, 0, t.idcontrat, NULL, l.idtitre,
           CASE WHEN l.isstream THEN 'S' ELSE 'T' END, l.issynchro,
           l.datevente, l.qte, l.montant, round(l.ppd * l.fx, 10), l.ratepaid, l.tauxagarder,
           l.iddistributeur, l.idtype, l.idpays, ti.idprojet,
           NULL, false, false, NULL, t.prorata,
           t.ratio, 100::double precision, t.proratatext,
           CASE WHEN c.hasbands
                THEN coalesce(l.ratepaid, round(100 * l.montant / nullif(l.ppd * l.fx * l.qte, 0), 10)) END,
           l.drm, l.dateorigin, l.provenance, l.code2l, l.highlightweight, NULL, NULL, ti.nom, false
    FROM lines l
    JOIN titlelink t ON t.idtitre = l.idtitre
    JOIN _dc_ctr c ON c.idcontrat = t.idcontrat
    JOIN titres ti ON ti.idtitre = l.idtitre
    WHERE l.idtitre IS NOT NULL AND (l.tors = 'T' OR l.idsupport IS NULL)
      AND l.datevente BETWEEN c.d0 AND c.d1
      AND (c.revdebut IS NULL OR l.datevente >= c.revdebut) AND (c.revfin IS NULL OR l.datevente <= c.revfin)
    -- Stored in the statement lines' order, which the rows derived from
    -- these keep: the lines are then read and written in sequence.
    ORDER BY idcontrat, datevente, idvente, member;
    ANALYZE _dc_r;
    PERFORM decomptesnotice('maxventes: ' || (SELECT count(*) FROM _dc_r));

    -- Lines dated before the period but entered after the last closing's
    -- figures were computed are in none and not taken now: say so, so that
    -- a forced period can take them. Lines of the closed period entered
    -- before are in its figures and go unsaid.
    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT NULL, c.idcontrat, 'CTR',
           left(format('Contrat %s : %s ventes (%s) antérieures à la période saisies après la dernière clôture ne sont pas comptées',
                       coalesce(c.numero, c.idcontrat::text), count(*), round(sum(v.montant)::numeric, 2)), 200)
    FROM (
        WITH late AS (
            SELECT v.idvente, v.idsupport, v.idtitre, v.tors, coalesce(v.montant, 0) AS montant, v.datevente,
                   v.date_saisie
            FROM ventes v
            WHERE NOT p_force
              AND v.date_saisie > (SELECT min(enteredafter) FROM _dc_ctr)
              AND v.datevente < (SELECT max(d0) FROM _dc_ctr)
        )
        SELECT k.idcontrat, l.* FROM late l JOIN castings k ON k.idsupport = l.idsupport
        WHERE coalesce(l.tors, '') <> 'T'
        UNION
        SELECT t.idcontrat, l.* FROM late l JOIN titrecontrat t ON t.idtitre = l.idtitre
        WHERE coalesce(l.tors, '') = 'T' OR l.idsupport IS NULL
    ) v
    JOIN _dc_ctr c ON c.idcontrat = v.idcontrat
    WHERE v.datevente < c.d0 AND v.date_saisie > c.enteredafter
      AND (c.revdebut IS NULL OR v.datevente >= c.revdebut) AND (c.revfin IS NULL OR v.datevente <= c.revfin)
    GROUP BY c.idcontrat, c.numero
    ORDER BY c.idcontrat;
END
$body$;

-- Phase "Canaux de vente": the best-scoring channel, chosen once per
-- distinct key of the lines; the tier tables and the category abatements.
-- Reads: _dc_r, _dc_ctr, canauxvente, paysingdp, paliers, contrats (their
-- own tier columns), lienscontratscategories, lienssupportscategories.
-- Writes: _dc_keys, _dc_chan (the chosen channel per key), _dc_tiers,
-- _dc_catabat, tmperrors ("CTR": channels tied).
CREATE OR REPLACE FUNCTION decompteschannels()
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    CREATE TEMP TABLE _dc_keys ON COMMIT DROP AS
    SELECT DISTINCT r.idcontrat, r.iddistributeur, r.idtype, r.idpays, r.kind,
           CASE WHEN r.qte < 0 THEN -1 ELSE 1 END AS sgn, r.rp
    FROM _dc_r r
    JOIN _dc_ctr c ON c.idcontrat = r.idcontrat
    WHERE NOT (r.issynchro AND c.qpsynchro IS NOT NULL);

    CREATE TEMP TABLE _dc_chan ON COMMIT DROP AS
    WITH m AS (
        SELECT k.*, cv.idcanalvente,
               (CASE WHEN cv.iddistributeur IS NOT NULL THEN 8 ELSE 0 END
                + CASE WHEN cv.idtypedistributeur IS NOT NULL THEN 4 ELSE 0 END
                + CASE WHEN cv.idpays IS NOT NULL AND cv.idpays < 10000 THEN 2 ELSE 0 END
                + CASE WHEN cv.idpays >= 10000 THEN 1 ELSE 0 END
                + CASE WHEN cv.tauxppdmini IS NOT NULL OR cv.tauxppdmaxi IS NOT NULL THEN 1 ELSE 0 END) AS score
        FROM _dc_keys k
        JOIN canauxvente cv ON cv.idcontrat = k.idcontrat
        WHERE (cv.iddistributeur IS NULL OR cv.iddistributeur = k.iddistributeur)
          AND (cv.idtypedistributeur IS NULL OR cv.idtypedistributeur = k.idtype)
          AND (cv.idpays IS NULL OR cv.idpays = k.idpays
               OR (cv.idpays >= 10000 AND EXISTS (SELECT 1 FROM paysingdp g
                                                  WHERE g.idgroupedepays = cv.idpays AND g.idpays = k.idpays)))
          AND CASE k.kind WHEN 'S' THEN cv.gererstream IS TRUE
                          WHEN 'R' THEN cv.gerersupports IS TRUE
                          ELSE cv.gerertitres IS TRUE END
          AND (coalesce(cv.signedesquantites, 0) = 0 OR cv.signedesquantites = k.sgn)
          AND CASE WHEN k.rp IS NULL THEN cv.tauxppdmini IS NULL AND cv.tauxppdmaxi IS NULL
                   ELSE (cv.tauxppdmini IS NULL OR k.rp >= cv.tauxppdmini)
                        AND (cv.tauxppdmaxi IS NULL OR k.rp <= cv.tauxppdmaxi) END
    ),
    ranked AS (
        SELECT m.*, count(*) OVER (PARTITION BY idcontrat, iddistributeur, idtype, idpays, kind, sgn, rp, score) AS ties,
               row_number() OVER (PARTITION BY idcontrat, iddistributeur, idtype, idpays, kind, sgn, rp
                                  ORDER BY score DESC, idcanalvente) AS rk
        FROM m
    )
    SELECT r.idcontrat, coalesce(r.iddistributeur, -1) AS jdist, coalesce(r.idtype, -1) AS jtype,
           coalesce(r.idpays, -1) AS jpays, r.kind, r.sgn, coalesce(r.rp, -1) AS jrp, r.idcanalvente, r.ties,
           cv.idbaseprix, coalesce(cv.coeff, 100)::numeric AS chcoeff, coalesce(cv.coeff, 100) AS chcoeffstored,
           -- Base 4, a fixed amount per unit: coeff is that amount, so the rate is 100.
           CASE WHEN coalesce(cv.idbaseprix, 0) = 4 THEN 100
                WHEN coalesce(cv.coeffdenominateur, 0) <> 0
                THEN round(cv.coeff::numeric / cv.coeffdenominateur::numeric * 100, 10)
                ELSE coalesce(cv.coeff, 100)::numeric END AS factor,
           coalesce(cv.gererreserves, false) AS gererreserves,
           coalesce(cv.beneficierpaliers, true) AS beneficierpaliers,
           coalesce(cv.franchirpaliers, true) AS franchirpaliers,
           coalesce(cv.gerercpubs, false) AS gerercpubs,
           cv.idpalier, coalesce(cv.baseredevance, 100)::numeric AS chbase, cv.libelle AS libellecanal
    FROM ranked r
    JOIN canauxvente cv ON cv.idcanalvente = r.idcanalvente
    WHERE r.rk = 1;
    ANALYZE _dc_chan;

    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT NULL, c.idcontrat, 'CTR',
           left(format('Contrat %s : plusieurs canaux de vente conviennent également, le canal %s est pris',
                       coalesce(c.numero, c.idcontrat::text), string_agg(DISTINCT ch.idcanalvente::text, ', ')), 200)
    FROM _dc_chan ch JOIN _dc_ctr c USING (idcontrat)
    WHERE ch.ties > 1
    GROUP BY c.idcontrat, c.numero
    ORDER BY c.idcontrat;

    -- Tier tables: one row per tier with its bounds (lo, hi] (NULL: open)
    -- and its rate; a table key below 0 stands for the contract's own tier
    -- columns.
    CREATE TEMP TABLE _dc_tiers ON COMMIT DROP AS
    WITH src AS (
        SELECT p.idpalier AS tkey,
               ARRAY[p.qtep1, p.qtep2, p.qtep3, p.qtep4, p.qtep5, p.qtep6, p.qtep7, p.qtep8, p.qtep9, p.qtep10]::numeric[] AS q,
               ARRAY[p.qpp1, p.qpp2, p.qpp3, p.qpp4, p.qpp5, p.qpp6, p.qpp7, p.qpp8, p.qpp9, p.qpp10]::numeric[] AS r
        FROM paliers p WHERE p.idcontrat IN (SELECT idcontrat FROM _dc_ctr)
        UNION ALL
        SELECT -c.idcontrat,
               ARRAY[c.qtep1, c.qtep2, c.qtep3, c.qtep4, c.qtep5, c.qtep6, c.qtep7, c.qtep8, c.qtep9, c.qtep10]::numeric[],
               ARRAY[c.qpp1, c.qpp2, c.qpp3, c.qpp4, c.qpp5, c.qpp6, c.qpp7, c.qpp8, c.qpp9, c.qpp10]::numeric[]
        FROM contrats c WHERE c.idcontrat IN (SELECT idcontrat FROM _dc_ctr)
    ),
    bounded AS (
        SELECT s.tkey, g.n,
               (SELECT max(s.q[i]) FROM generate_series(1, g.n - 1) i) AS lo,
               CASE WHEN g.n < 10 AND s.q[g.n] IS NOT NULL
                    THEN (SELECT max(s.q[i]) FROM generate_series(1, g.n) i) END AS hi,
               coalesce(s.r[g.n], 100) AS rate
        FROM src s
        CROSS JOIN generate_series(1, 10) g(n)
        WHERE g.n = 1 OR (SELECT bool_and(s.q[i] IS NOT NULL) FROM generate_series(1, g.n - 1) i)
    )
    -- The first tier has no lower bound (a counter below zero is in it); a
    -- limit not above the one before leaves its tier empty, and out.
    SELECT b.tkey, b.n, b.lo, b.hi, b.rate
    FROM bounded b
    WHERE b.lo IS NULL OR b.hi IS NULL OR b.hi > b.lo;
    ALTER TABLE _dc_tiers ADD PRIMARY KEY (tkey, n);
    ANALYZE _dc_tiers;

    -- Category abatements of each release for each contract: the largest
    -- of those for every distributor type (-1) and those for one type.
    CREATE TEMP TABLE _dc_catabat ON COMMIT DROP AS
    SELECT lc.idcontrat, ls.idsupport, coalesce(lc.idtypedistributeur, -1) AS idtype,
           max(lc.abattement)::numeric AS abattement
    FROM lienscontratscategories lc
    JOIN lienssupportscategories ls ON ls.idcategoriesupport = lc.idcategoriesupport
    WHERE lc.idcontrat IN (SELECT idcontrat FROM _dc_ctr)
    GROUP BY 1, 2, 3;
    -- Sized, so that the sales rows probe these small tables rather than
    -- being hashed themselves.
    ANALYZE _dc_catabat;
END
$body$;

-- Phase "Prix et paliers": each row with its channel and price factors,
-- then the tier walk.
-- Reads: ventesprojets, _dc_r, _dc_ctr, _dc_chan, _dc_tiers, _dc_catabat,
-- projets, typesdistributeurs, equivalences, categoriesprix.
-- Writes: _dc_start (tier counters' start), _dc_t (the priced rows), _dc_w
-- (one row per tier reached, in statement line order), tmperrors ("CTR":
-- lines without a channel; "SUP": no catalogue price).
CREATE OR REPLACE FUNCTION decomptesprices()
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    -- Each (contract, project) counter starts at the quantity of the
    -- latest closing before the period.
    CREATE TEMP TABLE _dc_start ON COMMIT DROP AS
    SELECT DISTINCT ON (vp.idprojet, vp.idcontrat) vp.idprojet, vp.idcontrat, coalesce(vp.qte, 0)::numeric AS qte
    FROM ventesprojets vp
    JOIN _dc_ctr c ON c.idcontrat = vp.idcontrat
    WHERE vp.datecloture < c.d0
    ORDER BY vp.idprojet, vp.idcontrat, vp.datecloture DESC, vp.idvp DESC;
    ANALYZE _dc_start;

    CREATE TEMP TABLE _dc_t ON COMMIT DROP AS
    WITH priced AS (
        SELECT r.*, ch.idcanalvente, ch.idbaseprix, coalesce(ch.chcoeff, 100) AS chcoeff,
               coalesce(ch.chcoeffstored, 100::double precision) AS chcoeffstored,
               CASE WHEN r.issynchro AND c.qpsynchro IS NOT NULL THEN c.qpsynchro::numeric
                    ELSE coalesce(ch.factor, 0) END AS factor,
               coalesce(ch.gererreserves, false) AS gererreserves,
               coalesce(ch.beneficierpaliers, true) AS beneficierpaliers,
               coalesce(ch.idpalier, c.defaulttiers) AS tkey,
               coalesce(ch.chbase, 100) AS chbase,
               (r.issynchro AND c.qpsynchro IS NOT NULL) AS synchroqp,
               coalesce(pr.gererpaliers, false) AS gererpaliers,
               coalesce(td.ignorequantities, false) AS ignorequantities,
               -- A line no channel rules earns nothing and crosses nothing.
               coalesce(ch.franchirpaliers, false) AS franchirpaliers,
               coalesce(ch.gerercpubs, false) AS gerercpubs,
               CASE WHEN r.kind = 'S' THEN c.equivstream
                    WHEN r.kind = 'T' THEN c.equivtitre
                    WHEN eq.idcontrat IS NULL THEN 1
                    ELSE coalesce(eq.coeff, 0) END AS equivalence,
               CASE WHEN r.kind = 'S' THEN c.equivstreamstored
                    WHEN r.kind = 'T' THEN c.equivtitrestored
                    WHEN eq.idcontrat IS NULL THEN 1
                    ELSE coalesce(eq.coeffstored, 0) END AS equivalencestored,
               -- Price base, then the abatements' factor.
               CASE WHEN r.issynchro AND c.qpsynchro IS NOT NULL THEN NULL::integer
                    ELSE coalesce(ch.idbaseprix, 0) END AS base,
               -- Base 6, the catalogue price of the release's price category.
               (CASE WHEN coalesce(ch.idbaseprix, 0) = 6 THEN cp.prix::numeric END) AS catprix,
               CASE WHEN r.issynchro AND c.qpsynchro IS NOT NULL THEN 1
                    -- No abatement: the product below, without working it out.
                    WHEN NOT r.supportcourt AND NOT r.iscompil AND a1.abattement IS NULL AND a2.abattement IS NULL
                    THEN 1.000000000000
                    ELSE round((1 - CASE WHEN r.supportcourt THEN c.abatsupcourts ELSE 0 END / 100)
                               * (1 - CASE WHEN r.iscompil THEN c.abatcompil ELSE 0 END / 100)
                               * (1 - greatest(coalesce(a1.abattement, 0), coalesce(a2.abattement, 0)) / 100), 12)
               END AS abat,
               ch.libellecanal, td.libelle AS typedistrib,
               c.baseredevance AS ctrbase, c.tauxmini,
               CASE WHEN r.supportcourt THEN c.pctretourssupcourts ELSE c.pctretours END AS pctreserve
        FROM _dc_r r
        JOIN _dc_ctr c ON c.idcontrat = r.idcontrat
        LEFT JOIN _dc_chan ch ON NOT (r.issynchro AND c.qpsynchro IS NOT NULL)
                             AND ch.idcontrat = r.idcontrat AND ch.jdist = coalesce(r.iddistributeur, -1)
                             AND ch.jtype = coalesce(r.idtype, -1) AND ch.jpays = coalesce(r.idpays, -1)
                             AND ch.kind = r.kind AND ch.sgn = CASE WHEN r.qte < 0 THEN -1 ELSE 1 END
                             AND ch.jrp = coalesce(r.rp, -1)
        LEFT JOIN projets pr ON pr.idprojet = r.idprojet
        LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = r.idtype
        LEFT JOIN (SELECT DISTINCT ON (e.idcontrat, e.idtypesupport) e.idcontrat, e.idtypesupport,
                          e.coeff::numeric AS coeff, e.coeff AS coeffstored
                   FROM equivalences e
                   ORDER BY e.idcontrat, e.idtypesupport, e.idequivalence) eq
               ON eq.idcontrat = r.idcontrat AND eq.idtypesupport = r.idtypesupport
        LEFT JOIN categoriesprix cp ON cp.idcatprix = r.idcatprix
        LEFT JOIN _dc_catabat a1 ON a1.idcontrat = r.idcontrat AND a1.idsupport = r.idsupport AND a1.idtype = -1
        LEFT JOIN _dc_catabat a2 ON a2.idcontrat = r.idcontrat AND a2.idsupport = r.idsupport
                                AND a2.idtype = r.idtype
    )
    SELECT p.idvente, p.member, p.idcontrat, p.idprojet, p.iddistributeur, p.idtype, p.idpays, p.idsupport,
           p.idtitre, p.idbaseprix, p.idcanalvente, p.base, p.kind, p.issynchro, p.synchroqp, p.supportcourt,
           p.ignorequantities, p.gererreserves, p.gerercpubs, p.datevente, p.dateorigin, p.drm, p.qte, p.montant,
           p.u, p.ratepaid, p.tauxagarder, p.catprix, p.chcoeff, p.chcoeffstored, p.factor, p.abat, p.prorata,
           p.proratatext, p.proratanstored, p.proratadstored, p.equivalencestored, p.chbase, p.tkey,
           p.ctrbase, p.tauxmini, p.pctreserve, p.provenance, p.typedistrib, p.refsupport, p.typesupport,
           p.nomsupport, p.code2l, p.highlightweight, p.libellecanal, p.forcetitles,
           CASE WHEN p.synchroqp OR p.ignorequantities OR NOT p.franchirpaliers THEN 0
                ELSE p.qte * p.equivalence END AS qteeqtoadd,
           p.idprojet IS NOT NULL AND p.gererpaliers AND NOT p.synchroqp AND p.beneficierpaliers AS escalates
    FROM priced p;
    ANALYZE _dc_t;

    -- The tier walk, on the few columns it needs: each (contract, project)
    -- counter before and after every row in date order, the tiers each
    -- row reaches, and the statement line keys in their final order
    -- (contract, date, sale, box set member, tier).
    CREATE TEMP TABLE _dc_w ON COMMIT DROP AS
    WITH walk AS (
        SELECT t.ctid AS tid, t.idcontrat, t.datevente, t.idvente, t.member, t.tkey, t.escalates, t.synchroqp,
               t.qteeqtoadd,
               coalesce(s.qte, 0) + sum(t.qteeqtoadd) OVER (PARTITION BY t.idcontrat, t.idprojet
                                                            ORDER BY t.datevente, t.idvente, t.member
                                                            ROWS UNBOUNDED PRECEDING) AS after
        FROM _dc_t t
        LEFT JOIN _dc_start s ON s.idprojet = t.idprojet AND s.idcontrat = t.idcontrat
    ),
    bounds AS (
        SELECT w.*, w.after - w.qteeqtoadd AS before, w.escalates AND w.qteeqtoadd > 0 AS counting
        FROM walk w
        -- OFFSET 0 (a fence): before and counting are worked out once per row, not at each use in the tier join.
        OFFSET 0
    ),
    -- A counting sale on an escalating row gives one row per tier its
    -- counter crosses, with the fractions of the sale where the part ends
    -- and starts (NULL: at the sale's own end or start); a return or a
    -- line that does not count takes the tier of the counter before it;
    -- the rest stays whole at the first tier's rate.
    tiered AS (
        SELECT b.tid, b.idcontrat, b.datevente, b.idvente, b.member,
               coalesce(tr.n, 1) AS numpalier, coalesce(tr.rate, 100) AS tierrate,
               CASE WHEN b.counting AND tr.hi < b.after THEN tr.hi ELSE b.after END AS cumul,
               CASE WHEN b.counting AND tr.hi < b.after THEN round((tr.hi - b.before) / b.qteeqtoadd, 12) END AS upto,
               CASE WHEN b.counting AND tr.lo > b.before THEN round((tr.lo - b.before) / b.qteeqtoadd, 12) END AS fromfrac
        FROM bounds b
        LEFT JOIN _dc_tiers tr
               ON tr.tkey = b.tkey
              AND CASE WHEN NOT b.escalates THEN tr.n = 1 AND NOT b.synchroqp
                       WHEN b.counting THEN (tr.hi IS NULL OR tr.hi > b.before) AND (tr.lo IS NULL OR tr.lo < b.after)
                       ELSE (tr.lo IS NULL OR tr.lo < b.before) AND (tr.hi IS NULL OR b.before <= tr.hi) END
    )
    SELECT x.tid, row_number() OVER (ORDER BY x.idcontrat, x.datevente, x.idvente, x.member, x.numpalier) AS idtmpven,
           x.numpalier, x.tierrate, x.cumul, x.upto, x.fromfrac
    FROM tiered x;

    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT NULL, c.idcontrat, 'CTR',
           left(format('Contrat %s : %s lignes de ventes (%s) sans canal de vente, comptées 0',
                       coalesce(c.numero, c.idcontrat::text), count(*), round(sum(t.montant), 2)), 200)
    FROM _dc_t t JOIN _dc_ctr c USING (idcontrat)
    WHERE t.idcanalvente IS NULL AND NOT t.synchroqp
    GROUP BY c.idcontrat, c.numero
    ORDER BY c.idcontrat;

    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT DISTINCT t.idsupport, t.idcontrat, 'SUP',
           left(format('Support %s : pas de catégorie de prix, compté 0', t.idsupport), 200)
    -- Base 6: the catalogue price.
    FROM _dc_t t WHERE t.base = 6 AND t.catprix IS NULL AND t.idcanalvente IS NOT NULL
    ORDER BY 1, 2;
END
$body$;

-- Phase "Lignes des décomptes": one statement line per tier reached (a
-- sale crossing a limit is split, each part taking its units and its share
-- of the amount by cumulative rounding, so the parts add up to the sale),
-- priced; then the campaigns' abatements (decomptescampaigns).
-- Reads: _dc_w, _dc_t, titresupport, titres, titrecontrat (the titles of a
-- release held in part); the configuration's SDRM and retail multipliers.
-- Writes: tmpven and its key sequence.
CREATE OR REPLACE FUNCTION decompteslines(p_tauxgsdrm numeric, p_tauxpdetail numeric)
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    INSERT INTO tmpven (idtmpven, id, idcontrat, idprojet, iddistributeur, idtypedistributeur, baseprix, qte, qteaj,
                        qteinitiale, numpalier, cumulventes, uniqueobjectid, provenance, typedistrib, refsupport,
                        typesupport, nomsupport, pays, libellecanal, prorata, titles, debug, taux, montant, brutad,
                        retours, prixu, prix, ajustsup, brut, coeff, equivalence, proratan, proratad, drm,
                        qteeqtoadd, isstream, issynchro, pubindicator, supportcourt, qteiszero, datevente,
                        dateorigin, poidspays)
    WITH priced AS (
        -- The part's units and amount (a whole sale: its own; a part:
        -- cumulative rounding, so that the parts add up to the sale), its
        -- price base and rates (the effective one with abatements and the
        -- contract's minimum rate).
        SELECT w.idtmpven, w.numpalier, w.cumul, t.*,
               CASE WHEN w.upto IS NULL AND w.fromfrac IS NULL THEN t.qte
                    ELSE (round(t.qte * coalesce(w.upto, 1)) - round(t.qte * coalesce(w.fromfrac, 0)))::integer
               END AS qrow,
               CASE WHEN w.upto IS NULL AND w.fromfrac IS NULL THEN round(t.montant, 4)
                    ELSE round(t.montant * coalesce(w.upto, 1), 4) - round(t.montant * coalesce(w.fromfrac, 0), 4)
               END AS mrow,
               CASE WHEN coalesce(w.upto, 1) = 1 AND coalesce(w.fromfrac, 0) = 0 THEN t.qteeqtoadd
                    ELSE round(t.qteeqtoadd * (coalesce(w.upto, 1) - coalesce(w.fromfrac, 0)), 10) END AS qeq,
               CASE WHEN t.synchroqp THEN t.factor ELSE t.factor * w.tierrate / 100 END AS taux,
               CASE WHEN t.tauxmini > 0 AND NOT t.synchroqp
                    THEN greatest(t.factor * w.tierrate / 100 * t.abat, t.tauxmini)
                    WHEN t.synchroqp THEN t.factor * t.abat
                    ELSE t.factor * w.tierrate / 100 * t.abat END AS eff
        FROM _dc_w w
        -- Each walk row fetches its row by address, in key order: the inner
        -- OFFSET 0 keeps it a lookup (a TID scan) run for each walk row, not a join the planner may reorder.
        CROSS JOIN LATERAL (SELECT * FROM _dc_t x WHERE x.ctid = w.tid OFFSET 0) t
        -- OFFSET 0 (a fence, as below): qrow, mrow, taux and eff are worked out once per row, not at each use.
        OFFSET 0
    ),
    unrounded AS (
        SELECT p.*,
               CASE WHEN p.synchroqp THEN p.mrow
                    WHEN p.idcanalvente IS NULL THEN 0
                    -- The price bases (table baseprix), by their key.
                    ELSE (CASE p.base
                              -- 1, SDRM wholesale price: the unit price times the SDRM multiplier.
                              WHEN 1 THEN p.u * p_tauxgsdrm * p.qrow
                              -- 2, net amount received.
                              WHEN 2 THEN p.mrow
                              -- 3, retail price: the unit price times the retail multiplier.
                              WHEN 3 THEN p.u * p_tauxpdetail * p.qrow
                              -- 4, fixed amount per unit: the channel's coeff.
                              WHEN 4 THEN p.chcoeff * p.qrow
                              -- 5, gross amount received: the amount over the distributor's tauxagarder.
                              WHEN 5 THEN CASE WHEN coalesce(p.tauxagarder, 0) <> 0
                                               THEN p.mrow * 100 / p.tauxagarder ELSE p.mrow END
                              -- 6, catalogue price.
                              WHEN 6 THEN coalesce(p.catprix, 0) * p.qrow
                              -- 8, distributor's net amount: the unit price at the rate paid.
                              WHEN 8 THEN CASE WHEN p.ratepaid IS NOT NULL THEN p.u * p.ratepaid / 100 * p.qrow
                                               ELSE p.mrow END
                              -- 0 and any other, wholesale price (PPD).
                              ELSE p.u * p.qrow END)
                         * p.ctrbase / 100 * p.chbase / 100 END AS baseamount
        FROM priced p
        -- OFFSET 0: baseamount once per row, not once for brut and once for brutad.
        OFFSET 0
    ),
    amounts AS (
        SELECT u.*, u.baseamount * u.taux / 100 * u.prorata AS brutraw,
               u.baseamount * u.eff / 100 * u.prorata AS brutadraw
        FROM unrounded u
        -- OFFSET 0: brutraw and brutadraw once per row; brutadraw is rounded three times below.
        OFFSET 0
    ),
    rounded AS (
        SELECT a.*, decomptesround4(a.brutraw) AS brut, decomptesround4(a.brutadraw) AS brutad,
               CASE WHEN a.gererreserves AND NOT a.synchroqp AND a.kind = 'R' AND a.qrow > 0
                         AND decomptesround4(a.brutadraw) > 0
                    THEN decomptesround4(a.brutadraw) * a.pctreserve / 100
                    ELSE 0 END AS retoursraw,
               -- Base 6 prints the catalogue price as the unit price.
               CASE WHEN a.base = 6 THEN a.catprix ELSE a.u END AS prixu
        FROM amounts a
        -- OFFSET 0: the rounded amounts and prixu once per row, each read several times below.
        OFFSET 0
    ),
    b AS (
        SELECT r.*, CASE WHEN r.retoursraw = 0 THEN 0 ELSE decomptesround4(r.retoursraw) END AS retours,
               decomptesdouble8(r.prixu) AS prixu8
        FROM rounded r
        -- OFFSET 0: prixu8 and retours once per row; prixu8 fills two columns.
        OFFSET 0
    )
    SELECT b.idtmpven, b.idvente, b.idcontrat, b.idprojet, b.iddistributeur, b.idtype, b.idbaseprix, b.qrow,
           round(b.qeq)::integer, b.qte, b.numpalier, round(b.cumul)::integer,
           CASE WHEN b.idsupport IS NOT NULL THEN 'S' || b.idsupport ELSE 'T' || b.idtitre END || '-C' || b.idcontrat,
           b.provenance, b.typedistrib, b.refsupport, b.typesupport, b.nomsupport, b.code2l, b.libellecanal,
           b.proratatext,
           CASE WHEN b.idsupport IS NOT NULL AND (b.forcetitles OR b.proratanstored < b.proratadstored)
                THEN left((SELECT string_agg(t2.nom, ', ' ORDER BY ts2.idtitresupport)
                           FROM titresupport ts2 JOIN titres t2 ON t2.idtitre = ts2.idtitre
                           JOIN titrecontrat tc ON tc.idtitre = ts2.idtitre AND tc.idcontrat = b.idcontrat
                           WHERE ts2.idsupport = b.idsupport), 200) END,
           'canal ' || coalesce(b.idcanalvente::text, '-') || ', base ' || coalesce(b.idbaseprix, 0)
               || ', palier ' || b.numpalier || ', taux ' || decomptesdouble8(b.eff),
           decomptesdouble8(b.taux), decomptesdouble4(b.mrow), decomptesdouble4(b.brutad),
           decomptesdouble4(b.retours), b.prixu8,
           -- Base 4, a fixed amount per unit: prix is that amount.
           CASE WHEN b.base = 4 THEN decomptesdouble8(b.chcoeff) ELSE b.prixu8 END,
           CASE WHEN b.taux = 0 OR b.eff = b.taux THEN 0
                ELSE round(100 * (1 - b.eff / b.taux), 6)::double precision END,
           decomptesdouble4(b.brut), b.chcoeffstored, b.equivalencestored,
           b.proratanstored, b.proratadstored, b.drm,
           decomptesdouble8(b.qeq), b.kind = 'S', b.issynchro, false, b.supportcourt, b.ignorequantities,
           b.datevente, b.dateorigin, b.highlightweight
    FROM b;
    PERFORM setval(pg_get_serial_sequence('tmpven', 'idtmpven'), count(*), true) FROM _dc_w HAVING count(*) > 0;
    PERFORM decomptescampaigns();
    PERFORM decomptesnotice('progressvente: ' || (SELECT count(*) FROM _dc_r));
END
$body$;

-- Advertising campaigns, on channels that manage them: a campaign of the
-- release or title covering the sale marks the line; the contract's
-- first campaign rule whose amount range holds the campaign's amount
-- (list price or net price, as the rule says) abates the line by its
-- percent, for at most its quantity and up to its percent of that amount
-- over the run, counted per contract and campaign in date order.
-- Reads: _dc_t, _dc_ctr, pubssupp, pubstitles, cpubs, contrats (campaign
-- rules cp1..cp4), tmpven.
-- Writes: tmpven (pubindicator, brutad, retours, ajustsup of the lines a
-- campaign covers).
CREATE OR REPLACE FUNCTION decomptescampaigns()
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    WITH linked AS (
        SELECT t.idvente, t.idcontrat, t.datevente, 'S' || t.idsupport || '-C' || t.idcontrat AS uid, ps.idcpub
        FROM _dc_t t JOIN pubssupp ps ON ps.idsupport = t.idsupport
        WHERE t.gerercpubs AND t.idsupport IS NOT NULL
        UNION
        SELECT t.idvente, t.idcontrat, t.datevente, 'T' || t.idtitre || '-C' || t.idcontrat, pt.idcpub
        FROM _dc_t t JOIN pubstitles pt ON pt.idtitre = t.idtitre
        WHERE t.gerercpubs AND t.idtitre IS NOT NULL
    ),
    campaign AS (
        SELECT DISTINCT ON (l.idvente, l.idcontrat, l.uid) l.idvente, l.idcontrat, l.uid, cp.idcpub,
               coalesce(cp.prixnet, 0)::numeric AS prixnet, coalesce(cp.prixtarif, 0)::numeric AS prixtarif
        FROM linked l
        JOIN cpubs cp ON cp.idcpub = l.idcpub
        WHERE (cp.datedebut IS NULL OR cp.datedebut::date <= l.datevente)
          AND (cp.datefin IS NULL OR l.datevente <= cp.datefin::date)
        ORDER BY l.idvente, l.idcontrat, l.uid, cp.idcpub
    ),
    ruled AS (
        SELECT c.*, r.pct, r.maxqte, r.cap
        FROM campaign c
        JOIN contrats k ON k.idcontrat = c.idcontrat
        LEFT JOIN LATERAL (
            SELECT x.pct::numeric AS pct, nullif(x.maxqte, 0) AS maxqte,
                   CASE WHEN coalesce(x.maxpct, 0) > 0
                        THEN x.maxpct::numeric * CASE WHEN coalesce(x.onlist, false) THEN c.prixtarif ELSE c.prixnet END / 100
                   END AS cap
            FROM (VALUES (1, k.cp1montantmin, k.cp1montantmax, k.cp1abatpct, k.cp1maxqte, k.cp1maxabatpct, k.cp1maxabatpt),
                         (2, k.cp2montantmin, k.cp2montantmax, k.cp2abatpct, k.cp2maxqte, k.cp2maxabatpct, k.cp2maxabatpt),
                         (3, k.cp3montantmin, k.cp3montantmax, k.cp3abatpct, k.cp3maxqte, k.cp3maxabatpct, k.cp3maxabatpt),
                         (4, k.cp4montantmin, k.cp4montantmax, k.cp4abatpct, k.cp4maxqte, k.cp4maxabatpct, k.cp4maxabatpt))
                 AS x(n, mn, mx, pct, maxqte, maxpct, onlist)
            WHERE coalesce(x.pct, 0) > 0
              AND CASE WHEN coalesce(x.onlist, false) THEN c.prixtarif ELSE c.prixnet END
                  BETWEEN coalesce(x.mn, 0)::numeric AND coalesce(x.mx, 'Infinity'::double precision)::numeric
            ORDER BY x.n
            LIMIT 1
        ) r ON true
    ),
    lines AS (
        SELECT v.idtmpven, v.id, v.idcontrat, v.datevente, v.qte, v.brut::numeric AS brut,
               v.brutad::numeric AS brutad, v.retours::numeric AS retours, v.supportcourt, r.idcpub, r.pct,
               r.maxqte, r.cap
        FROM tmpven v
        JOIN ruled r ON r.idvente = v.id AND r.idcontrat = v.idcontrat AND r.uid = v.uniqueobjectid
    ),
    counted AS (
        SELECT l.*, sum(greatest(l.qte, 0)) OVER w AS cumq
        FROM lines l
        WINDOW w AS (PARTITION BY l.idcontrat, l.idcpub ORDER BY l.datevente, l.id, l.idtmpven)
    ),
    uncapped AS (
        SELECT c.*,
               CASE WHEN c.pct IS NULL OR c.qte <= 0 OR c.brutad <= 0 THEN 0
                    ELSE c.brutad * c.pct / 100
                         * (CASE WHEN c.maxqte IS NULL THEN c.qte
                                 ELSE least(c.cumq, c.maxqte) - least(c.cumq - c.qte, c.maxqte) END)::numeric
                         / c.qte END AS ab
        FROM counted c
    ),
    capped AS (
        SELECT u.*, sum(u.ab) OVER w AS cumab
        FROM uncapped u
        WINDOW w AS (PARTITION BY u.idcontrat, u.idcpub ORDER BY u.datevente, u.id, u.idtmpven)
    ),
    adjusted AS (
        SELECT c.idtmpven, c.brut, c.retours, c.supportcourt, c.idcontrat,
               c.brutad - CASE WHEN c.cap IS NULL THEN c.ab
                               ELSE least(c.cumab, c.cap) - least(c.cumab - c.ab, c.cap) END AS brutadraw
        FROM capped c
        -- OFFSET 0: brutadraw once per line, not at each use in the rounding below.
        OFFSET 0
    ),
    rounded AS (
        -- OFFSET 0: newbrutad rounded once per line, then read four times.
        SELECT a.*, decomptesround4(a.brutadraw) AS newbrutad FROM adjusted a OFFSET 0
    ),
    reserved AS (
        SELECT r.*,
               CASE WHEN r.retours = 0 OR r.newbrutad <= 0 THEN 0
                    ELSE r.newbrutad * CASE WHEN r.supportcourt THEN k.pctretourssupcourts ELSE k.pctretours END / 100
               END AS retoursraw
        FROM rounded r JOIN _dc_ctr k ON k.idcontrat = r.idcontrat
        -- OFFSET 0: each line's figures worked out once, before the join to the tmpven rows it updates.
        OFFSET 0
    )
    UPDATE tmpven v
    SET pubindicator = true,
        brutad = decomptesdouble4(x.newbrutad),
        retours = decomptesdouble4(decomptesround4(x.retoursraw)),
        ajustsup = CASE WHEN x.brut = 0 THEN v.ajustsup ELSE round(100 * (1 - x.newbrutad / x.brut), 6) END
    FROM reserved x
    WHERE v.idtmpven = x.idtmpven;
END
$body$;

-- Phase "Totaux des contrats": reserves, release of an old provision, SDRM.
-- Reads: tmpven, _dc_t, _dc_ctr, typesdistributeurs, pays, provisions.
-- Writes: _dc_ctrsum (per contract: brut, retours, ppr and the provision
-- released, totalsdrm, droits).
CREATE OR REPLACE FUNCTION decomptestotals()
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    CREATE TEMP TABLE _dc_ctrsum ON COMMIT DROP AS
    WITH sales AS (
        SELECT v.idcontrat, sum(v.brutad::numeric) AS brut, sum(v.retours::numeric) AS retours
        FROM tmpven v GROUP BY v.idcontrat
    ),
    -- The contribution is on the objects sold: each row counts its own
    -- quantity at the unit price (the amount when there is none), so a
    -- split sale counts once, whatever the casting's prorata.
    sdrmobj AS (
        SELECT t.idcontrat, t.idsupport,
               sum(CASE WHEN NOT coalesce(p.isfrench, false) THEN 0
                        WHEN coalesce(x.prixu, 0) <> 0 THEN x.prixu * t.qte ELSE t.montant END) AS fr,
               sum(CASE WHEN coalesce(p.isfrench, false) THEN 0
                        WHEN coalesce(x.prixu, 0) <> 0 THEN x.prixu * t.qte ELSE t.montant END) AS etr
        FROM _dc_t t
        -- Base 6: the catalogue price is the unit price.
        CROSS JOIN LATERAL (SELECT CASE WHEN t.base = 6 THEN t.catprix ELSE t.u END AS prixu) x
        JOIN typesdistributeurs td ON td.idtypedistributeur = t.idtype AND coalesce(td.isphysical, false)
        LEFT JOIN pays p ON p.idpays = t.idpays
        WHERE t.idsupport IS NOT NULL AND t.kind = 'R'
        GROUP BY t.idcontrat, t.idsupport
    ),
    sdrm AS (
        SELECT o.idcontrat,
               sum(greatest(0, coalesce(o.fr, 0)) * c.tauxsdrmfr / 100
                   + greatest(0, coalesce(o.etr, 0)) * c.tauxsdrmetr / 100) AS totalsdrmraw
        FROM sdrmobj o JOIN _dc_ctr c USING (idcontrat)
        GROUP BY o.idcontrat
    ),
    released AS (
        SELECT DISTINCT ON (pv.idcontrat) pv.idcontrat, pv.idprov, coalesce(pv.montant, 0)::numeric AS montant
        FROM provisions pv
        JOIN _dc_ctr c ON c.idcontrat = pv.idcontrat
        WHERE pv.datecloture < c.d0
          AND (pv.datecloture + make_interval(months => c.nbmois))::date <= c.d1
          AND (pv.dateliberation IS NULL OR pv.dateliberation >= c.d0)
        ORDER BY pv.idcontrat, pv.datecloture, pv.idprov
    ),
    totals AS (
        SELECT c.idcontrat, coalesce(s.brut, 0) AS brut, coalesce(s.retours, 0) AS retours,
               coalesce(r.montant, 0) AS ppr, r.idprov, decomptesround4(coalesce(d.totalsdrmraw, 0)) AS totalsdrm
        FROM _dc_ctr c
        LEFT JOIN sales s USING (idcontrat)
        LEFT JOIN sdrm d USING (idcontrat)
        LEFT JOIN released r USING (idcontrat)
    )
    SELECT t.*, t.brut - t.retours + t.ppr - t.totalsdrm AS droits
    FROM totals t;
    PERFORM decomptesnotice('progressctr: ' || (SELECT count(*) FROM _dc_ctr));
END
$body$;

-- Phase "Soldes des bénéficiaires": shares and balances of every linked
-- payee, to the cent, netted by group; the contracts' and payees' totals;
-- the projects.
-- Reads: _dc_ctrsum, _dc_ctr, _dc_links, _dc_scope, _dc_t, _dc_start,
-- mvtsfin, benefcontrats, beneficiaires, titrecontrat, titres, projets.
-- Writes: _dc_share, _dc_rows, _dc_lettered, tmpbenef, tmpctr,
-- tmplistebenefs, tmpprojets.
CREATE OR REPLACE FUNCTION decomptesbalances(p_payees integer[])
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    CREATE TEMP TABLE _dc_share ON COMMIT DROP AS
    WITH bylink AS (
        SELECT s.idcontrat,
               CASE WHEN count(*) = 1 THEN ARRAY[arrondis(s.droits * sum(l.share))]
                    ELSE largestremainder(array_agg(s.droits * l.share ORDER BY l.idliencontratbenef),
                                          arrondis(s.droits * sum(l.share))) END AS shares,
               CASE WHEN count(*) = 1 THEN ARRAY[arrondis(c.soldeanterieur * sum(l.share))]
                    WHEN c.soldeanterieur = 0 THEN array_fill(0::numeric, ARRAY[count(*)::integer])
                    ELSE largestremainder(array_agg(c.soldeanterieur * l.share ORDER BY l.idliencontratbenef),
                                          arrondis(c.soldeanterieur * sum(l.share))) END AS opening,
               array_agg(l.idbeneficiaire ORDER BY l.idliencontratbenef) AS payees
        FROM _dc_ctrsum s
        JOIN _dc_ctr c USING (idcontrat)
        JOIN _dc_links l USING (idcontrat)
        GROUP BY s.idcontrat, s.droits, c.soldeanterieur
    )
    SELECT b.idcontrat, u.idbeneficiaire, sum(u.benefshare) AS benefshare, sum(u.opening) AS opening
    FROM bylink b
    CROSS JOIN LATERAL unnest(b.payees, b.shares, b.opening) AS u(idbeneficiaire, benefshare, opening)
    GROUP BY b.idcontrat, u.idbeneficiaire;

    CREATE TEMP TABLE _dc_rows ON COMMIT DROP AS
    WITH firstlink AS (
        SELECT DISTINCT ON (l.idcontrat, l.idbeneficiaire) l.idcontrat, l.idbeneficiaire, l.proratan, l.proratad
        FROM _dc_links l
        ORDER BY l.idcontrat, l.idbeneficiaire, l.idliencontratbenef
    ),
    movements AS (
        SELECT m.idbeneficiaire, m.idcontrat, sum(m.montant)::numeric AS mvts
        FROM mvtsfin m
        JOIN _dc_scope sc ON sc.idbeneficiaire = m.idbeneficiaire AND sc.idcontrat = m.idcontrat
        JOIN _dc_ctr c ON c.idcontrat = m.idcontrat
        WHERE NOT coalesce(m.isnet, false) AND m.dateetat BETWEEN c.d0 AND c.d1
        GROUP BY m.idbeneficiaire, m.idcontrat
    ),
    -- The balance carried by the latest closing before the period (rows of
    -- the same date summed; an undated row counts as 1999-12-31).
    previous AS (
        SELECT x.idbeneficiaire, x.idcontrat, sum(x.solde)::numeric AS solde,
               rank() OVER (PARTITION BY x.idbeneficiaire, x.idcontrat
                            ORDER BY coalesce(x.datecloture, date '1999-12-31') DESC) AS rk
        FROM benefcontrats x
        JOIN _dc_scope sc ON sc.idbeneficiaire = x.idbeneficiaire AND sc.idcontrat = x.idcontrat
        JOIN _dc_ctr c ON c.idcontrat = x.idcontrat
        WHERE coalesce(x.datecloture, date '1999-12-31') < c.d0
        GROUP BY x.idbeneficiaire, x.idcontrat, coalesce(x.datecloture, date '1999-12-31')
    )
        SELECT sc.idbeneficiaire, sc.idcontrat, c.idsociete, be.idad, be.nom AS nombenef,
               be.prelevementsource, c.numero, c.idcontratparent,
               fl.proratan AS partn, fl.proratad AS partd,
               CASE WHEN coalesce(trim(c.lettrage), '') IN ('', '*') THEN '*' || c.idcontrat
                    ELSE c.lettrage END AS ownletter,
               cs.brut, cs.retours, cs.ppr, cs.totalsdrm, cs.droits,
               coalesce(sh.benefshare, 0) AS benefshare,
               coalesce(bc.solde, sh.opening, 0) AS soldepre,
               coalesce(mv.mvts, 0) AS mvts
        FROM _dc_scope sc
        JOIN _dc_ctr c ON c.idcontrat = sc.idcontrat
        JOIN _dc_ctrsum cs ON cs.idcontrat = sc.idcontrat
        LEFT JOIN beneficiaires be ON be.idbeneficiaire = sc.idbeneficiaire
        LEFT JOIN _dc_share sh ON sh.idcontrat = sc.idcontrat AND sh.idbeneficiaire = sc.idbeneficiaire
        LEFT JOIN previous bc ON bc.idbeneficiaire = sc.idbeneficiaire AND bc.idcontrat = sc.idcontrat AND bc.rk = 1
        LEFT JOIN movements mv ON mv.idbeneficiaire = sc.idbeneficiaire AND mv.idcontrat = sc.idcontrat
        LEFT JOIN firstlink fl ON fl.idbeneficiaire = sc.idbeneficiaire AND fl.idcontrat = sc.idcontrat;
    ANALYZE _dc_rows;

    CREATE TEMP TABLE _dc_lettered ON COMMIT DROP AS
        SELECT r.*,
               CASE WHEN r.idcontratparent IS NOT NULL AND m.idcontrat IS NOT NULL THEN m.ownletter
                    ELSE r.ownletter END AS lettrage,
               arrondis(r.soldepre + r.benefshare + r.mvts) AS solde
        FROM _dc_rows r
        LEFT JOIN _dc_rows m ON m.idbeneficiaire = r.idbeneficiaire AND m.idcontrat = r.idcontratparent
    ;
    ANALYZE _dc_lettered;

    INSERT INTO tmpbenef (idbeneficiaire, idcontrat, idsoc, idartist, numctr, nombenef, lettrage, partn, partd,
                          droits, soldepre, solde, nsolde, mvts, retenuesource, brut, res, ret, sdrm, benefshare)
    WITH groups AS (
        SELECT g.idbeneficiaire, g.idsociete, g.lettrage,
               sum(g.solde) AS total,
               sum(g.solde) FILTER (WHERE g.solde > 0) AS pos,
               sum(g.solde) FILTER (WHERE g.solde < 0) AS neg
        FROM _dc_lettered g
        GROUP BY g.idbeneficiaire, g.idsociete, g.lettrage
    ),
    netted AS (
        SELECT x.idbeneficiaire, x.idsociete, x.lettrage, u.idcontrat, u.nsolde
        FROM (
            SELECT l.idbeneficiaire, l.idsociete, l.lettrage,
                   array_agg(l.idcontrat ORDER BY l.numero, l.idcontrat) AS ids,
                   -- A contract alone in its group keeps its balance.
                   CASE WHEN count(*) = 1 THEN ARRAY[g.total]
                        ELSE largestremainder(
                                 array_agg(CASE WHEN g.total >= 0
                                                THEN CASE WHEN l.solde > 0 THEN l.solde * g.total / g.pos ELSE 0 END
                                                ELSE CASE WHEN l.solde < 0 THEN l.solde * g.total / g.neg ELSE 0 END END
                                           ORDER BY l.numero, l.idcontrat),
                                 g.total) END AS nsoldes
            FROM _dc_lettered l
            JOIN groups g ON g.idbeneficiaire = l.idbeneficiaire AND g.idsociete IS NOT DISTINCT FROM l.idsociete
                         AND g.lettrage = l.lettrage
            GROUP BY l.idbeneficiaire, l.idsociete, l.lettrage, g.total, g.pos, g.neg
        ) x
        CROSS JOIN LATERAL unnest(x.ids, x.nsoldes) AS u(idcontrat, nsolde)
    )
    SELECT l.idbeneficiaire, l.idcontrat, l.idsociete, l.idad, left(l.numero, 40), l.nombenef, l.lettrage,
           l.partn, l.partd, l.droits, l.soldepre, l.solde, n.nsolde, l.mvts, l.prelevementsource,
           l.brut, l.ppr, l.retours, l.totalsdrm, l.benefshare
    FROM _dc_lettered l
    JOIN netted n ON n.idbeneficiaire = l.idbeneficiaire AND n.idcontrat = l.idcontrat
    ORDER BY l.idbeneficiaire, l.idcontrat;

    INSERT INTO tmpctr (idcontrat, idsociete, idprovision, lettrage, nom, memocontrat, brut, baseredevance,
                        nouveausolde, ppr, retours, soldeanterieur, pctretours, pctretourssupcourts, tauxsdrmfr,
                        tauxsdrmetr, totalsdrm, datedernierecloture, datedebutdecompte)
    SELECT c.idcontrat, c.idsociete, s.idprov, left(c.lettrage, 1), left(c.numero, 100), c.memocontrat, s.brut,
           c.baseredevance,
           arrondis(coalesce(tb.solde, 0)),
           s.ppr, s.retours,
           arrondis(coalesce(tb.soldepre, 0)),
           c.pctretours, c.pctretourssupcourts, c.tauxsdrmfr, c.tauxsdrmetr, s.totalsdrm,
           c.datedernierecloture, c.d0
    FROM _dc_ctr c
    JOIN _dc_ctrsum s USING (idcontrat)
    LEFT JOIN (SELECT b.idcontrat, sum(b.solde)::numeric AS solde, sum(b.soldepre)::numeric AS soldepre
               FROM tmpbenef b GROUP BY b.idcontrat) tb USING (idcontrat)
    ORDER BY c.idcontrat;

    INSERT INTO tmplistebenefs (idbeneficiaire, brutp, brutn, reserves, soldectr, isdone)
    SELECT p.idbeneficiaire,
           arrondis(coalesce(sum(b.benefshare) FILTER (WHERE b.benefshare > 0), 0)::numeric),
           arrondis(coalesce(sum(b.benefshare) FILTER (WHERE b.benefshare < 0), 0)::numeric),
           arrondis(coalesce(sum((b.ret - b.res)
                                 * coalesce(b.partn::numeric / nullif(b.partd, 0)::numeric, 0)), 0)::numeric),
           arrondis(coalesce(sum(b.solde), 0)::numeric), false
    FROM (SELECT DISTINCT x AS idbeneficiaire FROM unnest(p_payees) x) p
    LEFT JOIN tmpbenef b ON b.idbeneficiaire = p.idbeneficiaire
    GROUP BY p.idbeneficiaire
    ORDER BY p.idbeneficiaire;
    PERFORM decomptesnotice('progressbenef: ' || (SELECT count(DISTINCT idbeneficiaire) FROM _dc_scope));

    -- A contract that holds only some of a project's titles names them under
    -- the project, as a release's lines name the titles of a release held in
    -- part: by name, ", "-joined, cut to the width of the releases' list.
    INSERT INTO tmpprojets (id, idcontrat, nom, interprete, totalventes, titles)
    WITH held AS (
        SELECT DISTINCT tc.idcontrat, ti.idprojet, ti.idtitre, ti.nom
        FROM titrecontrat tc
        JOIN titres ti ON ti.idtitre = tc.idtitre
        WHERE tc.idcontrat IN (SELECT idcontrat FROM _dc_ctr) AND ti.idprojet IS NOT NULL
    ),
    projecttitles AS (
        SELECT ti.idprojet, count(*) AS n
        FROM titres ti
        WHERE ti.idprojet IN (SELECT idprojet FROM held)
        GROUP BY ti.idprojet
    ),
    parttitles AS (
        SELECT h.idcontrat, h.idprojet, left(string_agg(h.nom, ', ' ORDER BY h.nom, h.idtitre), 200) AS titles
        FROM held h
        JOIN projecttitles p ON p.idprojet = h.idprojet
        GROUP BY h.idcontrat, h.idprojet, p.n
        HAVING count(*) < p.n
    )
    SELECT t.idprojet, t.idcontrat, coalesce(pr.nom, '(sans projet)'), pr.interprete, coalesce(st.qte, 0), pt.titles
    FROM (SELECT DISTINCT idcontrat, idprojet FROM _dc_t) t
    LEFT JOIN projets pr ON pr.idprojet = t.idprojet
    LEFT JOIN _dc_start st ON st.idprojet = t.idprojet AND st.idcontrat = t.idcontrat
    LEFT JOIN parttitles pt ON pt.idprojet = t.idprojet AND pt.idcontrat = t.idcontrat
    ORDER BY t.idcontrat, t.idprojet;

    PERFORM decomptesnotice('maxprj: ' || (SELECT count(*) FROM tmpprojets));
    PERFORM decomptesnotice('progressprj: ' || (SELECT count(*) FROM tmpprojets));
END
$body$;

-- The calculation: one function per phase, each named after its "status: "
-- notice, in one transaction. The phases hand their results on in scratch
-- tables (_dc_*, temporary, dropped at commit); each phase's comment says
-- what it reads and writes. The settings below hold for the phases too.
CREATE OR REPLACE FUNCTION calculdecomptes(p_payees integer[], p_contracts integer[], p_force boolean,
                                           p_datemin date, p_datemax date)
RETURNS void
LANGUAGE plpgsql
-- Compiling the large plans of a run costs more than it saves.
SET jit = off
SET work_mem = '256MB'
AS $body$
DECLARE
    cfg record;
    firstday date;
BEGIN
    PERFORM decompteslock();
    p_payees := coalesce(p_payees, '{}');
    p_contracts := coalesce(p_contracts, '{}');
    p_force := coalesce(p_force, false);
    IF p_datemin IS NULL OR p_datemax IS NULL THEN
        RAISE EXCEPTION 'Période de calcul incomplète.';
    END IF;

    SELECT coalesce(c.debug_decomptes_completelysilent, false) AS silent,
           coalesce(c.debug_decomptes_noprogress, false) AS noprogress,
           coalesce(c.tauxgsdrm, 0)::numeric AS tauxgsdrm, coalesce(c.tauxpdetail, 0)::numeric AS tauxpdetail
    INTO cfg
    FROM (SELECT 1) one LEFT JOIN (SELECT * FROM config ORDER BY idconfig LIMIT 1) c ON true;
    PERFORM set_config('myvars.decomptesverbosity',
                       CASE WHEN cfg.silent THEN 'silent' WHEN cfg.noprogress THEN 'status' ELSE '' END, true);

    -- The debug rows tell this run's phases only; emptied in the run's
    -- transaction, so that a failed run leaves the previous ones.
    DELETE FROM debug;
    PERFORM decomptesphase('Préparation des tables');
    PERFORM decomptesprepare(p_payees, p_force, p_datemin, p_datemax);
    PERFORM decomptesphase('Contrats');
    firstday := decomptescontracts(p_payees, p_contracts, p_force, p_datemin, p_datemax,
                                   NOT cfg.silent AND NOT cfg.noprogress);
    PERFORM decomptesphase('Lecture des ventes');
    PERFORM decomptessales(p_force, firstday, p_datemax);
    PERFORM decomptesphase('Canaux de vente');
    PERFORM decompteschannels();
    PERFORM decomptesphase('Prix et paliers');
    PERFORM decomptesprices();
    PERFORM decomptesphase('Lignes des décomptes');
    PERFORM decompteslines(cfg.tauxgsdrm, cfg.tauxpdetail);
    PERFORM decomptesphase('Totaux des contrats');
    PERFORM decomptestotals();
    PERFORM decomptesphase('Soldes des bénéficiaires');
    PERFORM decomptesbalances(p_payees);
    PERFORM decomptesphase('Calcul terminé');
END
$body$;

-- The new engine's entry point: payees and contracts ("{}" = all theirs).
CREATE OR REPLACE FUNCTION processdecomptesnew(p_payees integer[], p_contracts integer[], p_force boolean,
                                               p_datemin date, p_datemax date)
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    PERFORM calculdecomptes(p_payees, p_contracts, p_force, p_datemin, p_datemax);
END
$body$;
