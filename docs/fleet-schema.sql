-- The fleet history of Marlix: the tables every station records into, and
-- the grants a station's role needs. Run once by the role that is to own
-- the tables (for instance: psql -U fleet_owner -d fleet -f fleet-schema.sql),
-- then give each station a login role in marlix_station:
--     CREATE ROLE station_lab1 LOGIN IN ROLE marlix_station;
-- A station needs no CREATE on the schema: Marlix creates nothing when the
-- tables are there. The same statements are what Marlix runs itself when it
-- meets a database without the tables and its role may create them.

CREATE TABLE IF NOT EXISTS marlix_pass (
    id uuid PRIMARY KEY,
    model text,
    serial text,
    firmware text,
    options text,
    program_version text,
    host text,
    started timestamptz,          -- the station's clock
    ended timestamptz,            -- empty: the pass never reached its verdict
    loop_number integer,
    archive text,
    verdict text,                 -- PASS or FAIL
    received timestamptz DEFAULT now()  -- the server's clock, when the pass arrived
);

CREATE TABLE IF NOT EXISTS marlix_measurement (
    pass_id uuid NOT NULL REFERENCES marlix_pass (id),
    sequence integer NOT NULL,    -- its number in the pass, as the station stored it
    test_index integer,
    test_name text,
    port integer,                 -- 0: the test belongs to no port
    description text,
    value double precision,
    unit text,
    lower_limit double precision,
    upper_limit double precision,
    passed boolean,
    recorded timestamptz,
    PRIMARY KEY (pass_id, sequence)
);

-- The last verdict of every serial.
CREATE INDEX IF NOT EXISTS marlix_pass_serial ON marlix_pass (serial, started);
-- One measurement across a model's fleet over a time range: the model's
-- passes in the range, then in each the one row by its description.
CREATE INDEX IF NOT EXISTS marlix_pass_model ON marlix_pass (model, started);
CREATE INDEX IF NOT EXISTS marlix_measurement_item ON marlix_measurement (pass_id, description);

DO $$
BEGIN
    CREATE ROLE marlix_station NOLOGIN;
EXCEPTION WHEN duplicate_object THEN
    NULL;
END
$$;
GRANT USAGE ON SCHEMA public TO marlix_station;
GRANT SELECT, INSERT, UPDATE ON marlix_pass, marlix_measurement TO marlix_station;
