-- Audit trail: who changed what, and when. Run at every start inside the
-- start-up transaction, followed by addaudittrailsupport() and one
-- audit.audit_table(name) per table of the program's schema not yet listed
-- in audit.tableslist.

SELECT pg_advisory_xact_lock(702350001);

DO $body$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'audit') THEN
        CREATE SCHEMA audit;
    END IF;
END
$body$;

-- True while the session asked for no audit (myvars.skipaudit = 'TRUE', set
-- around bulk rebuilds); an unset value means audit.
CREATE OR REPLACE FUNCTION audit.skipping()
RETURNS boolean
LANGUAGE sql STABLE
AS $body$
    SELECT coalesce(upper(current_setting('myvars.skipaudit', true)), '') = 'TRUE'
$body$;

-- Who is acting, for the log rows of one statement: the login user, the
-- role the session acts as (SET ROLE; current_user would name the owner of
-- these SECURITY DEFINER functions), the transaction and the program.
CREATE OR REPLACE FUNCTION audit.actor(OUT login_user text, OUT role_name text, OUT transaction_id bigint,
                                       OUT application_name text)
LANGUAGE sql STABLE
AS $body$
    SELECT session_user::text,
           CASE WHEN current_setting('role') = 'none' THEN session_user::text ELSE current_setting('role') END,
           txid_current(),
           current_setting('application_name', true)
$body$;

-- One logged_actions row per statement and table, its rows in logged_rows:
-- details repeated on every row would double the cost of a million-line
-- import. Rows are kept in their text form ('(v1,v2,...)'), a fraction of the
-- cost of JSON; (new_row::ventes).* reads one back while the table keeps its
-- columns. A statement that changed no row leaves nothing. The functions run
-- as their owner so that every user's changes reach the log.
CREATE OR REPLACE FUNCTION audit.log_action(actionid bigint, tbl_schema text, tbl_name text, act char)
RETURNS void
LANGUAGE plpgsql
AS $body$
BEGIN
    INSERT INTO audit.logged_actions (idaction, schema_name, table_name, action, login_user, role_name,
                                      transaction_id, application_name)
    SELECT actionid, tbl_schema, tbl_name, act, a.login_user, a.role_name, a.transaction_id, a.application_name
    FROM audit.actor() a;
END
$body$;

-- The rows of a statement come in its transition tables: "changedrows" for
-- an insert (new rows) or a delete (old rows), "oldrows" and "newrows" for an
-- update, whose old and new rows are paired by the table's primary key and
-- dropped when unchanged (the matching rewrites millions of sales lines,
-- many of them to what they were). A table without a primary key logs the
-- old and the new rows of an update side by side.
--
-- The columns named in the trigger's arguments are logged empty (NULL): the
-- mail queue's message texts and attachments would otherwise be copied at
-- every attempt.
CREATE OR REPLACE FUNCTION audit.log_changes()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
DECLARE
    actionid bigint;
    logged bigint;
    keycolumns text;
    leftout jsonb;
    rowtext text := 'r::text';
BEGIN
    IF audit.skipping() THEN
        RETURN NULL;
    END IF;
    actionid := nextval('audit.logged_actions_idaction_seq');
    IF TG_NARGS > 0 THEN
        SELECT jsonb_object_agg(c, NULL) INTO leftout FROM unnest(TG_ARGV) AS c;
        rowtext := 'jsonb_populate_record(r, $2)::text';
    END IF;
    IF TG_OP = 'INSERT' AND leftout IS NULL THEN
        INSERT INTO audit.logged_rows (idaction, new_row) SELECT actionid, r::text FROM changedrows r;
    ELSIF TG_OP = 'DELETE' AND leftout IS NULL THEN
        INSERT INTO audit.logged_rows (idaction, old_row) SELECT actionid, r::text FROM changedrows r;
    ELSIF TG_OP IN ('INSERT', 'DELETE') THEN
        EXECUTE format('INSERT INTO audit.logged_rows (idaction, %s) SELECT $1, %s FROM changedrows r',
                       CASE WHEN TG_OP = 'INSERT' THEN 'new_row' ELSE 'old_row' END, rowtext)
            USING actionid, leftout;
    ELSE
        SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO keycolumns
        FROM pg_index i
        JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey)
        WHERE i.indrelid = TG_RELID AND i.indisprimary;
        IF keycolumns IS NULL THEN
            EXECUTE format('INSERT INTO audit.logged_rows (idaction, old_row, new_row)'
                           ' SELECT $1, %1$s, NULL FROM oldrows r'
                           ' UNION ALL'
                           ' SELECT $1, NULL, %1$s FROM newrows r', rowtext)
                USING actionid, leftout;
        ELSE
            EXECUTE format('INSERT INTO audit.logged_rows (idaction, old_row, new_row)'
                           ' SELECT $1, o.t, n.t'
                           ' FROM (SELECT %1$s, %2$s AS t FROM oldrows r) o'
                           ' FULL JOIN (SELECT %1$s, %2$s AS t FROM newrows r) n USING (%1$s)'
                           ' WHERE o.t IS DISTINCT FROM n.t', keycolumns, rowtext)
                USING actionid, leftout;
        END IF;
    END IF;
    GET DIAGNOSTICS logged = ROW_COUNT;
    IF logged > 0 THEN
        PERFORM audit.log_action(actionid, TG_TABLE_SCHEMA, TG_TABLE_NAME, left(TG_OP, 1));
    END IF;
    RETURN NULL;
END
$body$;

CREATE OR REPLACE FUNCTION audit.log_truncate()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
BEGIN
    IF NOT audit.skipping() THEN
        PERFORM audit.log_action(nextval('audit.logged_actions_idaction_seq'), TG_TABLE_SCHEMA, TG_TABLE_NAME,
                                 'T');
    END IF;
    RETURN NULL;
END
$body$;

-- The columns of a table that its log leaves out: the mail queue's message
-- (in its attributes, with the SMTP password) and attachments.
CREATE OR REPLACE FUNCTION audit.leftoutcolumns(tablename text)
RETURNS text[]
LANGUAGE sql IMMUTABLE
AS $body$
    SELECT CASE lower(tablename)
               WHEN 'tasks' THEN ARRAY['attributes', 'attachment1', 'attachment2', 'attachment3']
               ELSE ARRAY[]::text[]
           END
$body$;

-- Puts one table of the program's schema under audit (again, when it
-- already was: the triggers are replaced).
CREATE OR REPLACE FUNCTION audit.audit_table(tablename text)
RETURNS void
LANGUAGE plpgsql SET client_min_messages = warning
AS $body$
DECLARE
    tbl regclass := programtable(tablename);
    arguments text := (SELECT coalesce(string_agg(quote_literal(c), ', '), '')
                       FROM unnest(audit.leftoutcolumns(tablename)) AS c);
BEGIN
    IF tbl IS NULL THEN
        RAISE EXCEPTION 'audit_table: table "%" not found', tablename;
    END IF;
    EXECUTE format('DROP TRIGGER IF EXISTS audit_insert ON %s', tbl);
    EXECUTE format('DROP TRIGGER IF EXISTS audit_update ON %s', tbl);
    EXECUTE format('DROP TRIGGER IF EXISTS audit_delete ON %s', tbl);
    EXECUTE format('DROP TRIGGER IF EXISTS audit_truncate ON %s', tbl);
    EXECUTE format('CREATE TRIGGER audit_insert AFTER INSERT ON %s REFERENCING NEW TABLE AS changedrows'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION audit.log_changes(%s)', tbl, arguments);
    EXECUTE format('CREATE TRIGGER audit_update AFTER UPDATE ON %s'
                   ' REFERENCING OLD TABLE AS oldrows NEW TABLE AS newrows'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION audit.log_changes(%s)', tbl, arguments);
    EXECUTE format('CREATE TRIGGER audit_delete AFTER DELETE ON %s REFERENCING OLD TABLE AS changedrows'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION audit.log_changes(%s)', tbl, arguments);
    EXECUTE format('CREATE TRIGGER audit_truncate AFTER TRUNCATE ON %s'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION audit.log_truncate()', tbl);
END
$body$;

-- Creates the log and the list of audited tables.
CREATE OR REPLACE FUNCTION addaudittrailsupport()
RETURNS void
LANGUAGE plpgsql SET client_min_messages = warning
AS $body$
BEGIN
    -- No index on the rows: every audited insert writes there (a million rows
    -- for a large statement import) and the log is read rarely.
    CREATE TABLE IF NOT EXISTS audit.logged_actions (
        idaction bigserial PRIMARY KEY,
        schema_name text NOT NULL,
        table_name text NOT NULL,
        action char(1) NOT NULL CHECK (action IN ('I', 'U', 'D', 'T')),
        login_user text NOT NULL,
        role_name text NOT NULL,
        action_time timestamp NOT NULL DEFAULT now(),
        transaction_id bigint NOT NULL,
        application_name text
    );
    CREATE TABLE IF NOT EXISTS audit.logged_rows (
        idaction bigint NOT NULL,
        old_row text,
        new_row text
    );

    -- The audited tables of the session's schema (the first of its search
    -- path), read from the triggers themselves: each program schema of a
    -- database has its own list, and a table dropped and created again
    -- leaves it until it is put under audit anew.
    CREATE OR REPLACE VIEW audit.tableslist AS
        SELECT c.relname::text AS auditedtable, n.nspname::text AS schemaname
        FROM pg_trigger t
        JOIN pg_class c ON c.oid = t.tgrelid
        JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE t.tgname = 'audit_insert'
          AND t.tgfoid = 'audit.log_changes()'::regprocedure
          AND n.nspname = current_schema();
END
$body$;

-- A table put under audit before it had columns to leave out gets its
-- triggers again (a database made by an earlier version: the mail queue).
DO $body$
DECLARE
    t text;
BEGIN
    FOR t IN
        SELECT c.relname::text
        FROM pg_trigger tg
        JOIN pg_class c ON c.oid = tg.tgrelid
        WHERE tg.tgname = 'audit_insert'
          AND c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())
          AND tg.tgnargs <> cardinality(audit.leftoutcolumns(c.relname))
    LOOP
        PERFORM audit.audit_table(t);
    END LOOP;
END
$body$;

-- The key of the stored passwords is never logged: a database made by an
-- earlier version had the table under audit, which copied the key into the
-- log. Its triggers go, and so do the log rows they wrote.
DO $body$
DECLARE
    tbl regclass := programtable('secretkey');
    trg text;
BEGIN
    IF tbl IS NULL THEN
        RETURN;
    END IF;
    FOR trg IN
        SELECT tgname FROM pg_trigger
        WHERE tgrelid = tbl AND tgname IN ('audit_insert', 'audit_update', 'audit_delete', 'audit_truncate')
    LOOP
        EXECUTE format('DROP TRIGGER %I ON %s', trg, tbl);
    END LOOP;
    IF to_regclass('audit.logged_actions') IS NOT NULL AND to_regclass('audit.logged_rows') IS NOT NULL THEN
        DELETE FROM audit.logged_rows r
        USING audit.logged_actions a
        WHERE a.idaction = r.idaction AND a.table_name = 'secretkey' AND a.schema_name = current_schema();
        DELETE FROM audit.logged_actions WHERE table_name = 'secretkey' AND schema_name = current_schema();
    END IF;
END
$body$;
