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

-- Inserts and deletes are recorded once per statement from the transition
-- table, which keeps a bulk load of sales lines cheap; updates once per row
-- so that the old and the new row stay paired. The functions run as their
-- owner so that every user's changes reach the log.
CREATE OR REPLACE FUNCTION audit.log_inserts()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
BEGIN
    IF NOT audit.skipping() THEN
        INSERT INTO audit.logged_actions (schema_name, table_name, action, new_row)
        SELECT TG_TABLE_SCHEMA, TG_TABLE_NAME, 'I', to_jsonb(n) FROM newrows n;
    END IF;
    RETURN NULL;
END
$body$;

CREATE OR REPLACE FUNCTION audit.log_deletes()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
BEGIN
    IF NOT audit.skipping() THEN
        INSERT INTO audit.logged_actions (schema_name, table_name, action, old_row)
        SELECT TG_TABLE_SCHEMA, TG_TABLE_NAME, 'D', to_jsonb(o) FROM oldrows o;
    END IF;
    RETURN NULL;
END
$body$;

CREATE OR REPLACE FUNCTION audit.log_update()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $body$
BEGIN
    IF NOT audit.skipping() THEN
        INSERT INTO audit.logged_actions (schema_name, table_name, action, old_row, new_row)
        VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, 'U', to_jsonb(OLD), to_jsonb(NEW));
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
        INSERT INTO audit.logged_actions (schema_name, table_name, action)
        VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, 'T');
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
    CREATE TABLE IF NOT EXISTS audit.logged_actions (
        idaction bigserial PRIMARY KEY,
        schema_name text NOT NULL,
        table_name text NOT NULL,
        action char(1) NOT NULL CHECK (action IN ('I', 'U', 'D', 'T')),
        old_row jsonb,
        new_row jsonb,
        login_user text NOT NULL DEFAULT session_user,
        role_name text NOT NULL DEFAULT current_user,
        action_time timestamp NOT NULL DEFAULT now(),
        transaction_id bigint NOT NULL DEFAULT txid_current(),
        application_name text DEFAULT current_setting('application_name', true)
    );
    CREATE INDEX IF NOT EXISTS logged_actions_table_idx ON audit.logged_actions (schema_name, table_name);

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
