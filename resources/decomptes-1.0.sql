-- Server code of the royalty statements. Loaded at start-up and whenever
-- the statement wizard reloads it, under the owner role.

SELECT pg_advisory_xact_lock(702350001);

-- Takes the run lock and empties the work tables before the program lists
-- the payees of an old-engine run in tmplistebenefs. The program runs this,
-- its inserts and processdecomptes() in one transaction, so that a failed
-- run leaves the previous results in place.
CREATE OR REPLACE FUNCTION preparedb()
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    PERFORM decompteslock();
    PERFORM decomptesreset();
END
$body$;

-- Computes the statements of the payees listed in tmplistebenefs.
CREATE OR REPLACE FUNCTION processdecomptes(p_force boolean, p_datemin date, p_datemax date)
RETURNS void
LANGUAGE plpgsql
AS $body$
DECLARE
    payees integer[];
BEGIN
    SELECT coalesce(array_agg(DISTINCT idbeneficiaire ORDER BY idbeneficiaire), '{}') INTO payees
    FROM tmplistebenefs
    WHERE idbeneficiaire IS NOT NULL;
    PERFORM calculdecomptes(payees, '{}', p_force, p_datemin, p_datemax);
END
$body$;
