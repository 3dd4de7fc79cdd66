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

-- Inserts and deletes are recorded once per statement from the transition
-- table, updates once per row so that the old and the new row stay paired.
-- Rows are kept in their text form ('(v1,v2,...)'), which costs a fraction
-- of a JSON conversion on a million-line import; (new_row::ventes).* reads
-- one back while the table keeps its columns. The functions run as their
-- owner so that every user's changes reach the log.
CREATE OR REPLACE FUNCTION audit.log_inserts()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
DECLARE
    a record;
BEGIN
    IF NOT audit.skipping() THEN
        a := audit.actor();
        INSERT INTO audit.logged_actions (schema_name, table_name, action, new_row, login_user, role_name,
                                          transaction_id, application_name)
        SELECT TG_TABLE_SCHEMA, TG_TABLE_NAME, 'I', n::text, a.login_user, a.role_name, a.transaction_id,
               a.application_name
        FROM newrows n;
    END IF;
    RETURN NULL;
END
$body$;

CREATE OR REPLACE FUNCTION audit.log_deletes()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
DECLARE
    a record;
BEGIN
    IF NOT audit.skipping() THEN
        a := audit.actor();
        INSERT INTO audit.logged_actions (schema_name, table_name, action, old_row, login_user, role_name,
                                          transaction_id, application_name)
        SELECT TG_TABLE_SCHEMA, TG_TABLE_NAME, 'D', o::text, a.login_user, a.role_name, a.transaction_id,
               a.application_name
        FROM oldrows o;
    END IF;
    RETURN NULL;
END
$body$;

CREATE OR REPLACE FUNCTION audit.log_update()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
DECLARE
    a record;
BEGIN
    IF NOT audit.skipping() THEN
        a := audit.actor();
        INSERT INTO audit.logged_actions (schema_name, table_name, action, old_row, new_row, login_user,
                                          role_name, transaction_id, application_name)
        VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, 'U', OLD::text, NEW::text, a.login_user, a.role_name,
                a.transaction_id, a.application_name);
    END IF;
    RETURN NULL;
END
$body$;

CREATE OR REPLACE FUNCTION audit.log_truncate()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
DECLARE
    a record;
BEGIN
    IF NOT audit.skipping() THEN
        a := audit.actor();
        INSERT INTO audit.logged_actions (schema_name, table_name, action, login_user, role_name,
                                          transaction_id, application_name)
        VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, 'T', a.login_user, a.role_name, a.transaction_id,
                a.application_name);
    END IF;
    RETURN NULL;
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
BEGIN
    IF tbl IS NULL THEN
        RAISE EXCEPTION 'audit_table: table "%" not found', tablename;
    END IF;
    EXECUTE format('DROP TRIGGER IF EXISTS audit_insert ON %s', tbl);
    EXECUTE format('DROP TRIGGER IF EXISTS audit_update ON %s', tbl);
    EXECUTE format('DROP TRIGGER IF EXISTS audit_delete ON %s', tbl);
    EXECUTE format('DROP TRIGGER IF EXISTS audit_truncate ON %s', tbl);
    EXECUTE format('CREATE TRIGGER audit_insert AFTER INSERT ON %s REFERENCING NEW TABLE AS newrows'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION audit.log_inserts()', tbl);
    EXECUTE format('CREATE TRIGGER audit_update AFTER UPDATE ON %s FOR EACH ROW'
                   ' WHEN (OLD.* IS DISTINCT FROM NEW.*) EXECUTE FUNCTION audit.log_update()', tbl);
    EXECUTE format('CREATE TRIGGER audit_delete AFTER DELETE ON %s REFERENCING OLD TABLE AS oldrows'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION audit.log_deletes()', tbl);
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
    -- No index at all: every audited insert writes here (a million rows for
    -- a large statement import), the log is read rarely, and its keys come
    -- from the sequence.
    CREATE TABLE IF NOT EXISTS audit.logged_actions (
        idaction bigserial NOT NULL,
        schema_name text NOT NULL,
        table_name text NOT NULL,
        action char(1) NOT NULL CHECK (action IN ('I', 'U', 'D', 'T')),
        old_row text,
        new_row text,
        login_user text NOT NULL,
        role_name text NOT NULL,
        action_time timestamp NOT NULL DEFAULT now(),
        transaction_id bigint NOT NULL,
        application_name text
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
          AND t.tgfoid = 'audit.log_inserts()'::regprocedure
          AND n.nspname = current_schema();
END
$body$;
