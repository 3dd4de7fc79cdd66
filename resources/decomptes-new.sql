-- Server code of the new royalty statement engine. Loaded after the
-- statements script named in config.statementsversion, under the owner role.

SELECT pg_advisory_xact_lock(702350001);
