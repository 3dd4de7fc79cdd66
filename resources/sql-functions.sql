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

-- The same for amounts held as double precision, which the program first
-- takes to eight decimals and then to its four-decimal form (both half to
-- even; round() of a double rounds half to even). Beyond 9.2e10 a double
-- holds no eighth decimal and goes to four decimals directly.
CREATE OR REPLACE FUNCTION arrondis(amount double precision)
RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $body$
    SELECT coalesce(round(round(
        CASE WHEN abs(amount) < 9.2e10 THEN round(round(amount * 1e8) / 1e4) ELSE round(amount * 1e4) END
    ) / 100) / 100 + 0.0, 0)  -- + 0.0 turns a negative zero into zero
$body$;
