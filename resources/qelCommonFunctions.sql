-- Shared server helpers of the Qel programs. Run at every start, inside the
-- start-up transaction: everything here can run again without effect.

-- Workstations starting together take turns; the lock ends with the transaction.
SELECT pg_advisory_xact_lock(702350001);

-- The extensions live in "main", which every session puts after the
-- program's schema on its search path, so that each program schema reaches
-- them. The program's own schema, named by the session value myvars.schema,
-- must exist before the scripts create anything in it. (Checked first rather
-- than IF NOT EXISTS, which would send a notice at every start.)
DO $body$
DECLARE
    programschema text := lower(coalesce(current_setting('myvars.schema', true), ''));
    wanted text;
BEGIN
    FOREACH wanted IN ARRAY ARRAY['main', programschema] LOOP
        IF wanted <> '' AND NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = wanted) THEN
            EXECUTE format('CREATE SCHEMA %I', wanted);
        END IF;
    END LOOP;
END
$body$;

-- The text without its non-ASCII characters (country texts are compared as
-- lower(onlyascii(unaccent(x)))).
CREATE OR REPLACE FUNCTION onlyascii(txt text)
RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $body$
    SELECT regexp_replace(txt, '[^\x01-\x7f]', '', 'g')
$body$;

-- A table of the program's schema given by name: exact name first (as
-- pg_tables and information_schema write it), then as SQL would read it.
CREATE OR REPLACE FUNCTION programtable(tablename text)
RETURNS regclass
LANGUAGE plpgsql STABLE
AS $body$
DECLARE
    tbl regclass;
BEGIN
    tbl := to_regclass(format('%I.%I', current_schema(), tablename));
    IF tbl IS NULL THEN
        BEGIN
            tbl := to_regclass(tablename);
        EXCEPTION WHEN invalid_name OR syntax_error THEN
            tbl := NULL;
        END;
    END IF;
    RETURN tbl;
END
$body$;

-- Moves the sequence behind each nextval() default of the table past the
-- highest value of its column. A sequence already further on stays where
-- it is (keys are never handed out twice); a table without such a default
-- is left alone.
CREATE OR REPLACE FUNCTION fixsequence(tablename text)
RETURNS void
LANGUAGE plpgsql
AS $body$
DECLARE
    tbl regclass := programtable(tablename);
    keycolumn name;
    seq regclass;
    maxkey bigint;
    nextkey bigint;
BEGIN
    IF tbl IS NULL THEN
        RAISE EXCEPTION 'fixsequence: table "%" not found', tablename;
    END IF;
    FOR keycolumn, seq IN
        SELECT a.attname, d.refobjid::regclass
        FROM pg_attrdef ad
        JOIN pg_attribute a ON a.attrelid = ad.adrelid AND a.attnum = ad.adnum
        JOIN pg_depend d ON d.classid = 'pg_attrdef'::regclass AND d.objid = ad.oid
                        AND d.refclassid = 'pg_class'::regclass
        JOIN pg_class s ON s.oid = d.refobjid AND s.relkind = 'S'
        WHERE ad.adrelid = tbl
          AND pg_get_expr(ad.adbin, ad.adrelid) LIKE 'nextval(%'
        ORDER BY a.attnum
    LOOP
        EXECUTE format('SELECT max(%I)::bigint FROM %s', keycolumn, tbl) INTO maxkey;
        EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %s', seq)
            INTO nextkey;
        IF maxkey IS NOT NULL AND maxkey >= nextkey THEN
            PERFORM setval(seq, maxkey, true);
        END IF;
    END LOOP;
END
$body$;

-- Adds a named constraint unless the table already has one of that name.
-- A foreign key or check is added without checking the existing rows
-- first, then validated when they allow it, so an old database with
-- orphans still starts (the main window offers to validate it later).
CREATE OR REPLACE FUNCTION ensureconstraint(tablename text, constraintname text, definition text)
RETURNS void
LANGUAGE plpgsql
AS $body$
DECLARE
    tbl regclass := programtable(tablename);
    deferrable_check boolean := definition ~* '^\s*(foreign\s+key|check)\M';
BEGIN
    IF tbl IS NULL THEN
        RAISE EXCEPTION 'ensureconstraint: table "%" not found', tablename;
    END IF;
    IF EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = tbl AND conname = constraintname) THEN
        RETURN;
    END IF;
    IF NOT deferrable_check THEN
        EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s', tbl, constraintname, definition);
        RETURN;
    END IF;
    EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s NOT VALID', tbl, constraintname, definition);
    BEGIN
        EXECUTE format('ALTER TABLE %s VALIDATE CONSTRAINT %I', tbl, constraintname);
    EXCEPTION WHEN foreign_key_violation OR check_violation THEN
        RAISE NOTICE 'constraint % of % left unvalidated: %', constraintname, tbl, SQLERRM;
    END;
END
$body$;
