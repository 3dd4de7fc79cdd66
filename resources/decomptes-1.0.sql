-- Server code of the royalty statements. Loaded at start-up and whenever
-- the statement wizard reloads it, under the owner role.

SELECT pg_advisory_xact_lock(702350001);

-- Empties the work tables before a calculation run fills them again.
CREATE OR REPLACE FUNCTION preparedb()
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    TRUNCATE tmplistebenefs, tmpbenef, tmpctr, tmpven, tmpprojets, tmperrors RESTART IDENTITY;
END
$body$;
