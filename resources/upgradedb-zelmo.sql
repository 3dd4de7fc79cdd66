-- The program's tables, their keys, defaults and reference rows.
-- Run at every start inside the start-up transaction, then upgradedb() is
-- called: every statement can run again without effect, so upgradedb()
-- both creates a new database and brings an older one up to date.

SELECT pg_advisory_xact_lock(702350001);

CREATE OR REPLACE FUNCTION upgradedb()
RETURNS void
LANGUAGE plpgsql
-- Re-runs would otherwise send one "already exists, skipping" notice per object.
SET client_min_messages = warning
AS $upgradedb$
DECLARE
    -- Key sequences named apart from their table, as the program's
    -- defaults name them; each is owned by its key column so that
    -- pg_get_serial_sequence finds it for whole-row copies.
    keysequences CONSTANT text[][] := ARRAY[
        ['ad_id_seq', 'artists', 'idad'],
        ['beneficiaires_id_seq', 'beneficiaires', 'idbeneficiaire'],
        ['contrats_id_seq', 'contrats', 'idcontrat'],
        ['canauxvente_id_seq', 'canauxvente', 'idcanalvente'],
        ['paliers_idpalier_seq', 'paliers', 'idpalier'],
        ['castings_id_seq', 'castings', 'idcasting'],
        ['titrecontrat_id_seq', 'titrecontrat', 'idtitrecontrat'],
        ['liencontratbenef_idliencontratbenef_seq', 'liencontratbenef', 'idliencontratbenef'],
        ['lienscontratscategories_id_seq', 'lienscontratscategories', 'id'],
        ['provisions_idprov_seq', 'provisions', 'idprov'],
        ['benefcontrats_idsoldebenef_seq', 'benefcontrats', 'idsoldebenef'],
        ['mvtsfin_id_seq', 'mvtsfin', 'idmvtfin'],
        ['ventesprojets_idvp_seq', 'ventesprojets', 'idvp'],
        ['titres_idtitre_seq', 'titres', 'idtitre'],
        ['supports_id_seq', 'supports', 'idsupport'],
        ['albums_id_seq', 'projets', 'idprojet'],
        ['titresupport_idtitresupport_seq', 'titresupport', 'idtitresupport'],
        ['lienssupportscategories_id_seq', 'lienssupportscategories', 'idliencategoriesupport'],
        ['cpubs_id_seq', 'cpubs', 'idcpub'],
        ['listtemplates_idlisttemplate_seq', 'listtemplates', 'idlisttemplate'],
        ['imports_id_seq', 'imports', 'idimport'],
        ['codes_idcode_seq', 'codes', 'idcode'],
        ['rules_idrule_seq', 'rules', 'idrule'],
        ['distributeurs_iddistributeur_seq', 'distributeurs', 'iddistributeur'],
        ['societes_id_seq', 'societes', 'idsociete'],
        ['categoriesprix_idcatprix_seq', 'categoriesprix', 'idcatprix'],
        ['typessupports_id_seq', 'typessupports', 'idtypesupport'],
        ['translations_idtrad_seq', 'translations', 'idtrad'],
        ['permissions_idpermission_seq', 'permissions', 'idpermission']
    ];
    indexes CONSTANT text[][] := ARRAY[
        ['ventes_idimport_idx', 'ventes', 'idimport'],
        ['ventes_idsupport_idx', 'ventes', 'idsupport'],
        ['ventes_idtitre_idx', 'ventes', 'idtitre'],
        ['codes_code_idx', 'codes', 'code'],
        ['codes_idtitre_idx', 'codes', 'idtitre'],
        ['codes_idsupport_idx', 'codes', 'idsupport'],
        ['titresupport_idsupport_idx', 'titresupport', 'idsupport'],
        ['titresupport_idtitre_idx', 'titresupport', 'idtitre'],
        ['titrecontrat_idcontrat_idx', 'titrecontrat', 'idcontrat'],
        ['titrecontrat_idtitre_idx', 'titrecontrat', 'idtitre'],
        ['castings_idcontrat_idx', 'castings', 'idcontrat'],
        ['castings_idsupport_idx', 'castings', 'idsupport'],
        ['liencontratbenef_idcontrat_idx', 'liencontratbenef', 'idcontrat'],
        ['liencontratbenef_idbeneficiaire_idx', 'liencontratbenef', 'idbeneficiaire'],
        ['canauxvente_idcontrat_idx', 'canauxvente', 'idcontrat'],
        ['beneficiaires_idad_idx', 'beneficiaires', 'idad'],
        ['contrats_idad_idx', 'contrats', 'idad'],
        ['tmpven_idcontrat_idx', 'tmpven', 'idcontrat'],
        ['ventes_datevente_idx', 'ventes', 'datevente']
    ];
    worktables CONSTANT text[] := ARRAY['tmplistebenefs', 'tmpbenef', 'tmpctr', 'tmpven', 'tmpprojets',
                                        'tmperrors', 'tmpcalcul'];
    t text;
    i integer;
BEGIN
    -- hstore (#= in whole-row copies) and unaccent (country texts), in
    -- "main" so that every program schema reaches them.
    CREATE SCHEMA IF NOT EXISTS main;
    CREATE EXTENSION IF NOT EXISTS hstore SCHEMA main;
    CREATE EXTENSION IF NOT EXISTS unaccent SCHEMA main;

    FOR i IN 1 .. array_length(keysequences, 1) LOOP
        EXECUTE format('CREATE SEQUENCE IF NOT EXISTS %I AS integer', keysequences[i][1]);
    END LOOP;

    ------------------------------------------------------------------
    -- Catalogue, contracts and payees
    ------------------------------------------------------------------
    CREATE TABLE IF NOT EXISTS artists (
        idad integer NOT NULL DEFAULT nextval('ad_id_seq'::regclass) PRIMARY KEY,
        nom varchar(100),
        prenom varchar(30),
        adr1 varchar(30), adr2 varchar(30), adr3 varchar(30),
        tel varchar(20),
        fax varchar(20),
        email varchar(30),
        notes text,
        calccharges boolean,
        date_saisie timestamp DEFAULT now(),
        datedernierecloture date,
        ensommeil boolean DEFAULT false
    );

    CREATE TABLE IF NOT EXISTS beneficiaires (
        idbeneficiaire integer NOT NULL DEFAULT nextval('beneficiaires_id_seq'::regclass) PRIMARY KEY,
        idad integer,
        nom varchar(100),
        adr1 varchar(40), adr2 varchar(40), adr3 varchar(40), adr4 varchar(40), adr5 varchar(40),
        calcchargessociales boolean,
        prelevementsource double precision,
        isetranger boolean,
        issociete boolean,
        calctva boolean,
        proratan double precision,
        proratad double precision,
        numsecu varchar(15),
        enanglais boolean,
        objetdecompte varchar(200),
        email varchar(250),
        numerocomptable varchar(40),
        numtvaintracomm varchar(40),
        periodicity integer,
        pseudo varchar(100)
    );

    CREATE TABLE IF NOT EXISTS contrats (
        idcontrat integer NOT NULL DEFAULT nextval('contrats_id_seq'::regclass) PRIMARY KEY,
        idad integer,
        idsociete integer,
        territoire varchar(100),
        datedebut timestamp,
        datefin timestamp,
        pctretours double precision,
        pctretourssupcourts double precision,
        abatsupcourts double precision,
        baseredevance double precision DEFAULT 100,
        qtereserve double precision,
        qpsynchro double precision,
        qtep1 integer, qtep2 integer, qtep3 integer, qtep4 integer, qtep5 integer,
        qtep6 integer, qtep7 integer, qtep8 integer, qtep9 integer, qtep10 integer,
        qpp1 double precision, qpp2 double precision, qpp3 double precision, qpp4 double precision, qpp5 double precision,
        qpp6 double precision, qpp7 double precision, qpp8 double precision, qpp9 double precision, qpp10 double precision,
        cp1montantmin double precision, cp2montantmin double precision, cp3montantmin double precision, cp4montantmin double precision,
        cp1montantmax double precision, cp2montantmax double precision, cp3montantmax double precision, cp4montantmax double precision,
        cp1abatpct double precision, cp2abatpct double precision, cp3abatpct double precision, cp4abatpct double precision,
        cp1maxqte integer, cp2maxqte integer, cp3maxqte integer, cp4maxqte integer,
        cp1maxabatpct double precision, cp2maxabatpct double precision, cp3maxabatpct double precision, cp4maxabatpct double precision,
        cp1maxabatpt boolean, cp2maxabatpt boolean, cp3maxabatpt boolean, cp4maxabatpt boolean,
        soldeanterieur double precision,
        lettrage varchar(1),
        numero varchar(100),
        abatcompil double precision,
        idnaturecontrat integer,
        categoriesupport integer,
        abattementcategorie double precision,
        tauxmini double precision,
        memocontrat text,
        date_saisie timestamp DEFAULT now(),
        equivtitre double precision,
        isactive boolean DEFAULT true,
        datefinreversements timestamp,
        notes text,
        equivstream double precision DEFAULT 0,
        nbmoisreintegrationreserves integer DEFAULT 6,
        datedebutreversements timestamp,
        datedernierecloture date,
        tauxcotisationsdrmfr double precision DEFAULT 0,
        tauxcotisationsdrmetr double precision DEFAULT 0,
        libelleprovisions varchar(100),
        idcontratparent integer
    );

    CREATE TABLE IF NOT EXISTS canauxvente (
        idcanalvente integer NOT NULL DEFAULT nextval('canauxvente_id_seq'::regclass) PRIMARY KEY,
        idcontrat integer,
        iddistributeur integer,
        idtypedistributeur integer,
        idpays integer,
        idbaseprix integer,
        idpalier integer,
        coeff double precision,
        coeffdenominateur double precision,
        gererreserves boolean,
        gerercpubs boolean,
        gerersupports boolean DEFAULT true,
        gerertitres boolean DEFAULT true,
        gererstream boolean DEFAULT true,
        tauxppdmini double precision,
        tauxppdmaxi double precision,
        libelle varchar(40),
        baseredevance double precision NOT NULL DEFAULT 100,
        signedesquantites integer DEFAULT 0,
        beneficierpaliers boolean DEFAULT true,
        franchirpaliers boolean DEFAULT true
    );

    CREATE TABLE IF NOT EXISTS paliers (
        idpalier integer NOT NULL DEFAULT nextval('paliers_idpalier_seq'::regclass) PRIMARY KEY,
        idcontrat integer NOT NULL,
        isdefault boolean NOT NULL,
        name varchar(30),
        qtep1 integer, qtep2 integer, qtep3 integer, qtep4 integer, qtep5 integer,
        qtep6 integer, qtep7 integer, qtep8 integer, qtep9 integer, qtep10 integer,
        qpp1 double precision, qpp2 double precision, qpp3 double precision, qpp4 double precision, qpp5 double precision,
        qpp6 double precision, qpp7 double precision, qpp8 double precision, qpp9 double precision, qpp10 double precision
    );

    CREATE TABLE IF NOT EXISTS equivalences (
        idequivalence serial PRIMARY KEY,
        idcontrat integer,
        idtypesupport integer,
        coeff double precision
    );

    CREATE TABLE IF NOT EXISTS castings (
        idcasting integer NOT NULL DEFAULT nextval('castings_id_seq'::regclass) PRIMARY KEY,
        idcontrat integer,
        idsupport integer,
        proratan double precision,
        proratad double precision,
        nbtitres integer
    );

    CREATE TABLE IF NOT EXISTS titrecontrat (
        idtitrecontrat integer NOT NULL DEFAULT nextval('titrecontrat_id_seq'::regclass) PRIMARY KEY,
        idtitre integer,
        idcontrat integer,
        ratio double precision
    );

    CREATE TABLE IF NOT EXISTS liencontratbenef (
        idliencontratbenef integer NOT NULL
            DEFAULT nextval('liencontratbenef_idliencontratbenef_seq'::regclass) PRIMARY KEY,
        idcontrat integer NOT NULL,
        idbeneficiaire integer NOT NULL,
        proratan double precision,
        proratad double precision,
        sortorder varchar(2)
    );

    CREATE TABLE IF NOT EXISTS lienscontratscategories (
        id integer NOT NULL DEFAULT nextval('lienscontratscategories_id_seq'::regclass) PRIMARY KEY,
        idcontrat integer,
        idcategoriesupport integer NOT NULL,
        idtypedistributeur integer,
        abattement double precision
    );

    CREATE TABLE IF NOT EXISTS provisions (
        idprov integer NOT NULL DEFAULT nextval('provisions_idprov_seq'::regclass) PRIMARY KEY,
        idcontrat integer,
        datecloture date,
        montant double precision,
        dateliberation date
    );

    CREATE TABLE IF NOT EXISTS benefcontrats (
        idsoldebenef integer NOT NULL DEFAULT nextval('benefcontrats_idsoldebenef_seq'::regclass) PRIMARY KEY,
        idbeneficiaire integer,
        idcontrat integer,
        solde double precision,
        datecloture date
    );

    CREATE TABLE IF NOT EXISTS mvtsfin (
        idmvtfin integer NOT NULL DEFAULT nextval('mvtsfin_id_seq'::regclass) PRIMARY KEY,
        idbeneficiaire integer,
        montant double precision,
        tva boolean,
        isnet boolean,
        idcontrat integer,
        dateope date,
        dateetat date,
        libelle varchar(150)
    );

    CREATE TABLE IF NOT EXISTS ventesprojets (
        idvp integer NOT NULL DEFAULT nextval('ventesprojets_idvp_seq'::regclass) PRIMARY KEY,
        idcontrat integer,
        datecloture date,
        qte integer,
        idprojet integer
    );

    CREATE TABLE IF NOT EXISTS titres (
        idtitre integer NOT NULL DEFAULT nextval('titres_idtitre_seq'::regclass) PRIMARY KEY,
        nom varchar(200),
        notes text,
        isrc varchar(15),
        interprete varchar(200),
        minutage double precision,
        projet varchar(60),
        date_saisie timestamp DEFAULT now(),
        idprojet integer,
        version varchar(40),
        label varchar(100),
        upc varchar(20),
        uniquesppfid varchar(30),
        declarsppf boolean,
        idimport integer
    );

    CREATE TABLE IF NOT EXISTS supports (
        idsupport integer NOT NULL DEFAULT nextval('supports_id_seq'::regclass) PRIMARY KEY,
        iscoffret boolean DEFAULT false,
        iscompil boolean DEFAULT false,
        nbtitres integer,
        licencepctverse double precision,
        idprojet integer,
        codeean varchar(20),
        editeurcompil varchar(40),
        categoriesupport integer,
        nom varchar(200),
        forcenbtitrescontrolled integer,
        label varchar(40),
        interprete varchar(40),
        declarsppf boolean DEFAULT true,
        idcatprix integer,
        uniquesppfid varchar(30),
        created timestamp DEFAULT now(),
        releasedate date,
        declarsdrm boolean DEFAULT false,
        forcer_listetitres_decomptes boolean DEFAULT false,
        idtypesupport integer,
        ref varchar(40),
        idimport integer,
        uniquesppfidgood varchar(20)
    );

    CREATE TABLE IF NOT EXISTS projets (
        idprojet integer NOT NULL DEFAULT nextval('albums_id_seq'::regclass) PRIMARY KEY,
        ref varchar(30),
        nom varchar(50),
        interprete varchar(30),
        duree integer,
        anneeorigine varchar(4),
        datesortie timestamp,
        label varchar(30),
        territoires varchar(200),
        totalventes integer,
        notes text,
        idgenremusical integer,
        gererpaliers boolean,
        created timestamp DEFAULT now()
    );

    CREATE TABLE IF NOT EXISTS titresupport (
        idtitresupport integer NOT NULL DEFAULT nextval('titresupport_idtitresupport_seq'::regclass) PRIMARY KEY,
        idtitre integer,
        idsupport integer,
        dealamont double precision
    );

    CREATE TABLE IF NOT EXISTS coffrets (
        idcoffretserial serial PRIMARY KEY,
        idcoffret integer NOT NULL,
        idsupport integer NOT NULL,
        coeffcoffret double precision,
        idtypedistributeur integer
    );

    CREATE TABLE IF NOT EXISTS lienssupportscategories (
        idliencategoriesupport integer NOT NULL
            DEFAULT nextval('lienssupportscategories_id_seq'::regclass) PRIMARY KEY,
        idsupport integer,
        idcategoriesupport integer NOT NULL
    );

    CREATE TABLE IF NOT EXISTS tags (
        idtag serial PRIMARY KEY,
        name text
    );

    CREATE TABLE IF NOT EXISTS taglinks (
        idtaglink serial PRIMARY KEY,
        idtag integer NOT NULL,
        idtitre integer,
        idsupport integer
    );

    CREATE TABLE IF NOT EXISTS cpubs (
        idcpub integer NOT NULL DEFAULT nextval('cpubs_id_seq'::regclass) PRIMARY KEY,
        libelle varchar(40),
        prixnet double precision,
        prixtarif double precision,
        datedebut timestamp,
        datefin timestamp
    );

    CREATE TABLE IF NOT EXISTS pubssupp (
        idpubssupp serial PRIMARY KEY,
        idcpub integer,
        idsupport integer
    );

    CREATE TABLE IF NOT EXISTS pubstitles (
        idpubstitles serial PRIMARY KEY,
        idcpub integer,
        idtitre integer
    );

    CREATE TABLE IF NOT EXISTS listtemplates (
        idlisttemplate integer NOT NULL DEFAULT nextval('listtemplates_idlisttemplate_seq'::regclass) PRIMARY KEY,
        name varchar(50),
        maintable varchar(100),
        virtualtablename varchar(100)
    );

    CREATE TABLE IF NOT EXISTS ltfields (
        idlisttemplate integer,
        fieldname varchar(100)
    );

    ------------------------------------------------------------------
    -- Sales, imports, codes and reference tables
    ------------------------------------------------------------------
    CREATE TABLE IF NOT EXISTS ventes (
        idvente serial PRIMARY KEY,
        idsupport integer,
        qte integer,
        montant double precision,
        datevente date,
        source varchar(60),
        ppd double precision,
        idpays integer,
        iddistributeur integer,
        idtitre integer,
        idimport integer,
        isstream boolean,
        date_saisie timestamp DEFAULT now(),
        issynchro boolean,
        ispub boolean,
        idtypedistributeur integer,
        drm double precision,
        codeclient varchar(50),
        country_text varchar(40),
        upc varchar(13),
        isrc varchar(12),
        ref varchar(20),
        tors varchar(1),
        originalamount double precision,
        rcode1 varchar(40), rcode2 varchar(40), rcode3 varchar(40),
        rcode1type varchar(20), rcode2type varchar(20), rcode3type varchar(20),
        tcode1 varchar(40),
        tcode1type varchar(20),
        title varchar(200),
        artists varchar(100),
        releasetitle varchar(200),
        releaseartists varchar(100),
        label varchar(40),
        tmpzoneid varchar(200),
        currency varchar(20),
        originalppd double precision,
        originalsource varchar(60),
        idcode integer,
        dateorigin date,
        ratepaid double precision,
        linenumber integer
    );

    CREATE TABLE IF NOT EXISTS imports (
        idimport integer NOT NULL DEFAULT nextval('imports_id_seq'::regclass) PRIMARY KEY,
        dateimport date,
        type varchar(10),
        iddistributeur integer,
        notes text,
        filename varchar(200),
        subtype varchar(30),
        datevente date,
        lockeddate timestamp,
        tabname text
    );
    -- The SHA-256 of each statement file of a sales import (hex), so that the
    -- same statement is not imported twice by mistake; NULL for the imports
    -- made before it was kept. Added only when missing: the start-up
    -- transaction would otherwise lock the table at every start.
    IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass('imports')
                   AND attname = 'filehashes' AND NOT attisdropped) THEN
        ALTER TABLE imports ADD COLUMN filehashes text[];
    END IF;
    -- The fingerprint of the records each statement file brought (hex, the
    -- same whatever their order or line ends), so that a statement saved
    -- again or sorted otherwise is recognised too; NULL for the imports made
    -- before it was kept. Added only when missing, like filehashes.
    IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass('imports')
                   AND attname = 'recordhashes' AND NOT attisdropped) THEN
        ALTER TABLE imports ADD COLUMN recordhashes text[];
    END IF;

    CREATE TABLE IF NOT EXISTS codes (
        idcode integer NOT NULL DEFAULT nextval('codes_idcode_seq'::regclass) PRIMARY KEY,
        codetype varchar(10),
        code varchar(40),
        provider varchar(10),
        title varchar(200),
        artist varchar(200),
        idtitre integer,
        idsupport integer,
        idimport integer,
        created timestamp DEFAULT now(),
        creator text DEFAULT CURRENT_USER
    );

    CREATE TABLE IF NOT EXISTS bulkdata (
        idbulkdata serial PRIMARY KEY,
        idimport integer,
        rownumber integer,
        data text
    );

    CREATE TABLE IF NOT EXISTS corresppays (
        id_corresppays serial PRIMARY KEY,
        pays varchar(50),
        idpays integer
    );

    CREATE TABLE IF NOT EXISTS currencyrates (
        idcurrencyrate serial PRIMARY KEY,
        currency varchar(40),
        description varchar(100),
        rate double precision
    );

    CREATE TABLE IF NOT EXISTS rules (
        idrule integer NOT NULL DEFAULT nextval('rules_idrule_seq'::regclass) PRIMARY KEY,
        iddistributeur integer,
        targettype char(1),
        targetid integer,
        salesfield varchar(40),
        valuestr varchar(200),
        idtypedistributeur integer,
        libelle varchar(200),
        valueint integer
    );

    CREATE TABLE IF NOT EXISTS distributeurs (
        iddistributeur integer NOT NULL DEFAULT nextval('distributeurs_iddistributeur_seq'::regclass) PRIMARY KEY,
        idtypedistributeur integer,
        nom varchar(40),
        signature varchar(10),
        modeleprovenance varchar(200),
        tauxagarder double precision,
        isrcisunique boolean,
        isdigital boolean,
        forcestream boolean DEFAULT false,
        idcategorieanalytique integer,
        filterfilename varchar(200),
        upcisuniversal boolean DEFAULT true
    );

    -- Reference tables whose fixed rows come below. Their keys carry a
    -- sequence too, so that the configuration window can add rows; the
    -- fixed keys stay below where the sequences start.
    CREATE TABLE IF NOT EXISTS typesdistributeurs (
        idtypedistributeur serial PRIMARY KEY,
        libelle varchar(30),
        isphysical boolean DEFAULT false,
        isdigital boolean DEFAULT false,
        idcategorieanalytique integer,
        ignorequantities boolean DEFAULT false
    );

    -- Countries and country groups share one key space in canauxvente.idpays:
    -- countries below 10000, groups from 10000 on.
    CREATE TABLE IF NOT EXISTS pays (
        idpays integer PRIMARY KEY,
        pays varchar(50),
        code2l varchar(2),
        code3l varchar(3),
        highlightweight integer,
        priorite integer,
        isfrench boolean
    );

    CREATE TABLE IF NOT EXISTS groupesdepays (
        idgroupedepays serial PRIMARY KEY,
        nom varchar(60),
        nbpays integer
    );

    CREATE TABLE IF NOT EXISTS paysingdp (
        idpaysingdp serial PRIMARY KEY,
        idpays integer,
        idgroupedepays integer
    );

    CREATE TABLE IF NOT EXISTS societes (
        idsociete integer NOT NULL DEFAULT nextval('societes_id_seq'::regclass) PRIMARY KEY,
        nom varchar(40),
        logoh varchar(127),
        logob varchar(127),
        adr1 varchar(50), adr2 varchar(50),
        cp varchar(10),
        ville varchar(50),
        seuildereglementlocal double precision,
        seuildereglementetranger double precision,
        seuilsurbrut boolean DEFAULT false,
        smtphost varchar(100),
        smtpport integer DEFAULT 587,
        smtpusername varchar(100),
        -- Holds the protected form of the password, which is longer than
        -- the password itself.
        smtppassword text,
        smtptemplatefr text,
        smtptemplateen text,
        smtpdebugemailaddress varchar(100),
        smtpfromemailaddress varchar(100),
        smtpbccemailaddress varchar(100),
        smtpattachmentfile varchar(200),
        smtpattachmentfileen varchar(200),
        imgtop bytea,
        imgbottom bytea
    );

    CREATE TABLE IF NOT EXISTS categoriesprix (
        idcatprix integer NOT NULL DEFAULT nextval('categoriesprix_idcatprix_seq'::regclass) PRIMARY KEY,
        nom varchar(40) NOT NULL,
        prix double precision NOT NULL
    );

    CREATE TABLE IF NOT EXISTS typessupports (
        idtypesupport integer NOT NULL DEFAULT nextval('typessupports_id_seq'::regclass) PRIMARY KEY,
        nom varchar(20),
        supportcourt boolean,
        poids integer
    );

    CREATE TABLE IF NOT EXISTS categoriessupports (
        id_categoriesupport serial PRIMARY KEY,
        libelle varchar(30)
    );

    CREATE TABLE IF NOT EXISTS naturescontrats (
        idnaturecontrat serial PRIMARY KEY,
        libelle varchar(40)
    );

    CREATE TABLE IF NOT EXISTS genresmusicaux (
        idgenremusical serial PRIMARY KEY,
        libelle text
    );

    CREATE TABLE IF NOT EXISTS baseprix (
        idbaseprix integer PRIMARY KEY,
        libelle text
    );

    ------------------------------------------------------------------
    -- Configuration, rights, queues, logs and statement work tables
    ------------------------------------------------------------------
    CREATE TABLE IF NOT EXISTS config (
        idconfig serial PRIMARY KEY,
        checkautoupdate boolean,
        lastversiondbupdate varchar(15),
        alreadymigratedtov6 boolean,
        tauxgsdrm double precision,
        tauxpdetail double precision,
        msgdecetrangers text, msgdecetrangers_en text,
        msgdecsocietes text, msgdecsocietes_en text,
        msgdecautres text, msgdecautres_en text,
        prefixbackup varchar(20),
        deccsgi double precision,
        deccsgni double precision,
        decrds double precision,
        decprelsoc double precision,
        deccapssolidarite double precision,
        deccapsrsa double precision,
        decpreluniquesolidarite double precision,
        decasscsgi double precision,
        decasscsgni double precision,
        decassrds double precision,
        decassprelsoc double precision,
        decasscapssolidarite double precision,
        decasscapsrsa double precision,
        tauxtva double precision,
        hidedateonstatement boolean,
        msgseuil text, msgseuil_en text,
        msgpolitesse text, msgpolitesse_en text,
        cotissalarialefretranger double precision,
        cotispatronalefretranger double precision,
        debug_decomptes_noprogress boolean,
        debug_decomptes_onlyad boolean,
        debug_decomptes_completelysilent boolean,
        idcategorieanalytique_stream integer,
        idcategorieanalytique_synchro integer,
        voirnetimposable boolean,
        listmultiinstances boolean,
        statementfilenametemplate varchar(200),
        only2digits boolean,
        hidepprsummary boolean,
        statementsversion varchar(100),
        stmt_reverseorderforprojects boolean
    );

    CREATE TABLE IF NOT EXISTS settings (
        token text PRIMARY KEY,
        value text
    );

    CREATE TABLE IF NOT EXISTS translations (
        idtrad integer NOT NULL DEFAULT nextval('translations_idtrad_seq'::regclass) PRIMARY KEY,
        language varchar(2),
        context text,
        token text,
        translation text
    );

    CREATE TABLE IF NOT EXISTS permissions (
        idpermission integer NOT NULL DEFAULT nextval('permissions_idpermission_seq'::regclass) PRIMARY KEY,
        username varchar(100),
        candobackups boolean DEFAULT false,
        candosql boolean DEFAULT false,
        canemptydb boolean DEFAULT false
    );

    CREATE TABLE IF NOT EXISTS calculations (
        idcalculation serial PRIMARY KEY,
        username text,
        params text,
        started timestamp DEFAULT now(),
        stopped timestamp,
        reason varchar(200),
        interrupt_username text
    );

    CREATE TABLE IF NOT EXISTS tasks (
        idtask serial PRIMARY KEY,
        tasktype varchar(20),
        created timestamp DEFAULT now(),
        creator text DEFAULT CURRENT_USER,
        isactive boolean DEFAULT true,
        started timestamp,
        starter text,
        timelasttry timestamp,
        finished timestamp,
        errormessage varchar(200),
        attributes text,
        attachment1 bytea, attachment2 bytea, attachment3 bytea,
        attachment1filename varchar(200), attachment2filename varchar(200), attachment3filename varchar(200)
    );

    -- Written by the server's statement code; a long message must not make
    -- the calculation fail, hence text rather than a width.
    CREATE TABLE IF NOT EXISTS debug (
        ser serial PRIMARY KEY,
        dt timestamp,
        t text
    );

    -- Statement work tables: ordinary tables shared by every session, filled
    -- by a calculation run and read by the statements and the closing.
    CREATE TABLE IF NOT EXISTS tmplistebenefs (
        idbeneficiaire integer,
        brutp double precision,
        brutn double precision,
        reserves double precision,
        soldectr double precision,
        isdone boolean
    );

    CREATE TABLE IF NOT EXISTS tmpbenef (
        idtmpbenef serial PRIMARY KEY,
        idbeneficiaire integer,
        idcontrat integer,
        idsoc integer,
        idartist integer,
        numctr varchar(40),
        nombenef text,
        lettrage varchar(7),
        partn double precision, partd double precision,
        droits double precision,
        soldepre double precision, solde double precision, nsolde double precision,
        mvts double precision,
        retenuesource double precision,
        brut double precision,
        res double precision, ret double precision,
        sdrm double precision
    );

    CREATE TABLE IF NOT EXISTS tmpctr (
        idtmpctr serial PRIMARY KEY,
        idcontrat integer,
        idsociete integer,
        idprovision integer,
        lettrage varchar(1),
        nom varchar(100),
        memocontrat text,
        brut double precision,
        baseredevance double precision,
        nouveausolde double precision,
        ppr double precision,
        retours double precision,
        soldeanterieur double precision,
        pctretours double precision,
        pctretourssupcourts double precision,
        tauxsdrmfr double precision,
        tauxsdrmetr double precision,
        totalsdrm double precision,
        datedernierecloture date,
        datedebutdecompte date
    );

    CREATE TABLE IF NOT EXISTS tmpven (
        idtmpven serial PRIMARY KEY,
        id integer,
        idcontrat integer,
        idprojet integer,
        iddistributeur integer,
        idtypedistributeur integer,
        baseprix integer,
        qte integer,
        qteaj integer,
        qteinitiale integer,
        numpalier integer,
        cumulventes integer,
        uniqueobjectid varchar(200),
        provenance varchar(200),
        typedistrib varchar(30),
        refsupport varchar(80),
        typesupport varchar(20),
        nomsupport varchar(200),
        pays varchar(10),
        libellecanal varchar(100),
        prorata varchar(20),
        titles varchar(200),
        debug text,
        taux double precision,
        montant double precision,
        brutad double precision,
        retours double precision,
        prixu double precision,
        prix double precision,
        ajustsup double precision,
        brut double precision,
        coeff double precision,
        equivalence double precision,
        proratan double precision,
        proratad double precision,
        drm double precision,
        qteeqtoadd double precision,
        isstream boolean,
        issynchro boolean,
        pubindicator boolean,
        supportcourt boolean,
        qteiszero boolean,
        datevente date,
        dateorigin date,
        poidspays integer
    );

    CREATE TABLE IF NOT EXISTS tmpprojets (
        id integer,
        idcontrat integer,
        nom text,
        interprete text,
        totalventes double precision,
        titles text
    );

    CREATE TABLE IF NOT EXISTS tmperrors (
        idvente integer,
        idcontrat integer,
        typ varchar(3),
        msg varchar(200)
    );

    ------------------------------------------------------------------
    -- Statement calculation: what the run records about itself and the
    -- payees' share of each contract's royalties, split to the cent.
    ------------------------------------------------------------------
    -- One row: the run whose results the work tables hold, so that a
    -- closing can refuse results written by another run.
    CREATE TABLE IF NOT EXISTS tmpcalcul (
        idcalculation integer,
        forcedatedebut boolean,
        datemin date,
        datemax date,
        payees integer[],
        computed timestamp
    );
    ALTER TABLE tmpbenef ADD COLUMN IF NOT EXISTS benefshare double precision;
    -- Written by each closing: the moment the closed figures were computed,
    -- after which a line dated in the closed period is in none of them. No
    -- default, so that contracts closed before it existed keep it empty.
    -- Checked first: ALTER TABLE would lock the contracts until the
    -- start-up commits, even with IF NOT EXISTS.
    IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass('contrats')
                   AND attname = 'momentdernierecloture' AND NOT attisdropped) THEN
        ALTER TABLE contrats ADD COLUMN momentdernierecloture timestamp;
    END IF;
    -- The work tables are rewritten by every run: no write-ahead log for
    -- them. A server crash empties them all, and a closing then refuses.
    FOREACH t IN ARRAY worktables LOOP
        IF EXISTS (SELECT 1 FROM pg_class WHERE oid = to_regclass(t) AND relpersistence = 'p') THEN
            EXECUTE format('ALTER TABLE %I SET UNLOGGED', t);
        END IF;
    END LOOP;

    ------------------------------------------------------------------
    -- Keys, links and indexes
    ------------------------------------------------------------------
    -- Changed only when needed: the start-up transaction holds what it locks
    -- until it commits, while other workstations keep working.
    FOR i IN 1 .. array_length(keysequences, 1) LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_depend
                       WHERE classid = 'pg_class'::regclass AND objid = to_regclass(keysequences[i][1])
                         AND refobjid = to_regclass(keysequences[i][2]) AND deptype = 'a') THEN
            EXECUTE format('ALTER SEQUENCE %I OWNED BY %I.%I',
                           keysequences[i][1], keysequences[i][2], keysequences[i][3]);
        END IF;
    END LOOP;

    -- Deleting a rights holder deletes its payees and contracts with it.
    PERFORM ensureconstraint('beneficiaires', 'beneficiaires_idad_fkey',
        'FOREIGN KEY (idad) REFERENCES artists (idad) ON DELETE CASCADE');
    PERFORM ensureconstraint('contrats', 'contrats_idad_fkey',
        'FOREIGN KEY (idad) REFERENCES artists (idad) ON DELETE CASCADE');

    PERFORM ensureconstraint('pays', 'pays_idpays_country_range', 'CHECK (idpays < 10000)');
    PERFORM ensureconstraint('groupesdepays', 'groupesdepays_idgroupedepays_group_range',
        'CHECK (idgroupedepays >= 10000)');

    -- A repeated tag link is dropped by the inserts' ON CONFLICT DO NOTHING.
    PERFORM ensureconstraint('taglinks', 'taglinks_idtag_idtitre_key', 'UNIQUE (idtag, idtitre)');
    PERFORM ensureconstraint('taglinks', 'taglinks_idtag_idsupport_key', 'UNIQUE (idtag, idsupport)');

    -- One carried balance per payee, contract and closing date: two closings
    -- of the same payee that still raced would fail instead of doubling the
    -- next period's opening balance. Exact copies (same balance) are what
    -- such a race left behind: the doubled balance, of which one row goes.
    -- Different balances under one key cannot be told apart here: the index
    -- waits for the integrity check "Soldes reportés en double", which lists
    -- them and whose repair keeps the last one written and creates it.
    IF to_regclass('benefcontrats_cloture_key') IS NULL THEN
        DELETE FROM benefcontrats b USING benefcontrats k
        WHERE k.idbeneficiaire = b.idbeneficiaire AND k.idcontrat = b.idcontrat
          AND k.datecloture = b.datecloture AND k.solde IS NOT DISTINCT FROM b.solde
          AND k.idsoldebenef < b.idsoldebenef;
        IF NOT EXISTS (SELECT 1 FROM benefcontrats
                       WHERE idbeneficiaire IS NOT NULL AND idcontrat IS NOT NULL AND datecloture IS NOT NULL
                       GROUP BY idbeneficiaire, idcontrat, datecloture HAVING count(*) > 1) THEN
            CREATE UNIQUE INDEX benefcontrats_cloture_key ON benefcontrats (idbeneficiaire, idcontrat, datecloture);
        END IF;
    END IF;

    -- Sales statements run to millions of lines: the joins of matching,
    -- lists and statements go through these. Created only when missing (even
    -- CREATE INDEX IF NOT EXISTS would lock the table against writes until
    -- the start-up commits).
    FOR i IN 1 .. array_length(indexes, 1) LOOP
        IF to_regclass(indexes[i][1]) IS NULL THEN
            EXECUTE format('CREATE INDEX %I ON %I (%I)', indexes[i][1], indexes[i][2], indexes[i][3]);
        END IF;
    END LOOP;

    ------------------------------------------------------------------
    -- Reference rows. Fixed keys are inserted when missing and never
    -- overwritten, so labels edited by users stay; lists without fixed
    -- keys are filled only while empty.
    ------------------------------------------------------------------
    INSERT INTO typesdistributeurs (idtypedistributeur, libelle, isphysical, isdigital, ignorequantities)
    VALUES
        (1, 'Ventes physiques', true, false, false),
        (2, 'Vente par correspondance', true, false, false),
        (3, 'Export physique', true, false, false),
        (4, 'Ventes numériques', false, true, false),
        (9, 'Sonneries', false, true, false),
        (10, 'Remboursements frais', false, false, false),
        (11, 'Remboursements avances', false, false, false),
        (12, 'Remboursements fabrication', false, false, false),
        (13, 'Remboursements promotion', false, false, false),
        (14, 'Remboursements divers', false, false, false),
        (15, 'Samples', false, true, false),
        (22, 'Droits voisins', false, false, false),
        (29, 'Synchronisations', false, false, false),
        (30, 'Streaming', false, true, false),
        (33, 'Locations', false, false, false),
        (34, 'Merchandising', false, false, false),
        (35, 'Fabrication', false, false, false),
        (36, 'Marketing', false, false, false),
        (38, 'Droits de diffusion', false, false, false),
        (40, 'Ajustements', false, false, false),
        (41, 'Droits d''autoriser', false, false, false),
        (42, 'Frais', false, false, false),
        (43, 'Frais de fabrication', false, false, false),
        (44, 'Frais de promotion', false, false, false),
        (45, 'Frais de marketing', false, false, false),
        (46, 'Frais de distribution', false, false, false),
        (47, 'Frais de studio', false, false, false),
        (48, 'Frais de clip', false, false, false),
        (49, 'Frais de tournée', false, false, false),
        (50, 'Frais divers', false, false, false)
    ON CONFLICT (idtypedistributeur) DO NOTHING;
    PERFORM fixsequence('typesdistributeurs');

    -- 4 is a fixed amount per unit; 0, 1, 3 and 6 take the line's unit
    -- price; 2, 5 and 8 the amount received.
    INSERT INTO baseprix (idbaseprix, libelle)
    VALUES
        (0, 'Prix de gros HT (PPD)'),
        (1, 'Prix de gros SDRM'),
        (2, 'Montant net reçu'),
        (3, 'Prix de détail'),
        (4, 'Montant fixe par unité'),
        (5, 'Montant brut reçu'),
        (6, 'Prix catalogue'),
        (8, 'Montant net distributeur')
    ON CONFLICT (idbaseprix) DO NOTHING;

    INSERT INTO pays (idpays, pays, code2l, code3l, priorite, isfrench)
    VALUES
        (4, 'Afghanistan', 'AF', 'AFG', 100, false),
        (8, 'Albanie', 'AL', 'ALB', 100, false),
        (10, 'Antarctique', 'AQ', 'ATA', 100, false),
        (12, 'Algérie', 'DZ', 'DZA', 100, false),
        (16, 'Samoa américaines', 'AS', 'ASM', 100, false),
        (20, 'Andorre', 'AD', 'AND', 100, true),
        (24, 'Angola', 'AO', 'AGO', 100, false),
        (28, 'Antigua-et-Barbuda', 'AG', 'ATG', 100, false),
        (31, 'Azerbaïdjan', 'AZ', 'AZE', 100, false),
        (32, 'Argentine', 'AR', 'ARG', 100, false),
        (36, 'Australie', 'AU', 'AUS', 100, false),
        (40, 'Autriche', 'AT', 'AUT', 100, false),
        (44, 'Bahamas', 'BS', 'BHS', 100, false),
        (48, 'Bahreïn', 'BH', 'BHR', 100, false),
        (50, 'Bangladesh', 'BD', 'BGD', 100, false),
        (51, 'Arménie', 'AM', 'ARM', 100, false),
        (52, 'Barbade', 'BB', 'BRB', 100, false),
        (56, 'Belgique', 'BE', 'BEL', 2, false),
        (60, 'Bermudes', 'BM', 'BMU', 100, false),
        (64, 'Bhoutan', 'BT', 'BTN', 100, false),
        (68, 'Bolivie', 'BO', 'BOL', 100, false),
        (70, 'Bosnie-Herzégovine', 'BA', 'BIH', 100, false),
        (72, 'Botswana', 'BW', 'BWA', 100, false),
        (74, 'île Bouvet', 'BV', 'BVT', 100, false),
        (76, 'Brésil', 'BR', 'BRA', 100, false),
        (84, 'Belize', 'BZ', 'BLZ', 100, false),
        (86, 'Territoire britannique de l''océan Indien', 'IO', 'IOT', 100, false),
        (90, 'Îles Salomon', 'SB', 'SLB', 100, false),
        (92, 'Îles Vierges britanniques', 'VG', 'VGB', 100, false),
        (96, 'Brunéi Darussalam', 'BN', 'BRN', 100, false),
        (100, 'Bulgarie', 'BG', 'BGR', 100, false),
        (104, 'Birmanie', 'MM', 'MMR', 100, false),
        (108, 'Burundi', 'BI', 'BDI', 100, false),
        (112, 'Bélarus', 'BY', 'BLR', 100, false),
        (116, 'Cambodge', 'KH', 'KHM', 100, false),
        (120, 'Cameroun', 'CM', 'CMR', 100, false),
        (124, 'Canada', 'CA', 'CAN', 4, false),
        (132, 'Cap-Vert', 'CV', 'CPV', 100, false),
        (136, 'îles Caïmans', 'KY', 'CYM', 100, false),
        (140, 'République centrafricaine', 'CF', 'CAF', 100, false),
        (144, 'Sri Lanka', 'LK', 'LKA', 100, false),
        (148, 'Tchad', 'TD', 'TCD', 100, false),
        (152, 'Chili', 'CL', 'CHL', 100, false),
        (156, 'Chine', 'CN', 'CHN', 100, false),
        (158, 'Taïwan', 'TW', 'TWN', 100, false),
        (162, 'Île Christmas', 'CX', 'CXR', 100, false),
        (166, 'Îles Cocos', 'CC', 'CCK', 100, false),
        (170, 'Colombie', 'CO', 'COL', 100, false),
        (174, 'Comores', 'KM', 'COM', 100, false),
        (175, 'Mayotte', 'YT', 'MYT', 100, true),
        (178, 'République du Congo', 'CG', 'COG', 100, false),
        (180, 'République démocratique du Congo', 'CD', 'COD', 100, false),
        (184, 'îles Cook', 'CK', 'COK', 100, false),
        (188, 'Costa Rica', 'CR', 'CRI', 100, false),
        (191, 'Croatie', 'HR', 'HRV', 100, false),
        (192, 'Cuba', 'CU', 'CUB', 100, false),
        (196, 'Chypre', 'CY', 'CYP', 100, false),
        (203, 'Tchéquie', 'CZ', 'CZE', 100, false),
        (204, 'Bénin', 'BJ', 'BEN', 100, false),
        (208, 'Danemark', 'DK', 'DNK', 100, false),
        (212, 'Dominique', 'DM', 'DMA', 100, false),
        (214, 'République dominicaine', 'DO', 'DOM', 100, false),
        (218, 'Équateur', 'EC', 'ECU', 100, false),
        (222, 'Salvador', 'SV', 'SLV', 100, false),
        (226, 'Guinée Équatoriale', 'GQ', 'GNQ', 100, false),
        (231, 'Éthiopie', 'ET', 'ETH', 100, false),
        (232, 'Érythrée', 'ER', 'ERI', 100, false),
        (233, 'Estonie', 'EE', 'EST', 100, false),
        (234, 'îles Féroé', 'FO', 'FRO', 100, false),
        (238, 'Îles Malouines', 'FK', 'FLK', 100, false),
        (239, 'Géorgie du Sud et les îles Sandwich du Sud', 'GS', 'SGS', 100, false),
        (242, 'Fidji', 'FJ', 'FJI', 100, false),
        (246, 'Finlande', 'FI', 'FIN', 100, false),
        (248, 'Îles Åland', 'AX', 'ALA', 100, false),
        (249, 'France métropolitaine', 'FX', 'FXX', 100, true),
        (250, 'France', 'FR', 'FRA', 1, true),
        (254, 'Guyane française', 'GF', 'GUF', 100, true),
        (258, 'Polynésie française', 'PF', 'PYF', 100, true),
        (260, 'Terres australes françaises', 'TF', 'ATF', 100, false),
        (262, 'Djibouti', 'DJ', 'DJI', 100, false),
        (266, 'Gabon', 'GA', 'GAB', 100, false),
        (268, 'Géorgie', 'GE', 'GEO', 100, false),
        (270, 'Gambie', 'GM', 'GMB', 100, false),
        (275, 'Palestine', 'PS', 'PSE', 100, false),
        (276, 'Allemagne', 'DE', 'DEU', 8, false),
        (288, 'Ghana', 'GH', 'GHA', 100, false),
        (292, 'Gibraltar', 'GI', 'GIB', 100, false),
        (296, 'Kiribati', 'KI', 'KIR', 100, false),
        (300, 'Grèce', 'GR', 'GRC', 100, false),
        (304, 'Groënland', 'GL', 'GRL', 100, false),
        (308, 'Grenade', 'GD', 'GRD', 100, false),
        (312, 'Guadeloupe', 'GP', 'GLP', 100, true),
        (316, 'Guam', 'GU', 'GUM', 100, false),
        (320, 'Guatemala', 'GT', 'GTM', 100, false),
        (324, 'Guinée', 'GN', 'GIN', 100, false),
        (328, 'Guyana', 'GY', 'GUY', 100, false),
        (332, 'Haïti', 'HT', 'HTI', 100, false),
        (334, 'îles Heard-et-MacDonald', 'HM', 'HMD', 100, false),
        (336, 'Saint-Siège (état de la cité du Vatican)', 'VA', 'VAT', 100, false),
        (340, 'Honduras', 'HN', 'HND', 100, false),
        (344, 'Hong Kong', 'HK', 'HKG', 100, false),
        (348, 'Hongrie', 'HU', 'HUN', 100, false),
        (352, 'Islande', 'IS', 'ISL', 100, false),
        (356, 'Inde', 'IN', 'IND', 100, false),
        (360, 'Indonésie', 'ID', 'IDN', 100, false),
        (364, 'Iran', 'IR', 'IRN', 100, false),
        (368, 'Irak', 'IQ', 'IRQ', 100, false),
        (372, 'Irlande', 'IE', 'IRL', 100, false),
        (376, 'Israël', 'IL', 'ISR', 100, false),
        (380, 'Italie', 'IT', 'ITA', 100, false),
        (384, 'Côte d''Ivoire', 'CI', 'CIV', 100, false),
        (388, 'Jamaïque', 'JM', 'JAM', 100, false),
        (392, 'Japon', 'JP', 'JPN', 100, false),
        (398, 'Kazakhstan', 'KZ', 'KAZ', 100, false),
        (400, 'Jordanie', 'JO', 'JOR', 100, false),
        (404, 'Kenya', 'KE', 'KEN', 100, false),
        (408, 'Corée du Nord', 'KP', 'PRK', 100, false),
        (410, 'Corée du Sud', 'KR', 'KOR', 100, false),
        (414, 'Koweït', 'KW', 'KWT', 100, false),
        (417, 'Kirghizistan', 'KG', 'KGZ', 100, false),
        (418, 'Laos', 'LA', 'LAO', 100, false),
        (422, 'Liban', 'LB', 'LBN', 100, false),
        (426, 'Lesotho', 'LS', 'LSO', 100, false),
        (428, 'Lettonie', 'LV', 'LVA', 100, false),
        (430, 'Libéria', 'LR', 'LBR', 100, false),
        (434, 'Libye', 'LY', 'LBY', 100, false),
        (438, 'Liechtenstein', 'LI', 'LIE', 100, false),
        (440, 'Lituanie', 'LT', 'LTU', 100, false),
        (442, 'Luxembourg', 'LU', 'LUX', 5, false),
        (446, 'Macau', 'MO', 'MAC', 100, false),
        (450, 'Madagascar', 'MG', 'MDG', 100, false),
        (454, 'Malawi', 'MW', 'MWI', 100, false),
        (458, 'Malaisie', 'MY', 'MYS', 100, false),
        (462, 'Maldives', 'MV', 'MDV', 100, false),
        (466, 'Mali', 'ML', 'MLI', 100, false),
        (470, 'Malte', 'MT', 'MLT', 100, false),
        (474, 'Martinique', 'MQ', 'MTQ', 100, true),
        (478, 'Mauritanie', 'MR', 'MRT', 100, false),
        (480, 'Maurice', 'MU', 'MUS', 100, false),
        (484, 'Mexique', 'MX', 'MEX', 100, false),
        (492, 'Monaco', 'MC', 'MCO', 100, true),
        (496, 'Mongolie', 'MN', 'MNG', 100, false),
        (498, 'Moldavie', 'MD', 'MDA', 100, false),
        (499, 'Monténégro', 'ME', 'MNE', 100, false),
        (500, 'Montserrat', 'MS', 'MSR', 100, false),
        (504, 'Maroc', 'MA', 'MAR', 100, false),
        (508, 'Mozambique', 'MZ', 'MOZ', 100, false),
        (512, 'Oman', 'OM', 'OMN', 100, false),
        (516, 'Namibie', 'NA', 'NAM', 100, false),
        (520, 'Nauru', 'NR', 'NRU', 100, false),
        (524, 'Népal', 'NP', 'NPL', 100, false),
        (528, 'Pays-Bas', 'NL', 'NLD', 100, false),
        (531, 'Curaçao', 'CW', 'CUW', 100, false),
        (533, 'Aruba', 'AW', 'ABW', 100, false),
        (534, 'Saint-Martin (partie néerlandaise)', 'SX', 'SXM', 100, false),
        (535, 'Bonaire, Saint-Eustache et Saba', 'BQ', 'BES', 100, false),
        (540, 'Nouvelle-Calédonie', 'NC', 'NCL', 100, true),
        (548, 'Vanuatu', 'VU', 'VUT', 100, false),
        (554, 'Nouvelle-Zélande', 'NZ', 'NZL', 100, false),
        (558, 'Nicaragua', 'NI', 'NIC', 100, false),
        (562, 'Niger', 'NE', 'NER', 100, false),
        (566, 'Nigeria', 'NG', 'NGA', 100, false),
        (570, 'Nioue', 'NU', 'NIU', 100, false),
        (574, 'île Norfolk', 'NF', 'NFK', 100, false),
        (578, 'Norvège', 'NO', 'NOR', 100, false),
        (580, 'Îles Mariannes du Nord', 'MP', 'MNP', 100, false),
        (581, 'Îles mineures éloignées des États-Unis', 'UM', 'UMI', 100, false),
        (583, 'Micronésie', 'FM', 'FSM', 100, false),
        (584, 'Îles Marshall', 'MH', 'MHL', 100, false),
        (585, 'Palaos', 'PW', 'PLW', 100, false),
        (586, 'Pakistan', 'PK', 'PAK', 100, false),
        (591, 'Panama', 'PA', 'PAN', 100, false),
        (598, 'Papouasie-Nouvelle-Guinée', 'PG', 'PNG', 100, false),
        (600, 'Paraguay', 'PY', 'PRY', 100, false),
        (604, 'Pérou', 'PE', 'PER', 100, false),
        (608, 'Philippines', 'PH', 'PHL', 100, false),
        (612, 'Îles Pitcairn', 'PN', 'PCN', 100, false),
        (616, 'Pologne', 'PL', 'POL', 100, false),
        (620, 'Portugal', 'PT', 'PRT', 100, false),
        (624, 'Guinée-Bissau', 'GW', 'GNB', 100, false),
        (626, 'Timor oriental', 'TL', 'TLS', 100, false),
        (630, 'Porto Rico', 'PR', 'PRI', 100, false),
        (634, 'Qatar', 'QA', 'QAT', 100, false),
        (638, 'La Réunion', 'RE', 'REU', 100, true),
        (642, 'Roumanie', 'RO', 'ROU', 100, false),
        (643, 'Russie', 'RU', 'RUS', 100, false),
        (646, 'Rwanda', 'RW', 'RWA', 100, false),
        (652, 'Saint-Barthélemy', 'BL', 'BLM', 100, false),
        (654, 'Sainte-Hélène, Ascension et Tristan da Cunha', 'SH', 'SHN', 100, false),
        (659, 'Saint-Christophe-et-Niévès', 'KN', 'KNA', 100, false),
        (660, 'Anguilla', 'AI', 'AIA', 100, false),
        (662, 'Sainte-Lucie', 'LC', 'LCA', 100, false),
        (663, 'Saint-Martin (partie française)', 'MF', 'MAF', 100, false),
        (666, 'Saint-Pierre-et-Miquelon', 'PM', 'SPM', 100, true),
        (670, 'Saint-Vincent-et-les-Grenadines', 'VC', 'VCT', 100, false),
        (674, 'Saint-Marin', 'SM', 'SMR', 100, false),
        (678, 'Sao Tomé-et-Principe', 'ST', 'STP', 100, false),
        (682, 'Arabie saoudite', 'SA', 'SAU', 100, false),
        (686, 'Sénégal', 'SN', 'SEN', 100, false),
        (688, 'Serbie', 'RS', 'SRB', 100, false),
        (690, 'Seychelles', 'SC', 'SYC', 100, false),
        (694, 'Sierra Leone', 'SL', 'SLE', 100, false),
        (702, 'Singapour', 'SG', 'SGP', 100, false),
        (703, 'Slovaquie', 'SK', 'SVK', 100, false),
        (704, 'Viêt Nam', 'VN', 'VNM', 100, false),
        (705, 'Slovénie', 'SI', 'SVN', 100, false),
        (706, 'Somalie', 'SO', 'SOM', 100, false),
        (710, 'Afrique du Sud', 'ZA', 'ZAF', 100, false),
        (716, 'Zimbabwe', 'ZW', 'ZWE', 100, false),
        (724, 'Espagne', 'ES', 'ESP', 100, false),
        (728, 'Soudan du Sud', 'SS', 'SSD', 100, false),
        (729, 'Soudan', 'SD', 'SDN', 100, false),
        (732, 'Sahara occidental', 'EH', 'ESH', 100, false),
        (740, 'Surinam', 'SR', 'SUR', 100, false),
        (744, 'Svalbard et île Jan Mayen', 'SJ', 'SJM', 100, false),
        (748, 'Eswatini', 'SZ', 'SWZ', 100, false),
        (752, 'Suède', 'SE', 'SWE', 100, false),
        (756, 'Suisse', 'CH', 'CHE', 3, false),
        (760, 'Syrie', 'SY', 'SYR', 100, false),
        (762, 'Tadjikistan', 'TJ', 'TJK', 100, false),
        (764, 'Thaïlande', 'TH', 'THA', 100, false),
        (768, 'Togo', 'TG', 'TGO', 100, false),
        (772, 'Tokelau', 'TK', 'TKL', 100, false),
        (776, 'Tonga', 'TO', 'TON', 100, false),
        (780, 'Trinité-et-Tobago', 'TT', 'TTO', 100, false),
        (784, 'Émirats arabes unis', 'AE', 'ARE', 100, false),
        (788, 'Tunisie', 'TN', 'TUN', 100, false),
        (792, 'Türkiye', 'TR', 'TUR', 100, false),
        (795, 'Turkménistan', 'TM', 'TKM', 100, false),
        (796, 'îles Turques-et-Caïques', 'TC', 'TCA', 100, false),
        (798, 'Tuvalu', 'TV', 'TUV', 100, false),
        (800, 'Ouganda', 'UG', 'UGA', 100, false),
        (804, 'Ukraine', 'UA', 'UKR', 100, false),
        (807, 'Macédoine du Nord', 'MK', 'MKD', 100, false),
        (818, 'Égypte', 'EG', 'EGY', 100, false),
        (826, 'Royaume-Uni', 'GB', 'GBR', 7, false),
        (831, 'Guernesey', 'GG', 'GGY', 100, false),
        (832, 'Jersey', 'JE', 'JEY', 100, false),
        (833, 'Île de Man', 'IM', 'IMN', 100, false),
        (834, 'Tanzanie', 'TZ', 'TZA', 100, false),
        (840, 'États-Unis', 'US', 'USA', 6, false),
        (850, 'Îles Vierges des États-Unis', 'VI', 'VIR', 100, false),
        (854, 'Burkina Faso', 'BF', 'BFA', 100, false),
        (858, 'Uruguay', 'UY', 'URY', 100, false),
        (860, 'Ouzbékistan', 'UZ', 'UZB', 100, false),
        (862, 'Vénézuela', 'VE', 'VEN', 100, false),
        (876, 'Wallis et Futuna', 'WF', 'WLF', 100, false),
        (882, 'Samoa', 'WS', 'WSM', 100, false),
        (887, 'Yémen', 'YE', 'YEM', 100, false),
        (894, 'Zambie', 'ZM', 'ZMB', 100, false),
        (9000, 'Monde', 'WW', 'WLD', 100, false),
        (9001, 'Départements d''outre-mer', NULL, 'DO*', 100, true),
        (9002, 'Kosovo', 'XK', 'XKX', 100, false)
    ON CONFLICT (idpays) DO NOTHING;

    -- Group keys start at 10000, clear of the country keys.
    IF (SELECT last_value FROM groupesdepays_idgroupedepays_seq) < 10000 THEN
        ALTER SEQUENCE groupesdepays_idgroupedepays_seq MINVALUE 10000 START WITH 10000 RESTART WITH 10000;
    END IF;
    -- Example groups for a new database; groups are the users' own afterwards.
    IF NOT EXISTS (SELECT 1 FROM groupesdepays) THEN
        WITH newgroups (idgroupedepays, nom, members) AS (
            VALUES
                (10000, 'France et outre-mer',
                 ARRAY['FRA', 'FXX', 'GLP', 'GUF', 'MTQ', 'REU', 'MYT', 'SPM', 'NCL', 'PYF', 'DO*', 'AND', 'MCO']),
                (10001, 'Union européenne',
                 ARRAY['AUT', 'BEL', 'BGR', 'HRV', 'CYP', 'CZE', 'DNK', 'EST', 'FIN', 'FRA', 'DEU', 'GRC', 'HUN',
                       'IRL', 'ITA', 'LVA', 'LTU', 'LUX', 'MLT', 'NLD', 'POL', 'PRT', 'ROU', 'SVK', 'SVN', 'ESP',
                       'SWE']),
                (10002, 'Europe hors Union européenne',
                 ARRAY['ALB', 'AND', 'BLR', 'BIH', 'GBR', 'ISL', 'LIE', 'MKD', 'MDA', 'MCO', 'MNE', 'NOR', 'RUS',
                       'SMR', 'SRB', 'CHE', 'TUR', 'UKR', 'VAT', 'XKX']),
                (10003, 'Amérique du Nord', ARRAY['CAN', 'USA', 'MEX']),
                (10004, 'Pays francophones', ARRAY['FRA', 'BEL', 'CHE', 'LUX', 'MCO', 'CAN'])
        ),
        inserted_groups AS (
            INSERT INTO groupesdepays (idgroupedepays, nom, nbpays)
            SELECT idgroupedepays, nom, cardinality(members) FROM newgroups
            ON CONFLICT (idgroupedepays) DO NOTHING
            RETURNING idgroupedepays
        )
        INSERT INTO paysingdp (idpays, idgroupedepays)
        SELECT p.idpays, g.idgroupedepays
        FROM inserted_groups ig
        JOIN newgroups g ON g.idgroupedepays = ig.idgroupedepays
        JOIN pays p ON p.code3l = ANY (g.members);
    END IF;
    PERFORM fixsequence('groupesdepays');

    IF NOT EXISTS (SELECT 1 FROM naturescontrats) THEN
        INSERT INTO naturescontrats (libelle)
        VALUES ('Contrat d''artiste'), ('Licence'), ('Distribution'), ('Coproduction'), ('Cession'),
               ('Contrat de producteur'), ('Featuring');
    END IF;

    IF NOT EXISTS (SELECT 1 FROM genresmusicaux) THEN
        INSERT INTO genresmusicaux (libelle)
        VALUES ('Variété française'), ('Pop'), ('Rock'), ('Jazz'), ('Classique'), ('Électronique'),
               ('Hip-hop'), ('Musiques du monde'), ('Chanson'), ('Bande originale'), ('Enfants');
    END IF;

    IF NOT EXISTS (SELECT 1 FROM categoriessupports) THEN
        INSERT INTO categoriessupports (libelle)
        VALUES ('Nouveauté'), ('Fonds de catalogue'), ('Prix moyen'), ('Budget'), ('Compilation TV');
    END IF;

    IF NOT EXISTS (SELECT 1 FROM typessupports) THEN
        INSERT INTO typessupports (nom, supportcourt, poids)
        VALUES ('CD Album', false, 1), ('CD Single', true, 1), ('Vinyle LP', false, 1),
               ('Vinyle 45 tours', true, 1), ('Album numérique', false, 1), ('Single numérique', true, 1),
               ('DVD', false, 1), ('Cassette', false, 1);
    END IF;

    IF NOT EXISTS (SELECT 1 FROM config) THEN
        INSERT INTO config (checkautoupdate, tauxtva, prefixbackup) VALUES (false, 20, 'zelmo');
    END IF;

    -- Key of the passwords kept in the database (SMTP passwords): one row,
    -- readable by the owner role only; programsecretkey() hands it to the
    -- program's users. Made once, before the table is put under audit, and
    -- never changed, so no log holds it.
    CREATE TABLE IF NOT EXISTS secretkey (
        id integer PRIMARY KEY CHECK (id = 1),
        keybytes bytea NOT NULL
    );
    REVOKE ALL ON secretkey FROM PUBLIC;
    -- gen_random_uuid() draws from the server's strong random source.
    INSERT INTO secretkey (id, keybytes)
    SELECT 1, sha256(convert_to(gen_random_uuid()::text || gen_random_uuid()::text, 'UTF8'))
    WHERE NOT EXISTS (SELECT 1 FROM secretkey);

    ------------------------------------------------------------------
    -- List templates
    ------------------------------------------------------------------
    -- A template's fields go with it.
    PERFORM ensureconstraint('ltfields', 'ltfields_idlisttemplate_fkey',
        'FOREIGN KEY (idlisttemplate) REFERENCES listtemplates (idlisttemplate) ON DELETE CASCADE');
    -- Every list falls back on the template "default" of its table: a table
    -- without one gets it, with the key and the columns looked for first.
    -- Templates that exist are never changed.
    WITH defaults (maintable, fields) AS (
        VALUES
            ('titres', ARRAY['idtitre', 'nom', 'interprete', 'version', 'isrc', 'label', 'nomprojet',
                             'nbcontrats', 'hasventes']),
            ('ventes', ARRAY['idvente', 'datevente', 'nomdistributeur', 'nompays', 'nomtitre', 'nomsupport',
                             'qte', 'ppd', 'montant', 'idimport', 'matchedcode']),
            ('supports', ARRAY['idsupport', 'ref', 'codeean', 'nom', 'interprete', 'typesupport', 'nomprojet',
                               'releasedate', 'nbtitresrattaches', 'nbcontratsrattaches']),
            ('artists', ARRAY['idad', 'nom', 'prenom', 'nbcontrats', 'nbbeneficiaires']),
            ('contrats', ARRAY['idcontrat', 'numero', 'nomad', 'nomsociete', 'libellenaturecontrat', 'datedebut',
                               'isactive', 'nbtitres', 'nomsbenefs']),
            ('projets', ARRAY['idprojet', 'ref', 'nom', 'interprete', 'label', 'datesortie']),
            ('beneficiaires', ARRAY['idbeneficiaire', 'nom', 'pseudo', 'nomad', 'email', 'nbcontrats'])
    ),
    missing AS (
        SELECT d.maintable, d.fields
        FROM defaults d
        WHERE NOT EXISTS (SELECT 1 FROM listtemplates lt
                          WHERE lt.maintable = d.maintable AND lower(lt.name) = 'default')
    ),
    inserted AS (
        INSERT INTO listtemplates (name, maintable, virtualtablename)
        SELECT 'default', maintable, maintable FROM missing
        RETURNING idlisttemplate, maintable
    )
    INSERT INTO ltfields (idlisttemplate, fieldname)
    SELECT i.idlisttemplate, f.fieldname
    FROM inserted i
    JOIN missing m ON m.maintable = i.maintable
    CROSS JOIN LATERAL unnest(m.fields) AS f (fieldname);

    ------------------------------------------------------------------
    -- Mail queue: failed attempts in a row of a task, so that each retry
    -- waits longer than the one before (0 after a success or a re-schedule).
    ------------------------------------------------------------------
    ALTER TABLE tasks ADD COLUMN IF NOT EXISTS failedattempts integer NOT NULL DEFAULT 0;
END
$upgradedb$;

-- The key of the passwords kept in the database, for the program's users
-- who cannot read `secretkey` themselves; runs as the owner role. The body
-- calls no operator or function: a caller's search path cannot make it run
-- code of the caller's as the owner (at worst it reads a table of its own).
CREATE OR REPLACE FUNCTION programsecretkey()
RETURNS bytea
LANGUAGE plpgsql STABLE SECURITY DEFINER
AS $programsecretkey$
BEGIN
    RETURN (SELECT keybytes FROM secretkey LIMIT 1);
END
$programsecretkey$;

------------------------------------------------------------------
-- Rights on the key of the stored passwords
------------------------------------------------------------------
-- PostgreSQL lets every role execute a new function; the key is for the
-- owner role and the roles that belong to it (the program's users, who
-- reach its tables the same way). Run at every start inside the set-up
-- transaction, so a database made by an earlier version loses the right too
-- and a new one never commits the function with it.
REVOKE ALL ON FUNCTION programsecretkey() FROM PUBLIC;
