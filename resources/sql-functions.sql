-- Server functions of Zelmo that the program's statements call. Run at
-- every start, inside the start-up transaction.

SELECT pg_advisory_xact_lock(702350001);

-- Rounds to `places` decimals, ties to the even neighbour (banker's
-- rounding), exactly.
CREATE OR REPLACE FUNCTION roundhalfeven(amount numeric, places integer)
RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $body$
    SELECT round(
        CASE
            WHEN abs(scaled - trunc(scaled)) = 0.5 AND mod(trunc(scaled), 2) = 0 THEN trunc(scaled)
            WHEN abs(scaled - trunc(scaled)) = 0.5 THEN trunc(scaled) + sign(scaled)
            ELSE round(scaled)
        END / power(10::numeric, places),
        places)
    FROM (SELECT amount * power(10::numeric, places) AS scaled) s
$body$;

-- Money rounded to cents the way the program rounds it in memory: the
-- amount is first taken to four decimals (its fixed-point form), then to
-- cents, both times half to even. A NULL amount counts as 0.
CREATE OR REPLACE FUNCTION arrondis(amount numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    SELECT coalesce(roundhalfeven(roundhalfeven(amount, 4), 2), 0.00)
$body$;

-- The same for amounts held as double precision: round() of a double rounds
-- half to even, as the program does with the amount times 100.
CREATE OR REPLACE FUNCTION arrondis(amount double precision)
RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    SELECT coalesce(round(round(amount * 10000) / 100) / 100, 0)
$body$;
