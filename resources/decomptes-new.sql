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

CREATE OR REPLACE FUNCTION calculdecomptes(p_payees integer[], p_contracts integer[], p_force boolean,
                                           p_datemin date, p_datemax date)
RETURNS void
LANGUAGE plpgsql
AS $body$
DECLARE
    cfg record;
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
           coalesce(c.tauxgsdrm, 0) AS tauxgsdrm, coalesce(c.tauxpdetail, 0) AS tauxpdetail
    INTO cfg
    FROM (SELECT 1) one LEFT JOIN (SELECT * FROM config ORDER BY idconfig LIMIT 1) c ON true;
    PERFORM set_config('myvars.decomptesverbosity',
                       CASE WHEN cfg.silent THEN 'silent' WHEN cfg.noprogress THEN 'status' ELSE '' END, true);

    PERFORM decomptesphase('Préparation des tables');
    PERFORM decomptesreset();
    INSERT INTO tmpcalcul (idcalculation, forcedatedebut, datemin, datemax, payees, computed)
    VALUES (nullif(current_setting('myvars.idcalculation', true), '')::integer, p_force, p_datemin, p_datemax,
            (SELECT coalesce(array_agg(DISTINCT x ORDER BY x), '{}') FROM unnest(p_payees) x), now());

    -- The scratch tables go at commit; a second call in the same
    -- transaction drops them first.
    IF to_regclass('pg_temp._dc_scope') IS NOT NULL THEN
        DROP TABLE IF EXISTS _dc_scope, _dc_ctr, _dc_links, _dc_v, _dc_r, _dc_keys, _dc_chan, _dc_tiers, _dc_rp,
            _dc_t, _dc_ctrsum, _dc_share, _dc_b;
    END IF;

    ------------------------------------------------------------------
    -- Scope: the payees' active contracts, and each one's master when the
    -- payee is linked to it.
    ------------------------------------------------------------------
    PERFORM decomptesphase('Contrats');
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
           coalesce(c.tauxcotisationsdrmfr, 0)::numeric AS tauxsdrmfr,
           coalesce(c.tauxcotisationsdrmetr, 0)::numeric AS tauxsdrmetr,
           coalesce(c.nbmoisreintegrationreserves, 6) AS nbmois,
           c.datedebutreversements::date AS revdebut, c.datefinreversements::date AS revfin,
           coalesce(c.soldeanterieur, 0)::numeric AS soldeanterieur,
           coalesce((SELECT p.idpalier FROM paliers p WHERE p.idcontrat = c.idcontrat AND p.isdefault
                     ORDER BY p.idpalier LIMIT 1), -c.idcontrat) AS defaulttiers,
           EXISTS (SELECT 1 FROM canauxvente cv WHERE cv.idcontrat = c.idcontrat
                   AND (cv.tauxppdmini IS NOT NULL OR cv.tauxppdmaxi IS NOT NULL)) AS hasbands
    FROM contrats c
    WHERE c.idcontrat IN (SELECT idcontrat FROM _dc_scope);
    ALTER TABLE _dc_ctr ADD PRIMARY KEY (idcontrat);
    PERFORM decomptesnotice('maxctr: ' || (SELECT count(*) FROM _dc_ctr));
    PERFORM decomptesnotice('maxbenef: ' || (SELECT count(DISTINCT idbeneficiaire) FROM _dc_scope));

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

    ------------------------------------------------------------------
    -- Lines of the period, then one row per line and contract.
    ------------------------------------------------------------------
    PERFORM decomptesphase('Lecture des ventes');
    CREATE TEMP TABLE _dc_v ON COMMIT DROP AS
    SELECT v.idvente, v.datevente, coalesce(v.qte, 0) AS qte, coalesce(v.montant, 0)::numeric AS montant,
           coalesce(v.ppd, 0)::numeric AS ppd, v.idsupport, v.idtitre, v.iddistributeur, v.idpays,
           coalesce(v.isstream, false) AS isstream,
           coalesce(v.issynchro, false) OR coalesce(v.idtypedistributeur, d.idtypedistributeur) = 29 AS issynchro,
           v.tors, v.ratepaid::numeric AS ratepaid, v.drm, v.dateorigin,
           coalesce(v.idtypedistributeur, d.idtypedistributeur) AS idtype,
           coalesce(cr.rate, 1)::numeric AS fx,
           d.tauxagarder::numeric AS tauxagarder
    FROM ventes v
    LEFT JOIN distributeurs d ON d.iddistributeur = v.iddistributeur
    LEFT JOIN (SELECT DISTINCT ON (currency) currency, rate FROM currencyrates
               ORDER BY currency, idcurrencyrate) cr ON cr.currency = coalesce(v.currency, '')
    WHERE v.datevente BETWEEN (SELECT min(d0) FROM _dc_ctr) AND p_datemax
      AND (v.idsupport IS NOT NULL OR v.idtitre IS NOT NULL);

    -- Release rows: the release itself, or a box set's members with their
    -- weight; then one casting per release and contract (by hand first).
    CREATE TEMP TABLE _dc_r ON COMMIT DROP AS
    WITH releaselines AS (
        SELECT v.*, 0 AS member, v.idsupport AS idmember, 1::numeric AS part
        FROM _dc_v v
        JOIN supports s ON s.idsupport = v.idsupport
        WHERE coalesce(v.tors, '') <> 'T' AND NOT coalesce(s.iscoffret, false)
        UNION ALL
        SELECT v.*, m.idcoffretserial, m.idsupport,
               coalesce(m.coeffcoffret, 1)::numeric
               / nullif(sum(coalesce(m.coeffcoffret, 1)::numeric) OVER (PARTITION BY v.idvente), 0)
        FROM _dc_v v
        JOIN supports s ON s.idsupport = v.idsupport AND coalesce(s.iscoffret, false)
        JOIN coffrets m ON m.idcoffret = v.idsupport
                       AND (m.idtypedistributeur IS NULL OR m.idtypedistributeur = v.idtype)
        WHERE coalesce(v.tors, '') <> 'T'
    ),
    casting AS (
        SELECT DISTINCT ON (k.idcontrat, k.idsupport) k.idcontrat, k.idsupport, k.proratan, k.proratad
        FROM castings k
        WHERE k.idcontrat IN (SELECT idcontrat FROM _dc_ctr)
        ORDER BY k.idcontrat, k.idsupport, (coalesce(k.nbtitres, 0) > 0), k.idcasting
    ),
    titlelink AS (
        SELECT DISTINCT ON (t.idcontrat, t.idtitre) t.idcontrat, t.idtitre, t.ratio
        FROM titrecontrat t
        WHERE t.idcontrat IN (SELECT idcontrat FROM _dc_ctr)
        ORDER BY t.idcontrat, t.idtitre, t.idtitrecontrat
    )
    SELECT l.idvente, l.member, k.idcontrat, l.idmember AS idsupport, NULL::integer AS idtitre,
           CASE WHEN l.isstream THEN 'S' ELSE 'R' END AS kind, l.issynchro,
           l.datevente, l.qte, l.montant * l.part AS montant, l.ppd * l.part AS ppd,
           l.ppd * l.part * l.fx AS u, l.ratepaid, l.fx, l.tauxagarder,
           l.iddistributeur, l.idtype, l.idpays, l.drm, l.dateorigin, s.idprojet,
           s.idtypesupport, coalesce(ts.supportcourt, false) AS supportcourt, coalesce(s.iscompil, false) AS iscompil,
           s.idcatprix,
           coalesce(nullif(k.proratan, 0), 100)::numeric AS proratan,
           coalesce(nullif(k.proratad, 0), 100)::numeric AS proratad
    FROM releaselines l
    JOIN casting k ON k.idsupport = l.idmember
    JOIN _dc_ctr c ON c.idcontrat = k.idcontrat
    JOIN supports s ON s.idsupport = l.idmember
    LEFT JOIN typessupports ts ON ts.idtypesupport = s.idtypesupport
    WHERE l.datevente BETWEEN c.d0 AND c.d1
      AND (c.revdebut IS NULL OR l.datevente >= c.revdebut) AND (c.revfin IS NULL OR l.datevente <= c.revfin)
    UNION ALL
    SELECT v.idvente, 0, t.idcontrat, NULL, v.idtitre,
           CASE WHEN v.isstream THEN 'S' ELSE 'T' END, v.issynchro,
           v.datevente, v.qte, v.montant, v.ppd, v.ppd * v.fx, v.ratepaid, v.fx, v.tauxagarder,
           v.iddistributeur, v.idtype, v.idpays, v.drm, v.dateorigin, ti.idprojet,
           NULL, false, false, NULL,
           coalesce(nullif(t.ratio, 0), 100)::numeric, 100::numeric
    FROM _dc_v v
    JOIN titlelink t ON t.idtitre = v.idtitre
    JOIN _dc_ctr c ON c.idcontrat = t.idcontrat
    JOIN titres ti ON ti.idtitre = v.idtitre
    WHERE v.idtitre IS NOT NULL AND (coalesce(v.tors, '') = 'T' OR v.idsupport IS NULL)
      AND v.datevente BETWEEN c.d0 AND c.d1
      AND (c.revdebut IS NULL OR v.datevente >= c.revdebut) AND (c.revfin IS NULL OR v.datevente <= c.revfin);
    ALTER TABLE _dc_r ADD COLUMN rp numeric;
    UPDATE _dc_r r SET rp = coalesce(r.ratepaid, 100 * r.montant / nullif(r.u * r.qte, 0))
    FROM _dc_ctr c WHERE c.idcontrat = r.idcontrat AND c.hasbands;
    PERFORM decomptesnotice('maxventes: ' || (SELECT count(*) FROM _dc_r));

    -- Lines dated before the period but entered after the last closing are
    -- not taken: say so, so that a forced period can take them.
    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT NULL, c.idcontrat, 'CTR',
           left(format('Contrat %s : %s ventes (%s) antérieures à la période saisies après la dernière clôture ne sont pas comptées',
                       coalesce(c.numero, c.idcontrat::text), count(*), sum(v.montant)), 200)
    FROM (
        WITH late AS (
            SELECT v.idvente, v.idsupport, v.idtitre, v.tors, v.montant, v.datevente, v.date_saisie
            FROM ventes v
            WHERE NOT p_force
              AND v.date_saisie >= (SELECT min(datedernierecloture) + 1 FROM _dc_ctr)
              AND v.datevente < (SELECT max(d0) FROM _dc_ctr)
        )
        SELECT k.idcontrat, l.* FROM late l JOIN castings k ON k.idsupport = l.idsupport
        WHERE coalesce(l.tors, '') <> 'T'
        UNION
        SELECT t.idcontrat, l.* FROM late l JOIN titrecontrat t ON t.idtitre = l.idtitre
        WHERE coalesce(l.tors, '') = 'T' OR l.idsupport IS NULL
    ) v
    JOIN _dc_ctr c ON c.idcontrat = v.idcontrat
    WHERE v.datevente < c.d0 AND v.date_saisie >= c.datedernierecloture + 1
    GROUP BY c.idcontrat, c.numero
    ORDER BY c.idcontrat;

    ------------------------------------------------------------------
    -- Channels: the best-scoring match, chosen once per distinct key.
    ------------------------------------------------------------------
    PERFORM decomptesphase('Canaux de vente');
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
    SELECT * FROM ranked WHERE rk = 1;

    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT NULL, c.idcontrat, 'CTR',
           left(format('Contrat %s : plusieurs canaux de vente conviennent également, le canal %s est pris',
                       coalesce(c.numero, c.idcontrat::text), string_agg(DISTINCT ch.idcanalvente::text, ', ')), 200)
    FROM _dc_chan ch JOIN _dc_ctr c USING (idcontrat)
    WHERE ch.ties > 1
    GROUP BY c.idcontrat, c.numero
    ORDER BY c.idcontrat;

    -- Tier tables: one row per tier with its bounds (lo, hi] and its rate;
    -- a table key below 0 stands for the contract's own tier columns.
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
    )
    SELECT s.tkey, g.n,
           CASE WHEN g.n = 1 THEN 0 ELSE s.q[g.n - 1] END AS lo,
           CASE WHEN g.n = 10 THEN NULL ELSE s.q[g.n] END AS hi,
           coalesce(s.r[g.n], 100) AS rate
    FROM src s
    CROSS JOIN generate_series(1, 10) g(n)
    WHERE g.n = 1 OR (SELECT bool_and(s.q[i] IS NOT NULL) FROM generate_series(1, g.n - 1) i);
    CREATE INDEX ON _dc_tiers (tkey, n);

    ------------------------------------------------------------------
    -- Prices, rates and the tier walk.
    ------------------------------------------------------------------
    PERFORM decomptesphase('Prix et paliers');
    CREATE TEMP TABLE _dc_rp ON COMMIT DROP AS
    SELECT r.*, ch.idcanalvente, cv.idbaseprix, cv.libelle AS libellecanal,
           coalesce(cv.coeff, 100)::numeric AS chcoeff,
           CASE WHEN r.issynchro AND c.qpsynchro IS NOT NULL THEN c.qpsynchro
                WHEN ch.idcanalvente IS NULL THEN 0
                WHEN coalesce(cv.idbaseprix, 0) = 4 THEN 100
                WHEN coalesce(cv.coeffdenominateur, 0) <> 0 THEN cv.coeff::numeric / cv.coeffdenominateur::numeric * 100
                ELSE coalesce(cv.coeff, 100)::numeric END AS factor,
           coalesce(cv.gererreserves, false) AS gererreserves,
           coalesce(cv.beneficierpaliers, true) AS beneficierpaliers,
           coalesce(cv.franchirpaliers, true) AS franchirpaliers,
           coalesce(cv.idpalier, c.defaulttiers) AS tkey,
           coalesce(cv.baseredevance, 100)::numeric AS chbase,
           (r.issynchro AND c.qpsynchro IS NOT NULL) AS synchroqp,
           coalesce(pr.gererpaliers, false) AS gererpaliers,
           coalesce(td.ignorequantities, false) AS ignorequantities,
           CASE WHEN r.kind = 'S' THEN c.equivstream
                WHEN r.kind = 'T' THEN c.equivtitre
                WHEN eq.idcontrat IS NULL THEN 1
                ELSE coalesce(eq.coeff, 0) END AS equivalence
    FROM _dc_r r
    JOIN _dc_ctr c ON c.idcontrat = r.idcontrat
    LEFT JOIN _dc_chan ch ON NOT (r.issynchro AND c.qpsynchro IS NOT NULL)
                         AND ch.idcontrat = r.idcontrat AND ch.iddistributeur IS NOT DISTINCT FROM r.iddistributeur
                         AND ch.idtype IS NOT DISTINCT FROM r.idtype AND ch.idpays IS NOT DISTINCT FROM r.idpays
                         AND ch.kind = r.kind AND ch.sgn = CASE WHEN r.qte < 0 THEN -1 ELSE 1 END
                         AND ch.rp IS NOT DISTINCT FROM r.rp
    LEFT JOIN canauxvente cv ON cv.idcanalvente = ch.idcanalvente
    LEFT JOIN projets pr ON pr.idprojet = r.idprojet
    LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = r.idtype
    LEFT JOIN (SELECT DISTINCT ON (e.idcontrat, e.idtypesupport) e.idcontrat, e.idtypesupport, e.coeff::numeric AS coeff
               FROM equivalences e
               ORDER BY e.idcontrat, e.idtypesupport, e.idequivalence) eq
           ON eq.idcontrat = r.idcontrat AND eq.idtypesupport = r.idtypesupport;

    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT NULL, c.idcontrat, 'CTR',
           left(format('Contrat %s : %s lignes de ventes (%s) sans canal de vente, comptées 0',
                       coalesce(c.numero, c.idcontrat::text), count(*), sum(r.montant)), 200)
    FROM _dc_rp r JOIN _dc_ctr c USING (idcontrat)
    WHERE r.idcanalvente IS NULL AND NOT r.synchroqp
    GROUP BY c.idcontrat, c.numero
    ORDER BY c.idcontrat;

    ALTER TABLE _dc_rp ADD COLUMN qteeqtoadd numeric;
    UPDATE _dc_rp SET qteeqtoadd =
        CASE WHEN synchroqp OR ignorequantities OR NOT franchirpaliers THEN 0 ELSE qte * equivalence END;

    -- The counter of each (contract, project) starts at the quantity of its
    -- latest closing before the period and walks the lines in date order.
    CREATE TEMP TABLE _dc_t ON COMMIT DROP AS
    WITH start AS (
        SELECT DISTINCT ON (vp.idprojet, vp.idcontrat) vp.idprojet, vp.idcontrat, coalesce(vp.qte, 0)::numeric AS qte
        FROM ventesprojets vp
        JOIN _dc_ctr c ON c.idcontrat = vp.idcontrat
        WHERE vp.datecloture < c.d0
        ORDER BY vp.idprojet, vp.idcontrat, vp.datecloture DESC, vp.idvp DESC
    ),
    walk AS (
        SELECT r.*, coalesce(s.qte, 0) AS totalventes,
               coalesce(s.qte, 0) + sum(r.qteeqtoadd) OVER (PARTITION BY r.idcontrat, r.idprojet
                                                            ORDER BY r.datevente, r.idvente, r.member
                                                            ROWS UNBOUNDED PRECEDING) AS after
        FROM _dc_rp r
        LEFT JOIN start s ON s.idprojet = r.idprojet AND s.idcontrat = r.idcontrat
    )
    SELECT w.*, w.after - w.qteeqtoadd AS before,
           w.idprojet IS NOT NULL AND w.gererpaliers AND NOT w.synchroqp AS escalates
    FROM walk w;

    -- One row per tier reached: a sale crossing a limit is split.
    CREATE TEMP TABLE _dc_b ON COMMIT DROP AS
    WITH tiered AS (
        -- Counting sales of escalating rows on a channel with the tier benefit.
        SELECT t.*, tr.n AS numpalier, tr.rate AS tierrate,
               (least(t.after, coalesce(tr.hi, t.after)) - greatest(t.before, tr.lo)) AS overlap,
               least(t.after, coalesce(tr.hi, t.after)) AS cumul
        FROM _dc_t t
        JOIN _dc_tiers tr ON tr.tkey = t.tkey
        WHERE t.escalates AND t.beneficierpaliers AND t.qteeqtoadd > 0
          AND least(t.after, coalesce(tr.hi, t.after)) > greatest(t.before, tr.lo)
        UNION ALL
        -- Everything else stays whole: escalating rows take the tier of the
        -- counter before them, the others the first tier.
        SELECT t.*, coalesce(tr.n, 1), coalesce(tr.rate, 100), t.qteeqtoadd, t.after
        FROM _dc_t t
        LEFT JOIN LATERAL (
            SELECT x.n, x.rate FROM _dc_tiers x
            WHERE x.tkey = t.tkey
              AND (CASE WHEN t.escalates AND t.beneficierpaliers
                        THEN (x.lo < t.before OR x.n = 1) AND (x.hi IS NULL OR t.before <= x.hi)
                        ELSE x.n = 1 END)
            ORDER BY x.n DESC LIMIT 1
        ) tr ON NOT t.synchroqp
        WHERE NOT (t.escalates AND t.beneficierpaliers AND t.qteeqtoadd > 0)
    ),
    parts AS (
        SELECT x.*,
               count(*) OVER w AS nparts,
               row_number() OVER (w ORDER BY x.numpalier) AS part,
               CASE WHEN x.qteeqtoadd = 0 THEN 1 ELSE x.overlap / x.qteeqtoadd END AS frac
        FROM tiered x
        WINDOW w AS (PARTITION BY x.idvente, x.member, x.idcontrat)
    ),
    units AS (
        SELECT p.*,
               CASE WHEN p.part < p.nparts THEN round(p.qte * p.frac)::integer END AS q0
        FROM parts p
    ),
    units2 AS (
        SELECT u.*,
               coalesce(u.q0, u.qte - coalesce(sum(u.q0) OVER (PARTITION BY u.idvente, u.member, u.idcontrat), 0))::integer AS qrow
        FROM units u
    ),
    amounts AS (
        SELECT u.*,
               CASE WHEN u.nparts = 1 THEN u.montant
                    WHEN u.part < u.nparts THEN roundhalfeven(u.montant * u.qrow / nullif(u.qte, 0), 4)
                    ELSE NULL END AS m0
        FROM units2 u
    )
    SELECT a.*,
           coalesce(a.m0, a.montant - coalesce(sum(a.m0) OVER (PARTITION BY a.idvente, a.member, a.idcontrat), 0)) AS mrow
    FROM amounts a;

    ALTER TABLE _dc_b ADD COLUMN base numeric, ADD COLUMN prix numeric, ADD COLUMN taux numeric,
        ADD COLUMN abat numeric, ADD COLUMN eff numeric, ADD COLUMN prorata numeric,
        ADD COLUMN brut numeric, ADD COLUMN brutad numeric, ADD COLUMN retours numeric,
        ADD COLUMN supprice boolean, ADD COLUMN prixu numeric;
    UPDATE _dc_b b SET
        base = CASE WHEN b.synchroqp THEN b.mrow
                    WHEN b.idcanalvente IS NULL THEN 0
                    ELSE (CASE coalesce(b.idbaseprix, 0)
                              WHEN 1 THEN b.u * cfg.tauxgsdrm * b.qrow
                              WHEN 2 THEN b.mrow
                              WHEN 3 THEN b.u * cfg.tauxpdetail * b.qrow
                              WHEN 4 THEN b.chcoeff * b.qrow
                              WHEN 5 THEN CASE WHEN coalesce(b.tauxagarder, 0) <> 0
                                               THEN b.mrow * 100 / b.tauxagarder ELSE b.mrow END
                              WHEN 6 THEN coalesce((SELECT cp.prix::numeric FROM categoriesprix cp
                                                    WHERE cp.idcatprix = b.idcatprix), 0) * b.qrow
                              WHEN 8 THEN CASE WHEN b.ratepaid IS NOT NULL THEN b.u * b.ratepaid / 100 * b.qrow
                                               ELSE b.mrow END
                              ELSE b.u * b.qrow END)
                         * c.baseredevance / 100 * b.chbase / 100 END,
        prixu = CASE WHEN coalesce(b.idbaseprix, 0) = 6 THEN (SELECT cp.prix::numeric FROM categoriesprix cp
                                                              WHERE cp.idcatprix = b.idcatprix)
                     ELSE b.u END,
        taux = CASE WHEN b.synchroqp THEN b.factor ELSE b.factor * b.tierrate / 100 END,
        supprice = coalesce(b.idbaseprix, 0) = 6
                   AND NOT EXISTS (SELECT 1 FROM categoriesprix cp WHERE cp.idcatprix = b.idcatprix),
        abat = CASE WHEN b.synchroqp THEN 1
                    ELSE (1 - CASE WHEN b.supportcourt THEN c.abatsupcourts ELSE 0 END / 100)
                         * (1 - CASE WHEN b.iscompil THEN c.abatcompil ELSE 0 END / 100)
                         * (1 - coalesce((SELECT max(lc.abattement)::numeric
                                          FROM lienscontratscategories lc
                                          JOIN lienssupportscategories ls ON ls.idcategoriesupport = lc.idcategoriesupport
                                          WHERE lc.idcontrat = b.idcontrat AND ls.idsupport = b.idsupport
                                            AND (lc.idtypedistributeur IS NULL OR lc.idtypedistributeur = b.idtype)),
                                         0) / 100) END,
        prorata = b.proratan / b.proratad
    FROM _dc_ctr c
    WHERE c.idcontrat = b.idcontrat;

    INSERT INTO tmperrors (idvente, idcontrat, typ, msg)
    SELECT DISTINCT b.idsupport, b.idcontrat, 'SUP',
           left(format('Support %s : pas de catégorie de prix, compté 0', b.idsupport), 200)
    FROM _dc_b b WHERE b.supprice;

    UPDATE _dc_b b SET prix = CASE WHEN coalesce(b.idbaseprix, 0) = 4 THEN b.chcoeff ELSE b.prixu END;
    UPDATE _dc_b b SET
        eff = CASE WHEN c.tauxmini > 0 AND NOT b.synchroqp THEN greatest(b.taux * b.abat, c.tauxmini)
                   ELSE b.taux * b.abat END
    FROM _dc_ctr c WHERE c.idcontrat = b.idcontrat;
    UPDATE _dc_b b SET
        brut = roundhalfeven(b.base * b.taux / 100 * b.prorata, 4),
        brutad = roundhalfeven(b.base * b.eff / 100 * b.prorata, 4);
    UPDATE _dc_b b SET
        retours = CASE WHEN b.gererreserves AND NOT b.synchroqp AND b.kind = 'R' AND b.qrow > 0 AND b.brutad > 0
                       THEN roundhalfeven(b.brutad * CASE WHEN b.supportcourt THEN c.pctretourssupcourts
                                                           ELSE c.pctretours END / 100, 4)
                       ELSE 0 END
    FROM _dc_ctr c WHERE c.idcontrat = b.idcontrat;
    PERFORM decomptesnotice('progressvente: ' || (SELECT count(*) FROM _dc_r));

    ------------------------------------------------------------------
    -- Statement lines.
    ------------------------------------------------------------------
    PERFORM decomptesphase('Lignes des décomptes');
    INSERT INTO tmpven (id, idcontrat, idprojet, iddistributeur, idtypedistributeur, baseprix, qte, qteaj,
                        qteinitiale, numpalier, cumulventes, uniqueobjectid, provenance, typedistrib, refsupport,
                        typesupport, nomsupport, pays, libellecanal, prorata, titles, debug, taux, montant, brutad,
                        retours, prixu, prix, ajustsup, brut, coeff, equivalence, proratan, proratad, drm,
                        qteeqtoadd, isstream, issynchro, pubindicator, supportcourt, qteiszero, datevente,
                        dateorigin, poidspays)
    SELECT b.idvente, b.idcontrat, b.idprojet, b.iddistributeur, b.idtype, b.idbaseprix, b.qrow,
           round(b.overlap)::integer, b.qte, b.numpalier, round(b.cumul)::integer,
           CASE WHEN b.idsupport IS NOT NULL THEN 'S' || b.idsupport ELSE 'T' || b.idtitre END || '-C' || b.idcontrat,
           left(d.nom, 200), left(td.libelle, 30), left(s.ref, 80), left(ts.nom, 20),
           left(coalesce(s.nom, ti.nom), 200), left(p.code2l, 10), left(b.libellecanal, 100),
           left(trim_scale(b.proratan) || '/' || trim_scale(b.proratad), 20),
           CASE WHEN b.idsupport IS NOT NULL AND (coalesce(s.forcer_listetitres_decomptes, false) OR b.proratan < b.proratad)
                THEN left((SELECT string_agg(t2.nom, ', ' ORDER BY ts2.idtitresupport)
                           FROM titresupport ts2 JOIN titres t2 ON t2.idtitre = ts2.idtitre
                           JOIN titrecontrat tc ON tc.idtitre = ts2.idtitre AND tc.idcontrat = b.idcontrat
                           WHERE ts2.idsupport = b.idsupport), 200) END,
           format('canal %s, base %s, palier %s, taux %s', coalesce(b.idcanalvente::text, '-'),
                  coalesce(b.idbaseprix, 0), b.numpalier, trim_scale(round(b.eff, 6))),
           b.taux::double precision, b.mrow::double precision, b.brutad::double precision,
           b.retours::double precision, b.prixu::double precision, b.prix::double precision,
           CASE WHEN b.taux = 0 THEN 0 ELSE 100 * (1 - b.eff / b.taux) END::double precision,
           b.brut::double precision, b.chcoeff::double precision, b.equivalence::double precision,
           b.proratan::double precision, b.proratad::double precision, b.drm,
           b.overlap::double precision, b.kind = 'S', b.issynchro, false, b.supportcourt, b.ignorequantities,
           b.datevente, b.dateorigin, p.highlightweight
    FROM _dc_b b
    LEFT JOIN supports s ON s.idsupport = b.idsupport
    LEFT JOIN typessupports ts ON ts.idtypesupport = s.idtypesupport
    LEFT JOIN titres ti ON ti.idtitre = b.idtitre
    LEFT JOIN distributeurs d ON d.iddistributeur = b.iddistributeur
    LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = b.idtype
    LEFT JOIN pays p ON p.idpays = b.idpays
    ORDER BY b.idcontrat, b.datevente, b.idvente, b.member, b.numpalier;

    ------------------------------------------------------------------
    -- Contract totals: reserves, release of an old provision, SDRM.
    ------------------------------------------------------------------
    PERFORM decomptesphase('Totaux des contrats');
    CREATE TEMP TABLE _dc_ctrsum ON COMMIT DROP AS
    WITH sales AS (
        SELECT b.idcontrat, sum(b.brutad) AS brut, sum(b.retours) AS retours
        FROM _dc_b b GROUP BY b.idcontrat
    ),
    sdrmobj AS (
        SELECT b.idcontrat,
               'S' || b.idsupport || '-C' || b.idcontrat AS uid,
               sum(CASE WHEN NOT coalesce(p.isfrench, false) THEN 0
                        WHEN coalesce(b.prixu, 0) <> 0 THEN b.prixu * b.qrow ELSE b.mrow END) AS fr,
               sum(CASE WHEN coalesce(p.isfrench, false) THEN 0
                        WHEN coalesce(b.prixu, 0) <> 0 THEN b.prixu * b.qrow ELSE b.mrow END) AS etr
        FROM _dc_b b
        JOIN typesdistributeurs td ON td.idtypedistributeur = b.idtype AND coalesce(td.isphysical, false)
        LEFT JOIN pays p ON p.idpays = b.idpays
        WHERE b.idsupport IS NOT NULL AND b.kind = 'R'
        GROUP BY b.idcontrat, b.idsupport
    ),
    sdrm AS (
        SELECT o.idcontrat,
               roundhalfeven(sum(greatest(0, coalesce(o.fr, 0)) * c.tauxsdrmfr / 100
                                 + greatest(0, coalesce(o.etr, 0)) * c.tauxsdrmetr / 100), 4) AS totalsdrm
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
    )
    SELECT c.idcontrat, coalesce(s.brut, 0) AS brut, coalesce(s.retours, 0) AS retours,
           coalesce(r.montant, 0) AS ppr, r.idprov, coalesce(d.totalsdrm, 0) AS totalsdrm,
           coalesce(s.brut, 0) - coalesce(s.retours, 0) + coalesce(r.montant, 0) - coalesce(d.totalsdrm, 0) AS droits
    FROM _dc_ctr c
    LEFT JOIN sales s USING (idcontrat)
    LEFT JOIN sdrm d USING (idcontrat)
    LEFT JOIN released r USING (idcontrat);
    PERFORM decomptesnotice('progressctr: ' || (SELECT count(*) FROM _dc_ctr));

    ------------------------------------------------------------------
    -- Shares and balances of every linked payee, to the cent.
    ------------------------------------------------------------------
    PERFORM decomptesphase('Soldes des bénéficiaires');
    CREATE TEMP TABLE _dc_share ON COMMIT DROP AS
    WITH bylink AS (
        SELECT s.idcontrat,
               largestremainder(array_agg(s.droits * l.share ORDER BY l.idliencontratbenef),
                                arrondis(s.droits * sum(l.share))) AS shares,
               largestremainder(array_agg(c.soldeanterieur * l.share ORDER BY l.idliencontratbenef),
                                arrondis(c.soldeanterieur * sum(l.share))) AS opening,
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

    INSERT INTO tmpbenef (idbeneficiaire, idcontrat, idsoc, idartist, numctr, nombenef, lettrage, partn, partd,
                          droits, soldepre, solde, nsolde, mvts, retenuesource, brut, res, ret, sdrm, benefshare)
    WITH rows AS (
        SELECT sc.idbeneficiaire, sc.idcontrat, c.idsociete, be.idad, be.nom AS nombenef,
               be.prelevementsource, c.numero, c.idcontratparent,
               (SELECT l.proratan FROM _dc_links l WHERE l.idcontrat = sc.idcontrat
                AND l.idbeneficiaire = sc.idbeneficiaire ORDER BY l.idliencontratbenef LIMIT 1) AS partn,
               (SELECT l.proratad FROM _dc_links l WHERE l.idcontrat = sc.idcontrat
                AND l.idbeneficiaire = sc.idbeneficiaire ORDER BY l.idliencontratbenef LIMIT 1) AS partd,
               CASE WHEN coalesce(trim(c.lettrage), '') IN ('', '*') THEN '*' || c.idcontrat
                    ELSE c.lettrage END AS ownletter,
               cs.brut, cs.retours, cs.ppr, cs.totalsdrm, cs.droits,
               coalesce(sh.benefshare, 0) AS benefshare,
               coalesce(bc.solde, sh.opening, 0) AS soldepre,
               coalesce((SELECT sum(m.montant)::numeric FROM mvtsfin m
                         WHERE m.idbeneficiaire = sc.idbeneficiaire AND m.idcontrat = sc.idcontrat
                           AND NOT coalesce(m.isnet, false) AND m.dateetat BETWEEN c.d0 AND c.d1), 0) AS mvts
        FROM _dc_scope sc
        JOIN _dc_ctr c ON c.idcontrat = sc.idcontrat
        JOIN _dc_ctrsum cs ON cs.idcontrat = sc.idcontrat
        LEFT JOIN beneficiaires be ON be.idbeneficiaire = sc.idbeneficiaire
        LEFT JOIN _dc_share sh ON sh.idcontrat = sc.idcontrat AND sh.idbeneficiaire = sc.idbeneficiaire
        LEFT JOIN LATERAL (
            SELECT sum(x.solde)::numeric AS solde
            FROM benefcontrats x
            WHERE x.idbeneficiaire = sc.idbeneficiaire AND x.idcontrat = sc.idcontrat
              AND coalesce(x.datecloture, date '1999-12-31') = (
                  SELECT max(coalesce(y.datecloture, date '1999-12-31')) FROM benefcontrats y
                  WHERE y.idbeneficiaire = sc.idbeneficiaire AND y.idcontrat = sc.idcontrat
                    AND coalesce(y.datecloture, date '1999-12-31') < c.d0)
        ) bc ON true
    ),
    lettered AS (
        SELECT r.*,
               CASE WHEN r.idcontratparent IS NOT NULL AND m.idcontrat IS NOT NULL THEN m.ownletter
                    ELSE r.ownletter END AS lettrage,
               arrondis(r.soldepre + r.benefshare + r.mvts) AS solde
        FROM rows r
        LEFT JOIN rows m ON m.idbeneficiaire = r.idbeneficiaire AND m.idcontrat = r.idcontratparent
    ),
    groups AS (
        SELECT g.idbeneficiaire, g.idsociete, g.lettrage,
               sum(g.solde) AS total,
               sum(g.solde) FILTER (WHERE g.solde > 0) AS pos,
               sum(g.solde) FILTER (WHERE g.solde < 0) AS neg
        FROM lettered g
        GROUP BY g.idbeneficiaire, g.idsociete, g.lettrage
    ),
    netted AS (
        SELECT x.idbeneficiaire, x.idsociete, x.lettrage, u.idcontrat, u.nsolde
        FROM (
            SELECT l.idbeneficiaire, l.idsociete, l.lettrage,
                   array_agg(l.idcontrat ORDER BY l.numero, l.idcontrat) AS ids,
                   largestremainder(
                       array_agg(CASE WHEN g.total >= 0 THEN CASE WHEN l.solde > 0 THEN l.solde * g.total / g.pos ELSE 0 END
                                      ELSE CASE WHEN l.solde < 0 THEN l.solde * g.total / g.neg ELSE 0 END END
                                 ORDER BY l.numero, l.idcontrat),
                       g.total) AS nsoldes
            FROM lettered l
            JOIN groups g ON g.idbeneficiaire = l.idbeneficiaire AND g.idsociete IS NOT DISTINCT FROM l.idsociete
                         AND g.lettrage = l.lettrage
            GROUP BY l.idbeneficiaire, l.idsociete, l.lettrage, g.total, g.pos, g.neg
        ) x
        CROSS JOIN LATERAL unnest(x.ids, x.nsoldes) AS u(idcontrat, nsolde)
    )
    SELECT l.idbeneficiaire, l.idcontrat, l.idsociete, l.idad, left(l.numero, 40), l.nombenef, l.lettrage,
           l.partn, l.partd, l.droits, l.soldepre, l.solde, n.nsolde, l.mvts, l.prelevementsource,
           l.brut, l.ppr, l.retours, l.totalsdrm, l.benefshare
    FROM lettered l
    JOIN netted n ON n.idbeneficiaire = l.idbeneficiaire AND n.idcontrat = l.idcontrat
    ORDER BY l.idbeneficiaire, l.idcontrat;

    INSERT INTO tmpctr (idcontrat, idsociete, idprovision, lettrage, nom, memocontrat, brut, baseredevance,
                        nouveausolde, ppr, retours, soldeanterieur, pctretours, pctretourssupcourts, tauxsdrmfr,
                        tauxsdrmetr, totalsdrm, datedernierecloture, datedebutdecompte)
    SELECT c.idcontrat, c.idsociete, s.idprov, left(c.lettrage, 1), left(c.numero, 100), c.memocontrat, s.brut,
           c.baseredevance,
           arrondis((SELECT coalesce(sum(b.solde), 0) FROM tmpbenef b WHERE b.idcontrat = c.idcontrat)::numeric),
           s.ppr, s.retours,
           arrondis((SELECT coalesce(sum(b.soldepre), 0) FROM tmpbenef b WHERE b.idcontrat = c.idcontrat)::numeric),
           c.pctretours, c.pctretourssupcourts, c.tauxsdrmfr, c.tauxsdrmetr, s.totalsdrm,
           c.datedernierecloture, c.d0
    FROM _dc_ctr c
    JOIN _dc_ctrsum s USING (idcontrat)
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

    INSERT INTO tmpprojets (id, idcontrat, nom, interprete, totalventes, titles)
    SELECT DISTINCT ON (t.idcontrat, t.idprojet) t.idprojet, t.idcontrat,
           coalesce(pr.nom, '(sans projet)'), pr.interprete, t.totalventes, NULL::text
    FROM _dc_t t
    LEFT JOIN projets pr ON pr.idprojet = t.idprojet
    ORDER BY t.idcontrat, t.idprojet;

    PERFORM decomptesnotice('maxprj: ' || (SELECT count(*) FROM tmpprojets));
    PERFORM decomptesnotice('progressprj: ' || (SELECT count(*) FROM tmpprojets));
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
